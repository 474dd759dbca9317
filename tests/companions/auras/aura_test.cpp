// Companion auras: the button by star level and activity, the keys of place and aura, the silver test before a
// request, and the reply that counts only with "ok".
#include <gtest/gtest.h>

#include <cmath>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

TEST(AuraRules, TheButtonFollowsTheStarLevelAndTheRecord) {
  struct Case {
    double star;
    int aura;
    bool active;
    AuraButton want;
  };
  const Case cases[] = {{2, 1, false, AuraButton::Locked}, {3, 1, false, AuraButton::Ready}, {6, 1, true, AuraButton::Active},
                        {6, 2, false, AuraButton::Ready},  {6, 3, false, AuraButton::Locked}, {9, 3, false, AuraButton::Locked},
                        {10, 3, false, AuraButton::Ready}, {2, 1, true, AuraButton::Locked}};
  for (const Case& c : cases) EXPECT_EQ(auraButton(c.star, c.aura, c.active), c.want) << c.star << " " << c.aura;
  EXPECT_EQ(auraKey("hero_aura_desc_", 2, 3), "hero_aura_desc_203");
  EXPECT_EQ(auraKey("icon_hero_aura_", 3, 2) + ".png", "icon_hero_aura_302.png");
  EXPECT_EQ(kAuraTable[2].silver, 1500000);
}

class Auras : public GrowthTest {
 protected:
  HeroAuraLayer* open() {
    showFirst();
    press(page().mHeroButtonAura);
    return top<HeroAuraLayer>();
  }
};

TEST_F(Auras, AStarSixCompanionWithTheFirstAuraShowsEachState) {
  (*hero(11))["star_level"] = 6;
  (*hero(11))["aura"] = {1, 0, 0};
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->btActivation->isEnabled()) << "aura 1 is active";
  press(popup->button[1]);
  EXPECT_TRUE(popup->btActivation->isEnabled());
  EXPECT_EQ(popup->lb_requires_desc_1->getColor(), COLOR_WHITE);
  press(popup->button[2]);
  EXPECT_FALSE(popup->btActivation->isEnabled());
  EXPECT_EQ(popup->lb_requires_desc_1->getColor(), (engine::Color3{255, 0, 0}));
  EXPECT_EQ(popup->lb_aura_effect_desc->getString(), text("hero_aura_desc_103"));
}

TEST_F(Auras, SilverIsTestedAtTheCostAndTheReplysCostIsTaken) {
  (*hero(11))["star_level"] = 3;
  self()["gold"] = 199999;
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t sent = posts();
  press(popup->btActivation);
  EXPECT_TRUE(noted("ES_AuraFail"));
  EXPECT_EQ(posts(), sent);
  self()["gold"] = 200000;
  press(popup->btActivation);
  EXPECT_EQ(lastInterface(), "hire/auraActive");
  EXPECT_EQ(lastItem("hid"), "11");
  EXPECT_EQ(lastItem("auraIndex"), "0");
  answer(ok({{"cost_gold", 150000}}));
  EXPECT_EQ(self()["gold"], 50000);
  EXPECT_EQ((*hero(11))["aura"], json({1, 0, 0}));
  EXPECT_FALSE(popup->btActivation->isEnabled());
}

// Companion 11's second aura raises hit points by 10 %, the player's and its own: both are recomputed at once.
TEST_F(Auras, AnActivationRecomputesThePlayerAndTheCompanion) {
  (*hero(11))["star_level"] = 6;
  (*hero(11))["aura"] = {1, 0, 0};
  self()["gold"] = 500000;
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  press(popup->button[1]);
  const double playerHp = userAttr->getAttrTable()->value("hp");
  const double companionHp = userAttr->getHeroAttrTable(11)->value("hp");
  ASSERT_GT(playerHp, 0);
  ASSERT_GT(companionHp, 0);
  press(popup->btActivation);
  ASSERT_EQ(lastItem("auraIndex"), "1");
  answer(ok({{"cost_gold", 500000}}));
  EXPECT_EQ(userAttr->getAttrTable()->value("hp"), std::ceil(playerHp * 1.1));
  EXPECT_EQ(userAttr->getHeroAttrTable(11)->value("hp"), std::ceil(companionHp * 1.1));
}

TEST_F(Auras, AReplyWithoutOkChangesNothing) {
  (*hero(11))["star_level"] = 3;
  self()["gold"] = 200000;
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const json before = *userInfo->data();
  press(popup->btActivation);
  ASSERT_EQ(lastInterface(), "hire/auraActive");
  answer({{"ret", 0}, {"msg", "later"}, {"data", {{"cost_gold", 200000}}}});
  EXPECT_EQ(*userInfo->data(), before);
  EXPECT_TRUE(popup->btActivation->isEnabled());
}

TEST_F(Auras, LeavingByTheBackKeyRedrawsTheCompanionPage) {
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  setLevel(40);
  const size_t open = popupCount();
  EXPECT_TRUE(closeTopPopupOnBack());
  frame_();
  EXPECT_EQ(popupCount(), open - 1);
  EXPECT_EQ(page().mHeroName->getString().rfind("Lv.40 ", 0), 0u) << page().mHeroName->getString();
}

}  // namespace
