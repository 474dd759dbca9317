/*
 * Drives the stage map through the battle view and checks its rows, its header, its scrolling and
 * the pass change. A test first sets the player's data and the loop's targets, then calls openMap,
 * which builds the rows from them. Taps and popup answers are then judged by what they leave in
 * the shared targets, in the sent requests and in the visible layers. The last fixture takes a
 * screenshot of the list.
 */
#include "battle/map/stage_map.h"

#include <gtest/gtest.h>

#include "battle/screenshot_fixture.h"
#include "battle/stage_fixture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"

namespace {

using nlohmann::json;
using battletest::StageTest;

class StageMapTest : public StageTest {
 protected:
  // A reference to the running loop's own targets, so a value set here is what the map and the
  // loop see next.
  BattleTargets& targets() { return view->loop().targets; }
  // A hidden tag reads as an empty string, which lets a table of cases write "" for a row without
  // a tag, whatever text the label still holds.
  std::string tagOf(MapCell* row) { return row->lb_map_desc->isVisible() ? row->lb_map_desc->getString() : ""; }
  std::string buttonOf(MapCell* row) { return row->lb_map_button->getString(); }
};

TEST_F(StageMapTest, TheMapButtonUncoversTheListAndTheTabCoversItAgain) {
  EXPECT_TRUE(map->setUp()) << "the tab's entry sets the map up";
  EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());
  openMap();
  EXPECT_FALSE(frame->layers.CommonBattleLayer->isVisible());
  // An ASSERT, because the next line dereferences the note.
  ASSERT_NE(map->note(), nullptr);
  EXPECT_TRUE(map->note()->isVisible());
  EXPECT_EQ(map->mMapDesc2->getString(), t("map_desc16"));
  EXPECT_EQ(map->mMapDesc3->getString(), "3");
  EXPECT_EQ(map->mMapDesc3->getColor(), COLOR_GREEN);
  frame->ShowNew(kTabMap);
  EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());
  EXPECT_FALSE(map->note()->isVisible());
}

TEST_F(StageMapTest, RowsByVipLevelAndIdlePass) {
  struct Case {
    const char* name;
    int highest, idle;
    double vip;
    std::vector<std::string> tags;     // per row, pass 1001 first
    std::vector<std::string> buttons;  // "S" sweep, "B" boss
  };
  // The newest pass shows the boss at any VIP level here, and from VIP 1 the older ones show the
  // sweep. Where the idle pass is also the newest, as with 1003 and 1003, the Fighting tag wins
  // over New.
  const Case cases[] = {
      {"one pass, idle there", 1001, 1001, 3, {"Fighting"}, {"B"}},
      {"one pass, idle elsewhere", 1001, 1000, 3, {"New"}, {"B"}},
      {"VIP 0", 1003, 1003, 0, {"", "", "Fighting"}, {"B", "B", "B"}},
      {"VIP 1, idle below the newest", 1003, 1002, 1, {"", "Fighting", "New"}, {"S", "S", "B"}},
  };
  for (const Case& c : cases) {
    data()["pve"]["id"] = c.highest;
    targets().NextPvepassId = c.idle;
    self()["vip"] = c.vip;
    openMap();
    // Fetched again in each round, since openMap builds new rows and pointers from the round
    // before must not be used.
    std::vector<MapCell*> rows = map->rows();
    ASSERT_EQ(rows.size(), c.tags.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]->passId(), 1001 + static_cast<int>(i)) << c.name;
      EXPECT_EQ(tagOf(rows[i]), c.tags[i].empty() ? "" : kh(c.tags[i] == "New" ? "lbMapBattleNewMap"
                                                                               : "lbMapBattleFightingMap"))
          << c.name << " row " << i;
      EXPECT_EQ(buttonOf(rows[i]), kh(c.buttons[i] == "S" ? "button_map_boss_saodao" : "button_map_boss_challage"))
          << c.name << " row " << i;
    }
  }
}

TEST_F(StageMapTest, TheVipLevelAtTheTapDecides) {
  self()["vip"] = 0;
  openMap();
  // Rows start at pass 1001, so index 1 is pass 1002, and index 4 further down is 1005, the
  // newest.
  MapCell* older = map->rows()[1];
  ASSERT_EQ(buttonOf(older), kh("button_map_boss_challage"));
  self()["vip"] = 1;
  older->onClickSaodang(*older->bt_saodan);
  EXPECT_TRUE(sentTo("pve/fastboss")) << "a sweep, although the row still shows the boss";
  EXPECT_EQ(view->loop().targets.bFightWithBoss, 0);
  refuse(4);
  map->rows()[4]->onClickSaodang(*map->rows()[4]->bt_saodan);
  EXPECT_EQ(view->loop().targets.bFightWithBoss, 1005) << "the newest pass is never swept";
  EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());
  EXPECT_FALSE(map->note()->isVisible());
}

TEST_F(StageMapTest, APassChangeDropsTheQueuedBossAndArenaFight) {
  // 1001 is already the idle pass, so the second round shows that confirming the current pass
  // clears the queue as well. It also leaves 1001 as the pass the loop asks for at the end.
  for (int pass : {1003, 1001}) {
    // Set again in each round, because the confirmation before has cleared these fields and the
    // checks would otherwise pass without any work done.
    targets().NextPvepassId = 1001;
    targets().bFightWithBoss = 1005;
    targets().ArnerFightId = 900000412;
    targets().ArnerFightRank = 412;
    view->showNextFight("next");
    openMap();
    map->onClickChangeMap(pass);
    // (the rich text wraps a name into pieces of its own)
    EXPECT_NE(popupText().find("Lv5 "), std::string::npos) << "the newest pass is named: " << popupText();
    EXPECT_NE(popupText().find("1-5"), std::string::npos) << popupText();
    press("popup_ok");
    EXPECT_EQ(targets().NextPvepassId, pass);
    EXPECT_EQ(targets().bFightWithBoss, 0) << pass;
    EXPECT_EQ(targets().ArnerFightId, 0) << pass;
    EXPECT_EQ(targets().ArnerFightRank, 0) << pass;
    EXPECT_FALSE(view->NextFightLabel()->isVisible());
    EXPECT_EQ(view->BattleMapTitle()->getString(), t("pass_name_" + std::to_string(pass)));
    EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());
    EXPECT_EQ(posts(), 0u) << "nothing is sent: the loop's next idle request names the pass";
  }
  // The loop's next idle request names the new pass.
  for (int i = 0; i < 3 && fights.empty(); ++i) {
    // Time moves in single steps and stops at the first request, so fights.back() is the first one
    // after the change.
    clock.advance(1);
    view->loop().UpdateBattleTime();
  }
  ASSERT_FALSE(fights.empty());
  // boss=0 shows that the queued 1005 did not reach the request.
  EXPECT_EQ(fights.back().params, (std::vector<std::string>{"id=1001", "boss=0"}));
}

TEST_F(StageMapTest, CancelKeepsTheIdlePass) {
  openMap();
  map->onClickChangeMap(1002);
  press("popup_cancel");
  EXPECT_EQ(targets().NextPvepassId, 1001);
  // The layer stays hidden, so cancelling closes only the popup and leaves the map open.
  EXPECT_FALSE(frame->layers.CommonBattleLayer->isVisible());
}

TEST_F(StageMapTest, TheHeaderCountsOpenAndClosedPasses) {
  data()["pve"]["id"] = 1010;
  openMap();
  std::string note;
  // The texts of all labels are joined, so the check does not depend on which label holds which
  // number. With the newest pass at 1010, 10 are open and 100 - 10 = 90 are closed.
  for (auto* l : uitest::nodesOf<engine::Label>(*map->note())) note += l->getString();
  EXPECT_NE(note.find("10"), std::string::npos);
  EXPECT_NE(note.find("90"), std::string::npos) << "of a 100-row stage table: " << note;
}

TEST_F(StageMapTest, AShortListSitsAtTheTopAndALongOneOpensAtTheNewest) {
  data()["pve"]["id"] = 1002;
  openMap();
  engine::ScrollView* list = map->list();
  const float holder = map->mMapBackScrollLayer->getContentSize().height;
  EXPECT_FALSE(list->isTouchEnabled());
  // The offset is the height the content leaves free. Being positive for a short list, it lifts
  // the two rows and the footer to the top edge.
  EXPECT_FLOAT_EQ(list->getContentOffset().y, holder - (2 * kMapRowStep + kMapFooterHeight));
  data()["pve"]["id"] = 1020;
  openMap();
  EXPECT_TRUE(map->list()->isTouchEnabled());
  EXPECT_FLOAT_EQ(map->list()->getContentOffset().y, 0) << "the bottom, with the newest pass and the footer";
  EXPECT_EQ(map->rows().size(), 20u) << "the list is built anew";
}

TEST_F(StageMapTest, AStageFarPastTheTableBuildsOneRowPerStageOfTheTable) {
  // Counted from 1001 this would be 150 rows, so the table's length has to cap the list.
  data()["pve"]["id"] = 1150;
  openMap();
  EXPECT_EQ(map->rows().size(), 100u) << "a 100-row stage table";
}

TEST_F(StageMapTest, ATapOnARowPictureOpensTheChange) {
  openMap();
  tap(map->rows().back()->bt_map_change);
  EXPECT_EQ(popupCount(), 1u);
}

using StageMapScreenshots = battletest::Screenshots<StageMapTest>;

TEST_F(StageMapScreenshots, TheList) {
  // At VIP 1 the picture holds both kinds of button, the sweep on older rows and the boss on the
  // newest.
  self()["vip"] = 1;
  openMap();
  shoot("map/stage_map");
}

}  // namespace
