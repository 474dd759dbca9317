// The stand-in game server's wings and hero tokens: the attempt's charge and outcome, the day's quota of accepts,
// the task's kills over server time and its reward, the sale from the stack that was named, the merge over
// several stacks, the refusals, and the state kept over a save.
#include "devserver/wings_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// A fixed server time, so the day and kill rules do not depend on when the tests run.
constexpr double kNow = 1.9e9;

// Gives each test an account at wing level 0 with two stacks each of 100700 (4 and 4) and of the
// token 100701 (3 and 2). The stacks are split so that charges and merges have to reach across
// them.
class WingsService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    me = &state.create("me", 7);
    me->document = {{"info", {{"uid", me->uid}, {"name", "Me"}, {"role", 1}, {"level", 50}, {"cash", 500}, {"gold", 100000}}},
                    {"wing", {{"lv", 0}, {"luck", 0}, {"day_limit", 0}}},
                    {"bag_prop", json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", 4}},
                                              {{"id", 2}, {"prop_id", 100700}, {"amount", 4}},
                                              {{"id", 3}, {"prop_id", 100701}, {"amount", 3}},
                                              {{"id", 4}, {"prop_id", 100701}, {"amount", 2}}})}};
    me->nextItemId = 100;
  }
  // The time is passed in with each request, so a test moves hours or days ahead without waiting.
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}, double at = kNow) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    auto reply = wingsReply(state, *me, data, iface, form, at);
    EXPECT_TRUE(reply.has_value()) << iface;
    return reply.value_or(json());
  }
  // Sums over all stacks, so a check does not depend on which stack a charge was taken from.
  double held(int propId) {
    double sum = 0;
    for (const json& s : me->document["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  json& wing() { return me->document["wing"]; }

  DevState state;
  GameDataIndex data;
  Account* me = nullptr;
};

TEST_F(WingsService, AnAttemptChargesItsRowFromEveryStackAndMovesLevelOrLuck) {
  const json r = call("wing/upgrade");
  ASSERT_EQ(r["ret"], 0) << r.dump();
  EXPECT_EQ(r["data"]["wing"], 5);
  EXPECT_EQ(r["data"]["ctype"], 1);
  // The attempt costs five and no stack holds more than four, so both were needed: 8 - 5 = 3.
  EXPECT_EQ(held(100700), 3);
  // The outcome is left to the draw. Either result is accepted, but level, luck and reply have to
  // agree with it: a success gives level 1, a failure keeps 0 and adds luck.
  const bool up = r["data"]["isSuccess"] == 1;
  EXPECT_EQ(wing()["lv"], up ? 1 : 0);
  EXPECT_EQ(r["data"]["lv"], wing()["lv"]);
  EXPECT_EQ(r["data"]["luck"], wing()["luck"]);
  if (!up) {
    EXPECT_GE(wing()["luck"].get<double>(), 5);
  }
  // Full luck always succeeds and clears it.
  wing() = {{"lv", 0}, {"luck", 100}, {"day_limit", 0}};
  // The three left over cannot pay for another attempt at five, so a new stack is added.
  me->document["bag_prop"].push_back({{"id", 8}, {"prop_id", 100700}, {"amount", 5}});
  const json sure = call("wing/upgrade");
  EXPECT_EQ(sure["data"]["isSuccess"], 1);
  EXPECT_EQ(wing()["luck"], 0);
}

TEST_F(WingsService, AttemptsWithoutTheMeansOrAtTheTopAreRefused) {
  me->document["bag_prop"] = json::array();
  EXPECT_EQ(call("wing/upgrade")["ret"], wingcodes::kNotEnough);
  wing()["lv"] = 50;
  // The bag is still empty here, so kTopLevel shows that the level is checked before the means.
  EXPECT_EQ(call("wing/upgrade")["ret"], wingcodes::kTopLevel);
  // Gold was plentiful in both attempts, and neither refusal may take a part of it.
  EXPECT_EQ(me->document["info"]["gold"], 100000);
}

TEST_F(WingsService, FiveAcceptsADayEachATaskThatCountsItsKillsOverTime) {
  // Five accepts use up both stacks, 3 + 2.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call("wing/tokenuse", {{"propId", "100701"}})["ret"], 0) << i;
  EXPECT_EQ(held(100701), 0);
  // With one more token in the bag, the next refusal can only come from the quota.
  me->document["bag_prop"].push_back({{"id", 9}, {"prop_id", 100701}, {"amount", 1}});
  EXPECT_EQ(call("wing/tokenuse", {{"propId", "100701"}})["ret"], wingcodes::kDailyLimit);
  EXPECT_EQ(wing()["day_limit"], 5);
  // The quota is used up already, so this code shows that the kind of item is checked first.
  EXPECT_EQ(call("wing/tokenuse", {{"propId", "100700"}})["ret"], wingcodes::kNotAToken);
  const json info = call("wing/info", {}, kNow + 50);
  ASSERT_EQ(info["data"]["token_infos"].size(), 5u);
  // The kills follow from the time since the accept: 50 seconds give 50 of 200, which is why the
  // reward is refused at this moment and paid at 300.
  EXPECT_EQ(info["data"]["token_infos"][0]["num"], 50);
  EXPECT_EQ(info["data"]["token_infos"][0]["total"], 200);
  EXPECT_EQ(call("wing/tokenreward", {{"propId", "100701"}}, kNow + 50)["ret"], wingcodes::kNotFinished);
  const json paid = call("wing/tokenreward", {{"propId", "100701"}}, kNow + 300);
  ASSERT_EQ(paid["ret"], 0);
  EXPECT_EQ(paid["data"]["items"][0]["num"], 5);
  // Into the stack the client's bag holds first: the one of the higher instance id.
  EXPECT_EQ(paid["data"]["items"][0]["obj"]["id"], 2);
  // The rewarded task is removed, leaving four of five.
  EXPECT_EQ(paid["data"]["wingInfo"].size(), 4u);
  // The next server day opens the quota again.
  EXPECT_EQ(call("wing/tokenuse", {{"propId", "100701"}}, kNow + 86400)["ret"], 0);
  // The token left over from the refused accept was used for this one. The count starts over at 1
  // instead of rising to 6.
  EXPECT_EQ(wing()["day_limit"], 1);
}

TEST_F(WingsService, ASaleLowersTheStackWhoseIdWasSent) {
  // The id sent is that of the stack, not the prop_id. Both token stacks hold the same item, so
  // only stack 4 may go from 2 to 1 while stack 3 keeps its three.
  const json r = call("wing/tokensell", {{"pid", "4"}});
  ASSERT_EQ(r["ret"], 0);
  EXPECT_EQ(r["data"]["got_gold"], 500);
  EXPECT_EQ(me->document["bag_prop"][2]["amount"], 3);
  EXPECT_EQ(me->document["bag_prop"][3]["amount"], 1);
  EXPECT_EQ(call("wing/tokensell", {{"pid", "1"}})["ret"], wingcodes::kNotAToken);
}

TEST_F(WingsService, AMergeTakesFourOverTheStacksAndTheGradesDiamonds) {
  // No single stack holds the four tokens a merge takes, so it has to draw on both: 5 - 4 leaves
  // 1, and the cash goes from 500 to 480.
  const json r = call("wing/tokenmerge", {{"propId", "100701"}});
  ASSERT_EQ(r["ret"], 0) << r.dump();
  EXPECT_EQ(r["data"]["remine"], 1);
  EXPECT_EQ(r["data"]["cost_cash"], 20);
  EXPECT_EQ(r["data"]["newToken"][0]["prop_id"], 100702);
  EXPECT_EQ(held(100701), 1);
  EXPECT_EQ(held(100702), 1);
  EXPECT_EQ(me->document["info"]["cash"], 480);
  EXPECT_EQ(call("wing/tokenmerge", {{"propId", "100701"}})["ret"], wingcodes::kNotEnough);
  // No 100705 is held, so this code shows that the grade is checked before the amount.
  EXPECT_EQ(call("wing/tokenmerge", {{"propId", "100705"}})["ret"], wingcodes::kTopGrade);
}

TEST_F(WingsService, TheTasksAndTheirDayAreSavedWithTheAccount) {
  // One accept first, so that there is a task and a token day to lose on the way through the save.
  call("wing/tokenuse", {{"propId", "100701"}});
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(state.toJson(), &error)) << error;
  const Account* back = loaded.byUid(me->uid);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->wings.tasks, me->wings.tasks);
  EXPECT_EQ(back->wings.tokenDay, me->wings.tokenDay);
}

}  // namespace
