// A reply's spends, used props and gains: checked first, then applied together or not at all.
#include "core/player/reply_changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "engine/scene/log.h"
#include "player_fixture.h"

using nlohmann::json;
using namespace player_fixture;

namespace {

json stack(int id, int propId, double amount) { return {{"id", id}, {"prop_id", propId}, {"amount", amount}}; }

// A purchase as shops, the workshop and the events answer it: 30 premium currency and one of the two drills spent,
// silver and a new gem stack gained, the day's count beside them.
json goodPayload() {
  return {{"use", {{{"use_type", "cash"}, {"use_num", 30}}}},
          {"used", {{{"prop_id", 5001}, {"num", 3}}}},
          {"award",
           {{{"prop_id", PROP_ID_GOLD}, {"num", 250}}, {{"prop_id", 3001}, {"num", 1}, {"obj", stack(77, 3001, 1)}}}},
          {"count", 4}};
}

class ReplyChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadGameData(data);
    loadTexts(lan);
    json reply = userInfoReply();
    // Two stacks of the drill (2 + 2): the used props span them.
    reply["data"]["bag_prop"] = {stack(1, 5001, 2), stack(2, 5001, 2)};
    info.setUserInfo(reply);
    entry.dailySpendAdded = [this](double amount) { reported += amount; };
    setRequestEntry(&entry);
    engine::setLogSink([this](const std::string& l) { logLines.push_back(l); });
  }
  void TearDown() override {
    setRequestEntry(nullptr);
    engine::setLogSink({});
  }

  // The changes a purchase handler reads from this payload.
  ReplyChanges read(const json& envelope) {
    ReplyChanges changes(Reply(envelope), "shop/buy");
    changes.spends("use").usedProps("used").gains("award").require("count", ReplyField::Integer);
    return changes;
  }

  json& self() { return *info.userSelfInfo(); }
  json& props() { return (*info.data())["bag_prop"]; }

  GameData data;
  MultiLanTables lan;
  UserInfo info{data, lan};
  RequestEntry entry;
  double reported = 0;
  std::vector<std::string> logLines;
};

TEST_F(ReplyChangesTest, ASoundReplyAppliesItsSpendsUsedPropsAndGainsInOneStep) {
  const json envelope = {{"ret", 0}, {"data", goodPayload()}};
  ReplyChanges changes = read(envelope);
  ASSERT_TRUE(changes.ok()) << changes.fault();
  EXPECT_EQ(self()["cash"], 100) << "reading changes nothing";
  ASSERT_TRUE(changes.apply(info));
  EXPECT_EQ(self()["cash"], 70);
  EXPECT_EQ(reported, 30) << "a premium-currency spend reaches the daily-spend total";
  EXPECT_EQ(self()["gold"], 1250);
  // 3 drills from 2 + 2: the first stack leaves, the second keeps 1; the gem stack joins.
  ASSERT_EQ(props().size(), 2u);
  EXPECT_EQ(props()[0]["id"], 2);
  EXPECT_EQ(props()[0]["amount"], 1);
  EXPECT_EQ(props()[1]["id"], 77);
  EXPECT_FALSE(changes.gainsEquipment());
}

// Each case spoils one field of the sound reply; the document must stay exactly as it was, and the log line names
// the field.
TEST_F(ReplyChangesTest, OneBadFieldLeavesTheWholeDocumentAsItWas) {
  struct Case {
    const char* name;
    std::function<void(json&)> spoil;
    const char* fault;
  };
  const Case cases[] = {
      {"spend list missing", [](json& p) { p.erase("use"); }, "use is missing"},
      {"spend list null", [](json& p) { p["use"] = nullptr; }, "use is missing"},
      {"spend list a number", [](json& p) { p["use"] = 30; }, "use is not a list"},
      {"spend amount a text", [](json& p) { p["use"][0]["use_num"] = "30"; }, "use[0]: use_num is not a number"},
      {"spend field absent", [](json& p) { p["use"][0].erase("use_type"); }, "use[0]: use_type is not a text"},
      {"used prop without count", [](json& p) { p["used"][0].erase("num"); }, "used[0]: num is not a number"},
      // Taking away a negative count would add to the stack: the bag would grow by what the server says it used.
      {"used prop with a negative count", [](json& p) { p["used"][0]["num"] = -3; }, "used[0]: num is negative"},
      {"gain list a map",
       [](json& p) {
         p["award"] = {{"a", 1}};
       },
       "award is not a list"},
      {"currency gain without amount", [](json& p) { p["award"][0].erase("num"); }, "award[0]: num is not a number"},
      {"prop gain without record", [](json& p) { p["award"][1]["obj"] = "x"; }, "award[1]: obj is not a record"},
      {"gain without prop id", [](json& p) { p["award"][1].erase("prop_id"); }, "award[1]: prop_id is not a number"},
      {"count absent", [](json& p) { p.erase("count"); }, "count is missing"},
      {"count a fraction", [](json& p) { p["count"] = 4.5; }, "count is not a whole number"},
      {"count a text", [](json& p) { p["count"] = "4"; }, "count is not a whole number"},
  };
  const json before = info.getUserInfo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json payload = goodPayload();
    c.spoil(payload);
    const json envelope = {{"ret", 0}, {"data", payload}};
    logLines.clear();
    ReplyChanges changes = read(envelope);
    EXPECT_FALSE(changes.ok());
    EXPECT_EQ(changes.fault(), c.fault);
    EXPECT_FALSE(changes.apply(info));
    EXPECT_EQ(info.getUserInfo(), before);
    EXPECT_EQ(reported, 0);
    ASSERT_EQ(logLines.size(), 1u) << "logged once";
    EXPECT_EQ(logLines[0], std::string("reply of shop/buy not applied: ") + c.fault);
  }
}

// An empty list may come as [] or {}; an optional list that is absent or null is nothing at all.
TEST_F(ReplyChangesTest, EmptyListsInEitherEncodingAndAbsentOptionalListsChangeNothing) {
  for (const json& empty : {json::array(), json::object()}) {
    const json envelope = {{"ret", 0}, {"data", {{"use", empty}, {"award", empty}, {"inspires", empty}}}};
    ReplyChanges changes{Reply(envelope)};
    changes.spends("use").gains("award").usedProps("used", ReplyNeed::Optional).require("inspires", ReplyField::Object);
    EXPECT_TRUE(changes.ok()) << changes.fault();
    const json before = info.getUserInfo();
    EXPECT_TRUE(changes.apply(info));
    EXPECT_EQ(info.getUserInfo(), before);
  }
  const json bare = {{"ret", 0}, {"data", {{"gains", nullptr}}}};
  ReplyChanges optional{Reply(bare)};
  optional.spends("use", ReplyNeed::Optional).gains("gains", ReplyNeed::Optional).spendEntry(ReplyNeed::Optional);
  EXPECT_TRUE(optional.ok()) << optional.fault();
}

// The prices the client checked before it sent, a spend named by the payload itself and a spend whose amount the
// reply names, from one stack first: all in the same step as the reply's own lists.
TEST_F(ReplyChangesTest, KnownPricesAndSingleSpendsGoInTheSameStep) {
  const json envelope = {{"ret", 0}, {"data", {{"use_type", "gold"}, {"use_num", 100}, {"cost_cash", 5}}}};
  ReplyChanges changes{Reply(envelope)};
  changes.spendEntry().spendOf("cash", "cost_cash").spend("gold", 50).useProp(5001, 1, 2.0);
  ASSERT_TRUE(changes.ok()) << changes.fault();
  ASSERT_TRUE(changes.apply(info, {.reportCash = false}));
  EXPECT_EQ(self()["gold"], 850);
  EXPECT_EQ(self()["cash"], 95);
  EXPECT_EQ(reported, 0) << "the handler said this spend does not count";
  EXPECT_EQ(props()[0]["amount"], 2) << "the named stack pays first";
  EXPECT_EQ(props()[1]["amount"], 1);

  const json noAmount = {{"ret", 0}, {"data", {{"use_type", "gold"}}}};
  ReplyChanges bad{Reply(noAmount)};
  bad.spendEntry().spend("gold", 50);
  EXPECT_EQ(bad.fault(), "the spend: use_num is not a number");
  EXPECT_FALSE(bad.apply(info));
  EXPECT_EQ(self()["gold"], 850) << "the known price waits for a sound reply too";
}

TEST_F(ReplyChangesTest, TellsWhetherTheGainsHoldEquipment) {
  const json envelope = {
      {"ret", 0}, {"data", {{"award", {{{"prop_id", 2001}, {"num", 1}, {"obj", equip(5, 2001, {{"hp", 10}})}}}}}}};
  ReplyChanges changes{Reply(envelope)};
  changes.gains("award");
  EXPECT_TRUE(changes.gainsEquipment());
  ASSERT_TRUE(changes.apply(info));
  EXPECT_EQ((*info.data())["bag_equip"].size(), 1u);
}

}  // namespace
