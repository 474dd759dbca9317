// Companion auras: the button by star level and activity, the keys of place and aura, the silver test before a
// request, and the reply that counts only with "ok".
#include <gtest/gtest.h>

#include <cmath>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"
#include "core/data/edition_tables.h"
#include "core/net/json_access.h"
#include "core/player/attr_table.h"
#include "core/player/user_attr.h"
#include "engine/render/sprite_frames.h"
#include "login/guide/attention_marks.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

// The cases bracket the star levels that open each aura: the first is locked at 2 and ready at 3,
// the third is locked at 9 and ready at 10. The last case has star 2 with an active record and
// still wants Locked, so the star level is judged before the record.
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
  // The place counts in hundreds and the aura in units, so 2 and 3 give 203 while 3 and 2 give
  // 302. Using both orders here would expose swapped arguments.
  EXPECT_EQ(auraKey("hero_aura_desc_", 2, 3), "hero_aura_desc_203");
  EXPECT_EQ(auraKey("icon_hero_aura_", 3, 2) + ".png", "icon_hero_aura_302.png");
  EXPECT_EQ(kAuraTable[2].silver, 1500000);
}

// Tests that need a certain star level, aura record or purse write it into the document before
// open(), so that the popup is built from it. open() goes through the page's own button, and its
// result is checked for null before use.
class Auras : public GrowthTest {
 protected:
  HeroAuraLayer* open() {
    showFirst();
    press(page().mHeroButtonAura);
    return top<HeroAuraLayer>();
  }
};

// Star level 6 with only the first aura taken puts all three states in one popup: the first
// active, the second ready, the third locked.
TEST_F(Auras, AStarSixCompanionWithTheFirstAuraShowsEachState) {
  (*hero(11))["star_level"] = 6;
  (*hero(11))["aura"] = {1, 0, 0};
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  // No aura button has been pressed yet, so this also shows that the popup starts on the first
  // aura.
  EXPECT_FALSE(popup->btActivation->isEnabled()) << "aura 1 is active";
  press(popup->button[1]);
  EXPECT_TRUE(popup->btActivation->isEnabled());
  // The requirement line is white when the star level suffices and red when it falls short, as
  // star 6 does for the third aura.
  EXPECT_EQ(popup->lb_requires_desc_1->getColor(), COLOR_WHITE);
  press(popup->button[2]);
  EXPECT_FALSE(popup->btActivation->isEnabled());
  EXPECT_EQ(popup->lb_requires_desc_1->getColor(), (engine::Color3{255, 0, 0}));
  // The key ends in 103, place 1 and aura 3, so companion 11 stands at place 1 and the text
  // follows the last button pressed.
  EXPECT_EQ(popup->lb_aura_effect_desc->getString(), text("hero_aura_desc_103"));
}

TEST_F(Auras, SilverIsTestedAtTheCostAndTheReplysCostIsTaken) {
  (*hero(11))["star_level"] = 3;
  // One below the first aura's price of 200000, so the press must end in the notice and send
  // nothing; the exact price further down must be enough.
  self()["gold"] = 199999;
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  // Counted after the popup is open, so that requests made on the way there do not blur the
  // comparison.
  const size_t sent = posts();
  press(popup->btActivation);
  EXPECT_TRUE(noted("ES_AuraFail"));
  EXPECT_EQ(posts(), sent);
  self()["gold"] = 200000;
  press(popup->btActivation);
  EXPECT_EQ(lastInterface(), "hire/auraActive");
  EXPECT_EQ(lastItem("hid"), "11");
  // The request counts auras from 0, whereas auraKey counts them from 1.
  EXPECT_EQ(lastItem("auraIndex"), "0");
  // The reply's cost differs from the listed price on purpose: 200000 - 150000 leaves 50000, while
  // deducting the listed price would leave 0.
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
  // Both values are copied as plain numbers before the request, so they keep the state without the
  // second aura when the tables are computed anew.
  const double playerHp = userAttr->getAttrTable()->value("hp");
  const double companionHp = userAttr->getHeroAttrTable(11)->value("hp");
  // With zero hit points the later comparisons would hold even if nothing were recomputed, as 0
  // times 1.1 is still 0.
  ASSERT_GT(playerHp, 0);
  ASSERT_GT(companionHp, 0);
  press(popup->btActivation);
  ASSERT_EQ(lastItem("auraIndex"), "1");
  answer(ok({{"cost_gold", 500000}}));
  // The raised value is rounded up to a whole number, and the comparison is exact, so a
  // computation that rounds down or to nearest can fail here.
  EXPECT_EQ(userAttr->getAttrTable()->value("hp"), std::ceil(playerHp * 1.1));
  EXPECT_EQ(userAttr->getHeroAttrTable(11)->value("hp"), std::ceil(companionHp * 1.1));
}

// The refused reply still carries a full cost in its data, so a handler that looks only at the
// data and not at the message would take the silver and be caught.
TEST_F(Auras, AReplyWithoutOkChangesNothing) {
  (*hero(11))["star_level"] = 3;
  self()["gold"] = 200000;
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  // A deep copy of the whole player document, so a stray change in any field shows, not just one
  // in silver or aura.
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
  // The level changes under the open popup; the page can show it only if closing the popup makes
  // it draw the companion again.
  setLevel(40);
  // From here on this local hides the fixture's open(), so the popup has to be opened above.
  const size_t open = popupCount();
  EXPECT_TRUE(closeTopPopupOnBack());
  frame_();
  EXPECT_EQ(popupCount(), open - 1);
  // rfind with start 0 can match only at the very beginning, so the result 0 means that the name
  // starts with the new level.
  EXPECT_EQ(page().mHeroName->getString().rfind("Lv.40 ", 0), 0u) << page().mHeroName->getString();
}

// What the popup says an aura does is what the attribute computation does with it, for all nine: every value the
// aura moves is named with its step (a percent for a multiplied value, the amount for a bonus added), and the
// effect reaches both the companion and the player.
TEST_F(Auras, EachAurasTextNamesTheAttributesAndTheStepsTheComputationApplies) {
  // The base must not be zero, since a percentage of zero moves nothing. With 100000 a step of 10
  // % gives 110000, which the loop below turns back into 10.
  constexpr double kBase = 100000;
  for (std::size_t place = 1; place <= kCompanionIds.size(); ++place) {
    for (int aura = 1; aura <= 3; ++aura) {
      const int id = kCompanionIds[place - 1];
      const std::string desc = text(auraKey("hero_aura_desc_", static_cast<int>(place), aura));
      SCOPED_TRACE(std::to_string(id) + " aura " + std::to_string(aura) + ": " + desc);
      AttrTable a;
      a.basic.fill(kBase);
      json record = {{"id", id}, {"aura", {0, 0, 0}}};
      // Just one aura is switched on for each round, so every value that moves belongs to the text
      // under test.
      record["aura"][static_cast<std::size_t>(aura - 1)] = 1;
      UserAttr::CalAuraAttr(a, record);
      int moved = 0;
      for (std::size_t k = 0; k < kBasicAttrCount; ++k) {
        if (a.basic[k] == kBase) continue;
        ++moved;
        // Rounding absorbs the small error of the floating-point product, so that the text is
        // searched for "+10%" and not for a neighbouring number.
        const long percent = std::lround((a.basic[k] - kBase) / kBase * 100);
        const std::string step =
            text("attr_role_" + std::string(kBasicAttrKeys[k])) + " +" + std::to_string(percent) + "%";
        EXPECT_NE(desc.find(step), std::string::npos) << step;
      }
      for (std::size_t k = 0; k < kMasterAttrCount; ++k) {
        // The master values are not filled beforehand and are compared with 0, so what stands
        // there is the amount added, not a percentage.
        if (a.master[k] == 0) continue;
        ++moved;
        const std::string step =
            text("attr_artifact_" + std::string(kMasterAttrKeys[k])) + " +" + jsonx::numberText(a.master[k]);
        EXPECT_NE(desc.find(step), std::string::npos) << step;
      }
      // Without this an aura that moves nothing would pass, since both loops would have checked no
      // text.
      EXPECT_GT(moved, 0);
      EXPECT_NE(desc.find("companion"), std::string::npos);
      EXPECT_NE(desc.find("you"), std::string::npos);
    }
  }
}

// An active aura's icon is ringed by its animation, drawn from the frames the growth sheet ships: as many as
// every edition plays.
TEST_F(Auras, AnActiveAuraIsRingedByItsAnimationWhoseFramesShip) {
  (*hero(11))["star_level"] = 6;
  (*hero(11))["aura"] = {1, 0, 0};
  HeroAuraLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_NE(popup->icon[0]->getChildByTag(ALLY_AURA_TAG), nullptr);
  EXPECT_EQ(popup->icon[1]->getChildByTag(ALLY_AURA_TAG), nullptr);
  for (const char* edition : {"VEX", "DUN", "ORR"}) {
    // The number of frames comes from each edition's own table, and the frame names count from 1
    // up to and including it. A count of 0 is refused first, as the loop would then look for
    // nothing.
    const int frames = EditionTables(edition, "EN").EFFECT_FRAMES.ally_aura;
    ASSERT_GT(frames, 0) << edition;
    for (int k = 1; k <= frames; ++k) {
      const std::string name = "effect_guanghuan_" + std::to_string(k) + ".png";
      EXPECT_NE(engine::SpriteFrameCache::instance().find(name), nullptr) << edition << " " << name;
    }
  }
}

}  // namespace
