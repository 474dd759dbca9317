// The ranking tribute: the player's own place in each tab's list, the six place rows with their holders' names and
// rewards, the tab marker, and a reply that is not "ok" leaving the rows as they were.
#include "events/tribute/place_award.h"

#include <gtest/gtest.h>

#include "events/event_panels_fixture.h"
#include "items/icon/bag_item.h"
#include "ui/ui_context.h"

namespace {

using eventstest::EventPanelsTest;
using nlohmann::json;

// Builds a ranking list in the shape the panel reads: an array of objects with a name, in order of
// place.
json names(std::initializer_list<const char*> list) {
  json out = json::array();
  for (const char* n : list) out.push_back({{"name", n}});
  return out;
}

TEST(PlaceAwardRules, OwnPlaceIsTheFirstEntryWithThePlayersName) {
  struct Case {
    json list;
    int place;
  };
  // Places count from 1, and 0 means not in the list, which also covers an empty or null list. Of
  // two equal names the first counts. An entry without a name still takes up its place, so Hero
  // after it is second.
  const Case cases[] = {{names({"Ann", "Bo", "Hero"}), 3},
                        {names({"Hero", "Hero"}), 1},
                        {names({"Ann"}), 0},
                        {json::array(), 0},
                        {json(), 0},
                        {json::array({{{"level", 3}}, {{"name", "Hero"}}}), 2}};
  for (const Case& c : cases) EXPECT_EQ(placeAwardOwnPlace(c.list, "Hero"), c.place) << c.list.dump();
}

TEST(PlaceAwardRules, ARowsRewardsAreItsTableEntryAsNumbersAtMostFive) {
  // The outer key is the row number and the inner pairs are item id and amount. Ids are texts as
  // keys and amounts may be text or number, and both come out as numbers. Row 2 has six items to
  // show the cut to five.
  const json table = {{"1", {{"100001", "50"}, {"100002", 3000}}},
                      {"2", {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}}}};
  EXPECT_EQ(placeAwardRowItems(table, 1),
            json::array({{{"prop_id", 100001}, {"amount", 50}}, {{"prop_id", 100002}, {"amount", 3000}}}));
  EXPECT_EQ(placeAwardRowItems(table, 2).size(), 5u);
  // A missing row and a null table both give an empty array, not null, so a caller can loop over
  // the result without a check.
  EXPECT_EQ(placeAwardRowItems(table, 3), json::array());
  EXPECT_EQ(placeAwardRowItems(json(), 1), json::array());
}

class PlaceAwardTest : public EventPanelsTest {
 protected:
  // The base setup has to run first, since open() works on what it prepares. The assertion stops a
  // test before it uses a null panel.
  void SetUp() override {
    EventPanelsTest::SetUp();
    panel = open<PlaceAwardLayer>(ACT_KIND_LIST);
    ASSERT_NE(panel, nullptr);
  }
  // The message can be chosen so that a test can send full data with a message other than "ok".
  // Every row has one item except row 1 of power_config, which has three, so counting its icons
  // tells which table was used.
  static json rankReply(const char* msg = "ok") {
    json rows = json::object();
    for (int i = 1; i <= 6; ++i) rows[std::to_string(i)] = {{"100002", 1000 * i}};
    json power = rows;
    power["1"] = {{"100001", 500}, {"100002", 9000}, {"100801", 2}};
    return {{"ret", 0},
            {"msg", msg},
            {"data",
             {{"power_config", power},
              {"arena_config", rows},
              {"rankList", json::array({names({"Ann", "Bo", "Hero", "Cy"}), names({"Di", "Ed"}), json::array(),
                                        names({"Fay", "Hero"})})}}}};
  }
  // The rows are collected afresh at each call, because a reply or a change of tab may have
  // replaced the nodes.
  std::vector<engine::Node*> rows() {
    std::vector<engine::Node*> out;
    uitest::collectNodes(*panel->scrollLayer, [&](engine::Node& n) {
      if (n.getName() == "placeAwardCell") out.push_back(&n);
    });
    return out;
  }
  // Gives null when there are too few rows or the named node is not a label, so a caller that
  // can't be sure has to check before using it.
  engine::Label* rowLabel(int row, const char* name) {
    auto r = rows();
    return r.size() < static_cast<std::size_t>(row)
               ? nullptr
               : dynamic_cast<engine::Label*>(eventstest::named(*r[row - 1], name));
  }
  // Takes a row counted from 1 and does not check it, so the rows must be there before this is
  // called.
  int icons(int row) {
    auto r = rows();
    return static_cast<int>(uitest::nodesOf<BagItem>(*r[static_cast<std::size_t>(row) - 1]).size());
  }
  // The marker is recognised as the child with tag 1 on the tab's button; tabs count from 1, the
  // table from 0.
  bool marked(int tab) {
    return panel->node(kPlaceAwardTabs[static_cast<std::size_t>(tab) - 1].button)->getChildByTag(1) != nullptr;
  }
  PlaceAwardLayer* panel = nullptr;
};

TEST_F(PlaceAwardTest, TheOpeningAsksForTheRankingsAndShowsTabOneWithTheOwnPlace) {
  EXPECT_TRUE(panel->topNode()->isVisible());
  EXPECT_EQ(lastInterface(), "activity/rankInfo");
  EXPECT_EQ(textOf(*panel, "lbtimenum"), TurnSecendsToDay(90061, 1, uiText));  // the kind's countdown
  // The marker is set by the opening itself, before any reply has come.
  EXPECT_TRUE(marked(1));
  answer(rankReply());
  EXPECT_EQ(textOf(*panel, "lbpaimingnum"), "No. 2");  // second in the power list (list 4)
  ASSERT_EQ(rows().size(), 6u);
  EXPECT_EQ(rowLabel(1, "lbName")->getString(), "Fay");
  // The row itself stays, because its rewards are shown whether or not someone holds the place;
  // only the name is hidden.
  EXPECT_FALSE(rowLabel(3, "lbName")->isVisible());  // the list has two entries
  EXPECT_FALSE(rowLabel(4, "lbName")->isVisible());
  EXPECT_EQ(rowLabel(5, "lbPaiming")->getString(), text("placeaward_cell_pai_5"));
  EXPECT_EQ(icons(1), 3);
  EXPECT_EQ(icons(2), 1);
  // Row 1 is the top row of the content.
  EXPECT_GT(rows()[0]->getPositionY(), rows()[1]->getPositionY());
}

TEST_F(PlaceAwardTest, EachTabShowsItsListsPlaceAndNamesOverItsRewardTable) {
  answer(rankReply());
  struct Case {
    const char* button;
    std::string place;
    const char* first;
    int firstRowIcons;
  };
  // The player is third in list 1 and missing from lists 2 and 3, which gives the text for no
  // place. List 3 is empty, so a null name stands for a hidden label. The last case returns to
  // list 4 and the table with three icons.
  const Case cases[] = {{"bt_rank_zhanshi", "No. 3", "Ann", 1},
                        {"bt_rank_fashi", text("placeaward_desc1"), "Di", 1},
                        {"bt_rank_lieren", text("placeaward_desc1"), nullptr, 1},
                        {"bt_rank_jingji", "No. 2", "Fay", 3}};
  for (const Case& c : cases) {
    tap(panel->node(c.button));
    EXPECT_EQ(textOf(*panel, "lbpaimingnum"), c.place) << c.button;
    engine::Label* first = rowLabel(1, "lbName");
    ASSERT_NE(first, nullptr) << c.button;
    EXPECT_EQ(first->isVisible(), c.first != nullptr) << c.button;
    if (c.first) {
      EXPECT_EQ(first->getString(), c.first) << c.button;
    }
    EXPECT_EQ(icons(1), c.firstRowIcons) << c.button;
  }
  // The loop ends on tab 1, so the marker must be back there and must not be left on a tab visited
  // on the way.
  EXPECT_TRUE(marked(1));
  EXPECT_FALSE(marked(4));
}

TEST_F(PlaceAwardTest, BeforeAGoodReplyATabOnlyMovesTheMarkerAndAReplyNotOkChangesNothing) {
  // This button is tab 3 but shows list 2 of the reply: tab numbers and list positions are not the
  // same.
  tap(panel->node("bt_rank_fashi"));
  EXPECT_TRUE(marked(3));
  EXPECT_FALSE(marked(1));
  EXPECT_TRUE(rows().empty());
  // The reply has ret 0 and complete data, so it is the message alone that keeps it from being
  // stored.
  answer(rankReply("busy"));
  EXPECT_FALSE(panel->listStored);
  EXPECT_TRUE(rows().empty());
  // A good reply, then a reopening whose reply is refused: the earlier rows stay.
  tap(panel->node("mActPayBack"));
  EXPECT_FALSE(panel->topNode()->isVisible());
  tap(showRow(ACT_KIND_LIST));
  answer(rankReply());
  tap(panel->node("mActPayBack"));
  tap(showRow(ACT_KIND_LIST));
  // This reply carries no data at all, so the six rows counted next can only come from the earlier
  // good reply.
  answer({{"ret", 1002}, {"msg", "fail"}});
  EXPECT_EQ(rows().size(), 6u);
  EXPECT_EQ(panel->Activity_List["rankList"][0][0]["name"], "Ann");
}

}  // namespace
