// The companion growth popups taken away while their request is out (the page's tab left, the popup closed): the
// server has trained, saved, refreshed, raised the stars, activated the aura or merged the pills, so each reply
// still changes the player document.
#include <gtest/gtest.h>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/refresh/hero_skill_layer.h"
#include "companions/starup/hero_starup_layer.h"
#include "companions/training/hero_train_layer.h"
#include "ui/toolkit/real_request_ui.h"

namespace {

using nlohmann::json;
using Row = uitest::RequestPopupRow;

// Each row sends one request from a growth popup and answers it after the popup has gone. The
// checks read only the player document, never the popup.
class GrowthClosed : public companiontest::GrowthTest, public ::testing::WithParamInterface<size_t> {
 public:
  using companiontest::GrowthTest::popups;
  using companiontest::GrowthTest::rig;
  using companiontest::GrowthTest::run;

 protected:
  // The stock behind the sums below: the star-up uses one of five 100301 and leaves 4, the merge
  // uses five of seven 100300 and leaves 2.
  json props() override { return json::array({bagtest::stack(80, 100301, 5), bagtest::stack(81, 100300, 7)}); }

  // The popup just opened on companion 1, by the page's button.
  template <typename Owner, typename Button>
  Owner* openOn(Button HeroPage::*button) {
    // The page's button is passed as a pointer to member, so one helper serves each popup that
    // opens from the page. The companion must be shown first, as the popup opens on the one the
    // page displays.
    showFirst();
    press(page().*button);
    return top<Owner>();
  }
  engine::Node* topRoot() { return popups()->getChildren().empty() ? nullptr : popups()->getChildren().back().get(); }
  double gold() { return self()["gold"].get<double>(); }
  double cash() { return self()["cash"].get<double>(); }

  // Rows are chosen by index, so their order must agree with the list at the instantiation. The
  // lambdas that need the trained values capture a copy, because this local is gone by the time
  // they run.
  std::vector<Row> rows() {
    const json trained = {{"str", 7}, {"int", 0}, {"agi", 0}, {"sta", 0}};
    return {
        {"training",
         [this]() -> engine::Node* {
           HeroTrainLayer* p = openOn<HeroTrainLayer>(&HeroPage::mHeroButtonTrain);
           if (!p) return nullptr;
           // Noted after the popup has opened and before the request, so the difference is what
           // the reply alone takes.
           before_ = gold();
           press(p->kindButtons[0]);
           return topRoot();
         },
         [this, trained] {
           answer(ok({{"use_type", "gold"}, {"use_num", 300}, {"attr", trained}}));
         },
         [this] { EXPECT_EQ(gold(), before_ - 300); }},
        {"training saved",
         [this, trained]() -> engine::Node* {
           HeroTrainLayer* p = openOn<HeroTrainLayer>(&HeroPage::mHeroButtonTrain);
           if (!p) return nullptr;
           press(p->kindButtons[0]);
           // The training has to be answered before there is anything to save. After this the save
           // is the only request out, and it is the one whose popup is taken away.
           answer(ok({{"use_type", "gold"}, {"use_num", 1}, {"attr", trained}}));
           press(p->btSave);
           return topRoot();
         },
         [this, trained] {
           answer(ok({{"attr", trained}}));
         },
         [this, trained] { EXPECT_EQ((*hero(11))["attr"], trained); }},
        {"skill refresh",
         [this]() -> engine::Node* {
           showFirst();
           press(page().btHeroSkill[1]);
           HeroSkillLayer* p = top<HeroSkillLayer>();
           if (!p) return nullptr;
           before_ = cash();
           press(p->btRefresh);
           return topRoot();
         },
         [this] {
           answer(ok({{"skill", {104, 105}}, {"lock", json::array()}, {"count", 1}, {"cash", 5}}));
         },
         [this] {
           // The reply's skills replace the companion's former 101 and 102, its count becomes the
           // player's refresh count, and 5 cash is deducted.
           EXPECT_EQ((*hero(11))["skill"], json({104, 105}));
           EXPECT_EQ(self()["skill_refresh"], 1);
           EXPECT_EQ(cash(), before_ - 5);
         }},
        {"star up",
         [this]() -> engine::Node* {
           HeroStarupLayer* p = openOn<HeroStarupLayer>(&HeroPage::mHeroButtonStarup);
           if (!p) return nullptr;
           // A pill is chosen first; the star-up button then sends the request with it.
           press(p->ownButtons[0]);
           press(p->btStarup);
           return topRoot();
         },
         [this] {
           answer(ok({{"star_level", 1},
                      {"star_exp", 0},
                      {"pill_use", 1},
                      {"use_items", {{{"prop_id", 100301}, {"num", 1}}}}}));
         },
         [this] {
           // The new star level is kept in two places, the companion's record and the player's
           // hero_star table, and both must follow the reply.
           EXPECT_EQ((*hero(11))["star_level"], 1);
           EXPECT_EQ(self()["hero_star"]["hero_11"], 1);
           EXPECT_EQ(propCount(100301), 4);
         }},
        {"aura",
         [this]() -> engine::Node* {
           (*hero(11))["star_level"] = 3;
           // Star level 3 and exactly 200000 silver are just enough for the first aura, so the
           // press sends its request and the purse ends at 0.
           self()["gold"] = 200000;
           HeroAuraLayer* p = openOn<HeroAuraLayer>(&HeroPage::mHeroButtonAura);
           if (!p) return nullptr;
           press(p->btActivation);
           return topRoot();
         },
         [this] {
           answer(ok({{"cost_gold", 200000}}));
         },
         [this] {
           EXPECT_EQ((*hero(11))["aura"], json({1, 0, 0}));
           EXPECT_EQ(gold(), 0);
         }},
        {"pill merge",
         [this]() -> engine::Node* {
           // This popup is opened directly, not by a button of the page, and is given a frame
           // before it is used.
           PillMergePopup* p = PillMergePopup::open(deps, std::nullopt);
           frame_();
           if (!p) return nullptr;
           before_ = gold();
           press(p->btMerge);
           return topRoot();
         },
         [this] {
           // The merged stack arrives with its new total, 6, while the pills used come as a number
           // to subtract: 7 - 5 leaves 2.
           answer(ok({{"items", {{{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(80, 100301, 6)}}}},
                      {"use_prop_id", 100300},
                      {"use_prop_num", 5},
                      {"use_type", "gold"},
                      {"use_num", 40000}}));
         },
         [this] {
           EXPECT_EQ(propCount(100300), 2);
           EXPECT_EQ(propCount(100301), 6);
           EXPECT_EQ(gold(), before_ - 40000);
         }},
    };
  }

  // Carries the purse from a row's opening step to its check. The framework builds a new fixture
  // for each test, so no value passes between rows.
  double before_ = 0;
};

// Only the closed popup is tried here. at() throws if the index has no row, so a wrong list of
// values fails loudly.
TEST_P(GrowthClosed, AReplyWhosePopupHasGoneStillChangesTheDocument) {
  const Row r = rows().at(GetParam());
  SCOPED_TRACE(r.name);
  uitest::closeWhileOut(*this, r);
}

// Training, its save, the skill refresh, the star-up, the aura, the pill merge.
INSTANTIATE_TEST_SUITE_P(Popups, GrowthClosed, ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u));

}  // namespace
