// The companion page: which companion it opens on, the heads' opening levels, the panel's values, the switch of
// companions and of fight and rest, the stars of a redraw, the better-item marks and the battle sync's rebuild.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/loop/battle_sync.h"
#include "companions/companions_fixture.h"
#include "core/player/user_attr.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_fixture.h"

namespace {

using companiontest::CompanionsTest;
using nlohmann::json;

// The tests open the companion page over prepared player records, act on it by tap or direct call,
// and read the widgets and records back. Head numbers 1 to 3 stand for companion ids 11 to 13, so
// a page tag of 2 and a record id of 12 mean the same companion. A tap is followed by frame_()
// before its effect is checked, and a request changes the records only once answer() delivers the
// reply. Unless a test changes the records first, the page opens on companion 12.
class HeroPageTest : public CompanionsTest {
 protected:
  // Null when the frame has no node of that name or the node is no button, so a renamed node shows
  // up as a null head.
  engine::Button* head(int i) { return dynamic_cast<engine::Button*>(frame->node("bt_hero_icon_" + std::to_string(i))); }
  engine::Button* stateButton() { return dynamic_cast<engine::Button*>(frame->node("mHeroButtonState")); }
  // Counts star places 1 to 10 that carry a lit child. The tag is the one that also marks the
  // chosen head, so it means "lit" only under a star place.
  int litStars() {
    int n = 0;
    for (int i = 1; i <= 10; ++i) n += page().im_start_bj[i]->getChildByTag(kHeroSelectedTag) ? 1 : 0;
    return n;
  }
  // A reference into the live record: writing through it changes what the page reads next. The id
  // must exist, since the result is dereferenced unchecked.
  json& hero(int id) { return *userInfo->getHero(id); }
  // Some label under root shows a text holding part.
  static bool shows(engine::Node& root, const std::string& part) {
    bool found = false;
    // The walk does not stop at a hit, so found is carried along with "or" to keep a later label
    // from clearing it. An empty part would match the first label met.
    uitest::collectNodes(root, [&](engine::Node& n) {
      if (auto* l = dynamic_cast<engine::Label*>(&n)) found = found || l->getString().find(part) != std::string::npos;
    });
    return found;
  }
};

TEST_F(HeroPageTest, ThePageOpensOnTheLastFightingCompanion) {
  struct Case {
    std::array<int, 3> status;
    // With nobody fighting the first companion is shown. The third case has 11 and 13 both
    // fighting and expects 3, so the last one wins.
    int shown;
  } cases[] = {{{0, 0, 0}, 1}, {{0, 1, 0}, 2}, {{1, 0, 1}, 3}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) hero(11 + i)["status"] = c.status[static_cast<size_t>(i)];
    openHeroes();
    EXPECT_EQ(page().showedHeroTag, c.shown);
    EXPECT_NE(head(c.shown)->getChildByTag(kHeroSelectedTag), nullptr);
    // Leaves the page, so the next case's statuses are read by a new opening.
    frame->ShowNew(kTabHome);
  }
}

TEST_F(HeroPageTest, HeadsOpenAtFifteenTwentyAndTwentyFive) {
  // One level below the second head's 20: the first head, open from 15, is enabled and the other
  // two are not.
  setLevel(19);
  openHeroes();
  EXPECT_TRUE(head(1)->isEnabled());
  EXPECT_FALSE(head(2)->isEnabled());
  EXPECT_FALSE(head(3)->isEnabled());
  auto* label = dynamic_cast<engine::Label*>(frame->node("lb_hero_icon_2"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), formatTextOf(text("GHL_unlockLvl"), 20));
  const int before = page().showedHeroTag;
  // The handler is called directly, past the disabled button, to show that it refuses a locked
  // companion by itself.
  page().onHeroChoose(*head(3));
  EXPECT_EQ(page().showedHeroTag, before) << "a locked companion is not shown";
}

TEST_F(HeroPageTest, ThePanelShowsTheCompanionsComputedValuesAndDamageAsARange) {
  openHeroes();
  const AttrTable* table = userAttr->getHeroAttrTable(12);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(page().mHeroName->getString(), "Lv.32 " + text("hero_name_12"));
  EXPECT_EQ(page().mHeroHp->getString(), "HP:" + numberText(std::ceil(table->value("hp"))));
  // Companion 12's strength grows by 0.75 a level: the panel shows whole points, as the computation rounds.
  ASSERT_NE(table->value("str"), std::floor(table->value("str")));
  EXPECT_EQ(page().mHeroValue[1]->getString(), numberText(std::ceil(table->value("str"))));
  // None of the eleven values may show a decimal point, whichever of them is computed with a
  // fraction.
  for (int n = 1; n <= 11; ++n)
    EXPECT_EQ(page().mHeroValue[n]->getString().find('.'), std::string::npos) << page().mHeroValue[n]->getString();
  // The low end fits half the value rounded up: 7 / 2 = 3.5 gives 4, and 1 / 2 gives 1, so a range
  // never starts above its end.
  EXPECT_EQ(heroPanelValue("damage", 7), "4 - 7");
  EXPECT_EQ(heroPanelValue("damage", 1), "1 - 1");
  EXPECT_EQ(heroPanelValue("damage", 0), "0 - 0");
  // Two open skill slots at level 15: the buttons follow the level, the icons the companion's skills.
  setLevel(15);
  // The page is already open, so the skill row is refreshed by hand after the level changes.
  page().UpdateHeroSkill();
  EXPECT_TRUE(page().btHeroSkill[2]->isEnabled());
  EXPECT_FALSE(page().btHeroSkill[3]->isEnabled());
  EXPECT_TRUE(page().iconHeroSkill[2]->isVisible());
  EXPECT_FALSE(page().iconHeroSkill[3]->isVisible());
}

TEST_F(HeroPageTest, SwitchingAndSendingToFightLeaveOneCompanionFighting) {
  openHeroes();
  tap(head(1));
  frame_();
  EXPECT_EQ(page().showedHeroTag, 1);
  EXPECT_EQ(page().mHeroName->getString(), "Lv.32 " + text("hero_name_11"));
  EXPECT_EQ(stateButton()->getTitle(), text("GG_guide_24"));
  tap(stateButton());
  frame_();
  ASSERT_EQ(lastInterface(), "hire/status");
  EXPECT_EQ(lastItem("hero"), "11");
  EXPECT_EQ(lastItem("status"), "1");
  // The reply names only companion 11, yet 12 must drop to 0 as well: the client itself keeps at
  // most one companion fighting.
  answer(ok({{"hero", 11}, {"status", 1}}));
  EXPECT_EQ(hero(11)["status"], 1);
  EXPECT_EQ(hero(12)["status"], 0);
  EXPECT_EQ(stateButton()->getTitle(), text("GHL_heroIsFighting"));
  // The same button now sends the opposite status, because the shown companion is fighting.
  tap(stateButton());
  frame_();
  EXPECT_EQ(lastItem("status"), "0");
  answer(ok({{"hero", 11}, {"status", 0}}));
  EXPECT_EQ(hero(11)["status"], 0);
  // Sending the fighter to rest does not put another companion in its place.
  EXPECT_EQ(hero(13)["status"], 0);
}

TEST_F(HeroPageTest, StarsAppearOneAfterAnotherAndASwitchCancelsThePendingOnes) {
  openHeroes();  // companion 2, three stars
  EXPECT_EQ(litStars(), 0);
  // Stops just after the first star's delay, so two of the three stars are still pending when the
  // next tap comes.
  run(heroStarDelay(3, 1) + 0.01);
  EXPECT_EQ(litStars(), 1);
  // The switch has to do two things: remove the star already lit and drop the two that are
  // waiting.
  tap(head(1));  // no stars
  frame_();
  run(1);
  EXPECT_EQ(litStars(), 0) << "the previous companion's stars do not land on this one";
  tap(head(2));
  frame_();
  run(1);
  EXPECT_EQ(litStars(), 3);
  // Even the tenth of ten stars is due at 0.1 + 0.6 = 0.7 seconds, so the run(1) calls above
  // outlast a full row.
  EXPECT_NEAR(heroStarDelay(10, 10), 0.1 + 0.06 * 10, 1e-9);
}

TEST_F(HeroPageTest, BetterItemMarksAreKeptOncePerPlaceAndShowOnTheShownCompanionsSlot) {
  openHeroes();
  // The first number is the companion's head number, the second the place of the better item.
  // Adding the same pair twice must leave one entry, or a single delete would not clear the mark.
  page().addHeroNote(2, 6);
  page().addHeroNote(2, 6);
  EXPECT_EQ(page().noteHeroEquipTable[2], std::vector<double>({6}));
  // Place 6 is drawn on icon 3: the note's places and the icon indexes are different numberings.
  EXPECT_TRUE(page().equipIcons[3]->noticeNode != nullptr);
  // Deleting a place that was never noted leaves the other notes alone.
  page().deleteHeroNote(2, 7);
  EXPECT_EQ(page().noteHeroEquipTable[2].size(), 1u);
  page().deleteHeroNote(2, 6);
  EXPECT_TRUE(page().noteHeroEquipTable[2].empty());
  EXPECT_FALSE(page().equipIcons[3]->noticeNode != nullptr);
}

TEST_F(HeroPageTest, TheSyncsRebuildMovesThePageButLeavesAnOpenPopupWithItsCompanion) {
  openHeroes();
  tap(head(1));
  frame_();
  page().onHeroMoreProperty(*page().mHeroMoreProperty);
  frame_();
  engine::Node* popups = existingPopupLayer();
  ASSERT_NE(popups, nullptr);
  // Proves that the search finds the name before the rebuild, so the same check afterwards means
  // something.
  ASSERT_TRUE(shows(*popups, text("hero_name_11")));
  hero(12)["status"] = 0;
  hero(13)["status"] = 1;
  // Emptied on purpose: HeroLayerInit() has to put back a zero count for each of the three
  // companions.
  self()["hero_star"] = json::object();
  ASSERT_NE(frame, nullptr);
  // What the battle sync runs on a reset of "hero_star".
  page().HeroLayerInit();
  // HeroLayerInit() moves the shown companion, and UpdateHeroInfo() then redraws the panel for it.
  // The name checked below depends on this order.
  if (page().shown()) page().UpdateHeroInfo();
  EXPECT_EQ(page().showedHeroTag, 3);
  EXPECT_EQ(self()["hero_star"], json({{"hero_11", 0}, {"hero_12", 0}, {"hero_13", 0}}));
  EXPECT_EQ(page().mHeroName->getString(), "Lv.32 " + text("hero_name_13"));
  EXPECT_TRUE(shows(*popups, text("hero_name_11"))) << "the popup keeps its companion";
  EXPECT_FALSE(shows(*popups, text("hero_name_13")));
}

TEST_F(HeroPageTest, AnEmptySlotOpensTheWearPickerForTheShownCompanion) {
  openHeroes();
  BagItem* slot = page().equipIcons[1];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->itemType, BAG_ITEM_TYPE_EMPTY_HERO_EQUIP);
  tap(slot);
  frame_();
  EXPECT_TRUE(screens.wear.shown());
  // The picker is given the companion's record id, 12, and not the page's head number 2. The
  // equipment type equals the index of the tapped icon.
  EXPECT_EQ(screens.wear.actorType, 12);
  EXPECT_EQ(screens.wear.equipType, 1);
}

}  // namespace
