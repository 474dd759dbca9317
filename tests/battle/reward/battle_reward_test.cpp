/*
 * Feeds hand-built JSON rewards to the reward functions and checks three outcomes: what changes in
 * a real UserInfo bag, which text pieces reach a log entry, and which gains are left to list.
 * Tests on applying go through a RewardApply whose callbacks note their order and pass keys and
 * gains on to the fixture's bag. Tests on text go through lines(), which also keeps the latest
 * entry in last for checks of colour and line breaks. SetUp fills the bag, and a test looping over
 * bag cases refills it itself.
 */
#include "battle/reward/battle_reward.h"

#include <gtest/gtest.h>

#include "battle/reward/daily_limits.h"
#include "core/data/constants.h"
#include "core/player/user_info.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

class RewardTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    texts.lan = [this]() -> const MultiLanTables* { return &lan; };
    texts.gameData = [this]() -> const GameData* { return &gameData; };
    freshBag();
  }
  // Replaces the whole UserInfo, so a stack pointer taken from the old one is dead afterwards. The
  // bag starts with five of prop 100009 and two of 100010, the amounts that the key tests count
  // down from.
  void freshBag() {
    info = std::make_unique<UserInfo>(gameData, lan);
    info->setUserInfo({{"ret", 0},
                       {"data",
                        {{"info", {{"gold", 0}, {"cash", 0}}},
                         {"bag_equip", json::array()},
                         {"bag_prop", json::array({{{"id", 7}, {"prop_id", 100009}, {"amount", 5}},
                                                   {{"id", 8}, {"prop_id", 100010}, {"amount", 2}}})}}}});
  }
  // The -1 keeps a stack that was removed apart from one that is still there with an amount of 0.
  double amount(double propId) {
    json* stack = info->getPropByPropid(propId);
    return stack ? (*stack)["amount"].get<double>() : -1;
  }
  std::string t(const std::string& key) const { return lan.MultiLan(key); }
  // The entry's text, its line breaks as '\n'.
  std::string lines(const json& reward, bool blessing = false) {
    LogEntry entry;
    BattleAddBoxDesc(reward, entry, texts, blessing);
    last = entry;
    return entry.plain();
  }
  // The callbacks hold this and the raw order pointer, so both must outlive the returned
  // RewardApply. Without an order list the steps still run but go unrecorded. The level callback
  // drops its argument, so no level reaches the UserInfo.
  RewardApply applyToBag(std::vector<std::string>* order = nullptr) {
    RewardApply a;
    a.SetUserLevelInfo = [order](const json&) {
      if (order) order->push_back("level");
    };
    a.addProp = [this, order](const json& items) {
      if (order) order->push_back("items");
      return info->addProp(items);
    };
    a.DeleteBattleKey = [this, order](const json& keys) {
      if (order) order->push_back("keys");
      DeleteBattleKey(*info, keys);
    };
    return a;
  }

  FightTexts texts;
  std::unique_ptr<UserInfo> info;
  LogEntry last;
};

// The list is read by position: the first number is taken from prop 100009, the second from
// 100010. With {0, 2, 0} the violet stack goes from 2 to 0 and is removed, and with {9, 0, 0} the
// blue one, holding 5, is removed too instead of going to -4.
TEST_F(RewardTest, OnlyAListOfThreeTakesKeysOutOfTheBag) {
  struct Case {
    const char* name;
    json keys;
    double blue, violet;  // the amounts left (-1: the stack is gone)
  };
  const Case cases[] = {
      {"absent", json(), 5, 2},
      {"null", nullptr, 5, 2},
      {"not a list", json::object(), 5, 2},
      {"two entries", json::array({1, 1}), 5, 2},
      {"four entries", json::array({1, 1, 0, 0}), 5, 2},
      {"one of each", json::array({1, 1, 0}), 4, 1},
      {"two violet", json::array({0, 2, 0}), 5, -1},
      {"more than held", json::array({9, 0, 0}), -1, 2},
      {"a key the bag lacks", json::array({0, 0, 3}), 5, 2},
  };
  for (const Case& c : cases) {
    freshBag();
    DeleteBattleKey(*info, c.keys);
    EXPECT_EQ(amount(100009), c.blue) << c.name;
    EXPECT_EQ(amount(100010), c.violet) << c.name;
  }
}

// The gain list carries the key stack with the amount the server holds after opening the box: taking the key
// off after the gains would leave one key too few.
TEST_F(RewardTest, KeysLeaveBeforeTheGainsThatCarryTheKeyStack) {
  // The bag holds 5 keys and one box is opened: 5 - 1 = 4, and the gain's record then sets 4
  // again. In the other order the record would set 4 and the removal would leave 3.
  const json reward = {{"expinfo", {{"exp", 10}, {"level", 2}, {"levelup", 0}}},
                       {"open_box_num", json::array({1, 0, 0})},
                       {"items", json::array({{{"prop_id", 100009},
                                               {"num", 0},
                                               {"obj", {{"id", 7}, {"prop_id", 100009}, {"amount", 4}}}}})}};
  std::vector<std::string> order;
  applyBattleReward(reward, applyToBag(&order));
  EXPECT_EQ(order, (std::vector<std::string>{"level", "keys", "items"}));
  EXPECT_EQ(amount(100009), 4);
}

TEST_F(RewardTest, ARewardWithoutExpinfoChangesNoLevel) {
  std::vector<std::string> order;
  // With no open_box_num the key step is still called, but it gets no list of three and takes
  // nothing. The empty gain list is handed on as well.
  applyBattleReward({{"items", json::array()}}, applyToBag(&order));
  EXPECT_EQ(order, (std::vector<std::string>{"keys", "items"}));
}

TEST(BoxContents, EveryMatchingGainIsLoweredOncePerContent) {
  // Worked through: 3 - 1 - 1 = 1, 900 - 500 = 400 and 1 - 1 - 1 = -1. The result is not held at
  // 0, so a reader of the lowered list has to expect zero and negative numbers. The null between
  // the two boxes is passed over.
  json items = json::array({{{"prop_id", 100301}, {"num", 3}},
                            {{"prop_id", 100002}, {"num", 900}},
                            {{"prop_id", 100301}, {"num", 1}}});
  const json boxes = json::array({json::array({{{"id", 100301}, {"num", 1}}}), nullptr,
                                  json::array({{{"id", 100301}, {"num", 1}}, {{"id", 100002}, {"num", 500}}})});
  DeleteBoxItems(items, boxes);
  EXPECT_EQ(items[0]["num"], 1) << "two boxes held the prop: it is lowered twice";
  EXPECT_EQ(items[1]["num"], 400);
  EXPECT_EQ(items[2]["num"], -1) << "every matching gain, not only the first";

  json untouched = json::array({{{"prop_id", 1}, {"num", 1}}});
  DeleteBoxItems(untouched, nullptr);
  DeleteBoxItems(untouched, json());
  EXPECT_EQ(untouched[0]["num"], 1);
}

TEST_F(RewardTest, BoxLinesByColour) {
  const std::string blue = t("CD_treasureBox_1"), violet = t("CD_treasureBox_2");
  struct Case {
    const char* name;
    json reward;
    int opened, closed;
  };
  // The closed count comes from box_num less open_box_num: in the last row 3 - 2 = 1. The rows are
  // also picked by index further down, so a new row belongs at the end.
  const Case cases[] = {
      {"no box fields", json::object(), 0, 0},
      {"null box fields", {{"box_num", nullptr}, {"box_item", nullptr}}, 0, 0},
      {"a closed blue box",
       {{"box_num", {1, 0, 0}}, {"open_box_num", {0, 0, 0}}, {"box_item", {nullptr, nullptr, nullptr}},
        {"box_item_boxBlessing", {nullptr, nullptr, nullptr}}},
       0, 1},
      {"two violet opened, one closed",
       {{"box_num", {0, 3, 0}},
        {"open_box_num", {0, 2, 0}},
        {"box_item", {nullptr, json::array({{{"id", 100301}, {"num", 1}}, {{"id", 100002}, {"num", 500}}}), nullptr}},
        {"box_item_boxBlessing", {nullptr, nullptr, nullptr}}},
       2, 1},
  };
  for (const Case& c : cases) {
    const std::string text = lines(c.reward);
    int opened = 0, closed = 0;
    // Counts by the English wording of the lines. A hit moves at one character on, so the next
    // search cannot find the same place again.
    for (size_t at = 0; (at = text.find("Opened the ", at)) != std::string::npos; ++at) ++opened;
    for (size_t at = 0; (at = text.find("Found a ", at)) != std::string::npos; ++at) ++closed;
    EXPECT_EQ(opened, c.opened) << c.name << ": " << text;
    EXPECT_EQ(closed, c.closed) << c.name << ": " << text;
  }
  // The box's name is drawn in its colour.
  lines(cases[3].reward);
  // Slot 1 is violet in the box lists and in BOX_COLOR_ARR alike. Name and colour must meet in the
  // same piece, since a violet piece elsewhere would prove nothing about the name.
  bool violetPiece = false;
  for (const LogPiece& p : last.pieces) violetPiece = violetPiece || (p.text == violet && p.color == BOX_COLOR_ARR[1]);
  EXPECT_TRUE(violetPiece);
  EXPECT_EQ(lines(cases[2].reward).find(blue) != std::string::npos, true);
}

TEST_F(RewardTest, BlessingLinesOnlyForAPlayerWithTheBlessing) {
  json reward = {{"box_num", {0, 0, 0}},
                 {"open_box_num", {0, 0, 0}},
                 {"box_item", {nullptr, nullptr, nullptr}},
                 {"box_item_boxBlessing", {nullptr, json::array({{{"id", 100009}, {"num", 1}}}), nullptr}}};
  EXPECT_EQ(lines(reward, false), "");
  EXPECT_EQ(lines(reward, true), t("map_desc18") + "\n" + t("prop_name_100009") + "*1\n");
  EXPECT_EQ(last.pieces[2].color, COLOR_GREEN);
  reward["box_item_boxBlessing"] = {json::array(), nullptr, nullptr};
  EXPECT_EQ(lines(reward, true), t("map_desc18") + "\n\n") << "an empty list: the header and an empty line";
  // Contents from different colours share one line, joined by a comma, and the null colour between
  // them adds no comma of its own.
  reward["box_item_boxBlessing"] = {json::array({{{"id", 100009}, {"num", 1}}}), nullptr,
                                    json::array({{{"id", 100010}, {"num", 2}}})};
  EXPECT_EQ(lines(reward, true),
            t("map_desc18") + "\n" + t("prop_name_100009") + "*1, " + t("prop_name_100010") + "*2\n");
}

TEST_F(RewardTest, ABoxContentTheGameDataLacksShowsItsKey) {
  // The fallback differs from that of listedGains, which drops a prop the game data lacks: here
  // the content stays in the report under its key.
  const json reward = {{"box_num", {1, 0, 0}},
                       {"open_box_num", {1, 0, 0}},
                       {"box_item", {json::array({{{"id", 999999}, {"num", 1}}}), nullptr, nullptr}}};
  EXPECT_NE(lines(reward).find("prop_name_999999"), std::string::npos);
}

// A content that is no record (a list, a number) names no prop: its line reads the missing name's key, and
// nothing throws out of the report being built.
TEST_F(RewardTest, ContentsThatAreNoRecordsReadAsEmpty) {
  const json reward = {{"box_num", {2, 0, 0}},
                       {"open_box_num", {2, 0, 0}},
                       {"box_item", {json::array({json::array({1, 2}), 7}), nullptr, nullptr}},
                       {"box_item_boxBlessing", {json::array({"x", json::array()}), nullptr, nullptr}},
                       {"items", json::array({json::array({100003}), 5, {{"prop_id", 100003}, {"num", 2}}})}};
  std::string text;
  ASSERT_NO_THROW(text = lines(reward, true));
  EXPECT_NE(text.find("Opened the "), std::string::npos);
  std::vector<ListedGain> gains;
  ASSERT_NO_THROW(gains = listedGains(reward, texts));
  EXPECT_EQ(gains.size(), 1u) << "only the record among the gains";
  std::vector<std::string> order;
  EXPECT_NO_THROW(applyBattleReward(json::array({1, 2}), applyToBag(&order)));
}

TEST_F(RewardTest, ListedGainsLeaveOutSilverAndWhatTheBoxesHeld) {
  const json reward = {
      {"items", json::array({{{"prop_id", 100002}, {"num", 800}},
                             {{"prop_id", 100301}, {"num", 1}},
                             {{"prop_id", 100003}, {"num", 4}},
                             {{"prop_id", 999999}, {"num", 1}}})},
      {"box_item", {nullptr, json::array({{{"id", 100301}, {"num", 1}}}), nullptr}}};
  // The pill drops out by arithmetic: 1 gained less 1 from the box is 0. The four of prop 100003
  // were in no box and keep their number.
  const std::vector<ListedGain> gains = listedGains(reward, texts);
  ASSERT_EQ(gains.size(), 1u) << "silver, the box's pill and the unknown prop are not listed";
  EXPECT_EQ(gains[0].num, 4);
  EXPECT_FALSE(gains[0].equipment);
}

TEST_F(RewardTest, PricesAndAllowancesComeFromTheTables) {
  // The row read is one above the number passed in: 0 gets the first price, while 101 asks for row
  // 102 and gets no price at all instead of 0.
  EXPECT_EQ(nextPrice(&gameData, 0, "fast_fight"), 30);
  EXPECT_EQ(nextPrice(&gameData, 1, "fast_fight"), 50);
  EXPECT_EQ(nextPrice(&gameData, 2, "boss"), 100);
  EXPECT_EQ(nextPrice(&gameData, 101, "boss"), std::nullopt) << "the table ends at row 101";
  EXPECT_EQ(vipAllowance(&gameData, 0, "fast_fight"), 3);
  EXPECT_EQ(vipAllowance(&gameData, 1, "boss"), 3);
  EXPECT_EQ(vipAllowance(&gameData, 16, "boss"), 0);
}

// Before, a gain entry that named no prop or carried no bag record was skipped and the rest of the reward
// applied: the level, the keys and the other gains came without it. Now the reward applies whole or not at all.
TEST_F(RewardTest, ARewardWithAnUnreadableGainAppliesNothing) {
  // Neither gain has an obj record. The level and the key list are readable, so if a step ran
  // before the gains were checked, order or the key count would show it.
  const json reward = {{"expinfo", {{"exp", 10}, {"level", 2}, {"levelup", 0}}},
                       {"open_box_num", json::array({1, 0, 0})},
                       {"items", json::array({{{"prop_id", 100002}, {"num", 50}}, {{"prop_id", 100301}, {"num", 1}}})}};
  std::vector<std::string> order;
  EXPECT_FALSE(applyBattleReward(reward, applyToBag(&order)));
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(amount(100009), 5) << "no key taken";
  EXPECT_EQ(info->getGold(), 0);
}

// A reward naming ever more gains or box contents lists at most kRewardLinesMost of each, and the subtraction of the
// box contents costs what the listed part costs (before, it walked every gain for every content).
TEST_F(RewardTest, AHugeRewardListsABoundedReport) {
  json items = json::array();
  json contents = json::array();
  // The contents have a num of 0, so subtracting them leaves each gain at 1. No gain disappears
  // that way, and the limit alone shortens the list.
  for (int i = 0; i < 20000; ++i) {
    items.push_back({{"prop_id", 100003}, {"num", 1}});
    contents.push_back({{"id", 100003}, {"num", 0}});
  }
  const json reward = {{"items", items},
                       {"box_num", {1, 0, 0}},
                       {"open_box_num", {1, 0, 0}},
                       {"box_item", {contents, nullptr, nullptr}}};
  EXPECT_EQ(listedGains(reward, texts).size(), kRewardLinesMost);
  lines(reward);
  size_t breaks = 0;
  for (const auto& piece : last.pieces) breaks += piece.lineBreak ? 1 : 0;
  EXPECT_LE(breaks, kRewardLinesMost + 3) << "one line per listed content and per closed colour";
}
}  // namespace
