// Every growth popup keeps the companion it opened with: each opens on companion 1, the battle sync then moves
// the page to another companion, and the request and the reply still act on companion 1.
#include <gtest/gtest.h>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/refresh/hero_skill_layer.h"
#include "companions/starup/hero_starup_layer.h"
#include "companions/training/hero_train_layer.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

class GrowthCompanionFixed : public GrowthTest {
 protected:
  json props() override { return json::array({bagtest::stack(80, 100301, 5)}); }
};

// The four popups the companion page opens; each is opened on companion 1 and sends after the page has moved.
enum class Popup { Training, SkillRefresh, StarUp, Auras };

class GrowthCompanionSteps : public GrowthCompanionFixed {
 protected:
  void openAndSend(Popup which) {
    switch (which) {
      case Popup::Training: {
        press(page().mHeroButtonTrain);
        HeroTrainLayer* p = top<HeroTrainLayer>();
        ASSERT_NE(p, nullptr);
        syncMovesToThird();
        press(p->kindButtons[0]);
        EXPECT_EQ(lastItem("hero"), "11");
        answer(ok({{"use_type", "gold"}, {"use_num", 1}, {"attr", {{"str", 7}, {"int", 0}, {"agi", 0}, {"sta", 0}}}}));
        press(p->btSave);
        break;
      }
      case Popup::SkillRefresh: {
        press(page().btHeroSkill[1]);
        HeroSkillLayer* p = top<HeroSkillLayer>();
        ASSERT_NE(p, nullptr);
        syncMovesToThird();
        press(p->btRefresh);
        break;
      }
      case Popup::StarUp: {
        press(page().mHeroButtonStarup);
        HeroStarupLayer* p = top<HeroStarupLayer>();
        ASSERT_NE(p, nullptr);
        syncMovesToThird();
        press(p->ownButtons[0]);
        press(p->btStarup);
        break;
      }
      case Popup::Auras: {
        (*hero(11))["star_level"] = 3;
        self()["gold"] = 200000;
        press(page().mHeroButtonAura);
        HeroAuraLayer* p = top<HeroAuraLayer>();
        ASSERT_NE(p, nullptr);
        syncMovesToThird();
        press(p->btActivation);
        break;
      }
    }
  }
};

TEST_F(GrowthCompanionSteps, EachPopupsRequestAndReplyActOnTheCompanionItOpenedWith) {
  struct Case {
    Popup which;
    const char* heroKey;
    json reply;
    const char* field;  // the record field the reply changes
    json first;         // companion 1's after the reply
    json third;         // companion 3's, untouched
  };
  const Case cases[] = {
      {Popup::Training, "hero", ok({{"attr", {{"str", 7}, {"int", 0}, {"agi", 0}, {"sta", 0}}}}), "attr",
       {{"str", 7}, {"int", 0}, {"agi", 0}, {"sta", 0}}, {{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}},
      {Popup::SkillRefresh, "hero", ok({{"skill", {104, 105}}, {"lock", json::array()}, {"count", 1}, {"cash", 5}}),
       "skill", {104, 105}, {101, 102}},
      {Popup::StarUp, "hero",
       ok({{"star_level", 1}, {"star_exp", 0}, {"pill_use", 1}, {"use_items", {{{"prop_id", 100301}, {"num", 1}}}}}),
       "star_level", 1, 0},
      {Popup::Auras, "hid", ok({{"cost_gold", 200000}}), "aura", {1, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    showFirst();
    openAndSend(c.which);
    EXPECT_EQ(lastItem(c.heroKey), "11");
    answer(c.reply);
    EXPECT_EQ((*hero(11))[c.field], c.first);
    EXPECT_EQ((*hero(13))[c.field], c.third);
    if (c.which == Popup::StarUp) {
      EXPECT_EQ(self()["hero_star"]["hero_11"], 1);
      EXPECT_EQ(self()["hero_star"].value("hero_13", 0), 0);
    }
    while (closeTopPopupOnBack()) frame_();
    for (json& h : data()["hero"]) h["status"] = h["id"] == 12 ? 1 : 0;
  }
}

}  // namespace
