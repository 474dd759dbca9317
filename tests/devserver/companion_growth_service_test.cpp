// The stand-in game server's companion growth: what each request changes in the account, the day's quotas and
// VIP limits, and that every refusal leaves the account as it was.
#include "devserver/companion_growth_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Calls the growth requests directly on an account, without HTTP or signatures. Each test starts
// from the same document, and its expected prices, quotas and star rows come from the game data
// loaded from the resources, so a change in those tables can move the numbers here.
class GrowthService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    // The account belongs to state; a only points to it and is valid as long as state keeps it.
    a = &state.create("player", 7);
    // Two skills are given although level 30 opens three slots, so slot 3 starts empty; the
    // refusal for locking it and the refresh that fills it both rely on this.
    auto hero = [](int id, int stars) {
      return json{{"id", id}, {"status", 0}, {"star_level", stars}, {"star_exp", 0}, {"skill", {101, 102}},
                  {"attr", {{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}}, {"aura", {0, 0, 0}}};
    };
    // Tests address these rows by position: bag row 0 holds 6 of prop 100300 and row 1 holds 30 of
    // 100301. Companion 12 is the one with stars, 3 of them, which is enough for its first aura
    // but not its second. VIP 0 sets the lowest limits.
    a->document = {{"info", {{"uid", a->uid}, {"role", 1}, {"level", 30}, {"vip", 0}, {"gold", 300000}, {"cash", 100},
                             {"skill_refresh", 0}, {"hero_star", {{"hero_11", 0}, {"hero_12", 0}, {"hero_13", 0}}}}},
                   {"bag_prop", json::array({{{"id", 5}, {"prop_id", 100300}, {"amount", 6}},
                                             {{"id", 6}, {"prop_id", 100301}, {"amount", 30}}})},
                   {"hero", json::array({hero(11, 0), hero(12, 3), hero(13, 0)})}};
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    return companionGrowthRequest(*a, data, iface, form);
  }
  json& self() { return a->document["info"]; }
  // Takes the position in the array, not the companion's id: hero(0) is companion 11.
  json& hero(size_t i) { return a->document["hero"][i]; }

  DevState state;
  GameDataIndex data;
  Account* a = nullptr;
};

TEST_F(GrowthService, EveryRefusalLeavesTheAccountAsItWas) {
  struct Case {
    const char* iface;
    std::vector<std::pair<std::string, std::string>> form;
    int ret;
    int level = 30;
  };
  // Each row should fail for one reason alone. The four numbers in num count pills by kind, the
  // last being prop 100301: 21 of those break the quota although the bag holds 30, while the first
  // kind is not in the bag at all. A list of three numbers is malformed. Locking 1 and 2 is
  // refused at level 15 because no open slot remains to refresh.
  const std::vector<Case> cases = {
      {"hire/ctrain", {{"hero", "11"}, {"type", "2"}}, growth_codes::kVipKind},  // VIP 0 trains kind 1 only
      {"hire/ctrain", {{"hero", "99"}, {"type", "1"}}, growth_codes::kNoCompanion},
      {"hire/csave", {{"hero", "11"}}, growth_codes::kNoProposal},
      {"hire/srefresh", {{"hero", "11"}, {"lock", "1,2"}}, growth_codes::kAllLocked, 15},  // both open slots locked
      {"hire/srefresh", {{"hero", "11"}, {"lock", "3"}}, growth_codes::kAllLocked},        // no skill in slot 3
      {"hire/star", {{"hero", "11"}, {"num", "0,0,0,1"}}, growth_codes::kLevel, 19},
      {"hire/star", {{"hero", "11"}, {"num", "0,0,0,21"}}, growth_codes::kQuota},          // 20 a day at VIP 0
      {"hire/star", {{"hero", "11"}, {"num", "1,0,0,0"}}, growth_codes::kNotEnough},
      {"hire/star", {{"hero", "11"}, {"num", "0,0,0"}}, codes::kBadParameter},
      {"hire/propup", {{"id", "100304"}}, growth_codes::kTopStep},
      {"hire/propup", {{"id", "100302"}}, growth_codes::kNotEnough},
      {"hire/auraActive", {{"hid", "11"}, {"auraIndex", "0"}}, growth_codes::kStarTooLow},
      {"hire/auraActive", {{"hid", "12"}, {"auraIndex", "1"}}, growth_codes::kStarTooLow},
  };
  for (const Case& c : cases) {
    // The level is set before the copy is taken, so the comparison sees only what the request
    // changed. As no row may alter the account, all rows can share one document.
    self()["level"] = c.level;
    const json before = a->document;
    EXPECT_EQ(call(c.iface, c.form)["ret"], c.ret) << c.iface;
    EXPECT_EQ(a->document, before) << c.iface;
  }
  // Below the opening level the answer is the code for a missing companion, not the level code
  // that the star request gives.
  self()["level"] = 14;
  EXPECT_EQ(call("hire/srefresh", {{"hero", "11"}, {"lock", ""}})["ret"], growth_codes::kNoCompanion) << "opens at 15";
}

TEST_F(GrowthService, ATrainingIsKeptUntilItsSaveWithinTheCaps) {
  const json reply = call("hire/ctrain", {{"hero", "11"}, {"type", "1"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["data"]["use_type"], "gold");
  // The price is the player's level times 500, so 15000 at level 30.
  EXPECT_EQ(reply["data"]["use_num"], 30 * 500);
  EXPECT_EQ(self()["gold"], 300000 - 15000);
  for (const auto& [key, value] : reply["data"]["attr"].items()) {
    // The gains are not fixed, so only their range is checked: from 0 up to 30 times the level,
    // which is 900 here.
    EXPECT_GE(value.get<double>(), 0) << key;
    EXPECT_LE(value.get<double>(), 30 * 30) << key;
  }
  // Training only proposes values; the companion keeps its zeros until hire/csave copies the
  // proposal over. That save also uses the proposal up, so a second one finds none.
  EXPECT_EQ(hero(0)["attr"]["str"], 0);
  const json saved = call("hire/csave", {{"hero", "11"}});
  ASSERT_EQ(saved["ret"], 0);
  EXPECT_EQ(hero(0)["attr"], reply["data"]["attr"]);
  EXPECT_EQ(call("hire/csave", {{"hero", "11"}})["ret"], growth_codes::kNoProposal) << "saved once";
}

TEST_F(GrowthService, RefreshesKeepTheLockedSlotAndCountTheDay) {
  const json reply = call("hire/srefresh", {{"hero", "11"}, {"lock", "1"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["data"]["cash"], 10) << "the day's first price, twice for one lock";
  // Locks count from 1 and the array from 0, so lock "1" protects skill[0].
  EXPECT_EQ(hero(0)["skill"][0], 101);
  EXPECT_EQ(hero(0)["skill"].size(), 3u) << "three open slots at level 30";
  EXPECT_EQ(self()["skill_refresh"], 1);
  // The base price is 5, doubled to 10 by the lock, which leaves 90 of 100.
  EXPECT_EQ(self()["cash"], 90);
  // The consume table has a row for each refresh of a day, so a counter equal to its size lies
  // just past the last priced one.
  const size_t rows = data.table("consume").size();
  self()["skill_refresh"] = static_cast<int>(rows);
  EXPECT_EQ(call("hire/srefresh", {{"hero", "11"}, {"lock", ""}})["ret"], growth_codes::kDailyLimit);
}

TEST_F(GrowthService, StarsRiseThroughTheRowsWithinTheDaysPills) {
  // Warrior rows need 10, 30, 60: five minor pills (50) carry star 0 through 1 to 2 with 10 left.
  const json reply = call("hire/star", {{"hero", "11"}, {"num", "0,0,0,5"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["data"]["star_level"], 2);
  EXPECT_EQ(reply["data"]["star_exp"], 10);
  EXPECT_EQ(reply["data"]["pill_use"], 5);
  EXPECT_EQ(reply["data"]["use_items"], json::array({{{"prop_id", 100301}, {"num", 5}}}));
  EXPECT_EQ(a->document["bag_prop"][1]["amount"], 25);
  // 5 and 15 make 20. The bag still holds 10 pills after this, so the next refusal comes from the
  // quota and not from a lack of pills.
  EXPECT_EQ(call("hire/star", {{"hero", "11"}, {"num", "0,0,0,15"}})["ret"], 0) << "exactly the day's 20";
  EXPECT_EQ(call("hire/star", {{"hero", "11"}, {"num", "0,0,0,1"}})["ret"], growth_codes::kQuota);
  EXPECT_EQ(call("hire/star", {{"hero", "12"}, {"num", "0,0,0,1"}})["ret"], 0) << "the quota is per companion";
}

TEST_F(GrowthService, AMergeGivesTheNextPillAndAnAuraOpensOnce) {
  const json merged = call("hire/propup", {{"id", "100300"}});
  ASSERT_EQ(merged["ret"], 0);
  EXPECT_EQ(merged["data"]["items"][0]["prop_id"], 100301);
  EXPECT_EQ(merged["data"]["items"][0]["obj"]["amount"], 31);
  EXPECT_EQ(merged["data"]["use_type"], "gold");
  // Five pills went into the merge, 6 down to 1, and 50000 gold with them. The 250000 left still
  // covers the aura below.
  EXPECT_EQ(a->document["bag_prop"][0]["amount"], 1);
  EXPECT_EQ(self()["gold"], 250000);
  const json aura = call("hire/auraActive", {{"hid", "12"}, {"auraIndex", "0"}});
  ASSERT_EQ(aura["ret"], 0);
  EXPECT_EQ(aura["data"]["cost_gold"], 200000);
  EXPECT_EQ(hero(1)["aura"], json({1, 0, 0}));
  // Only 50000 gold should remain, less than the price, yet the answer is that the aura is open:
  // that check comes before the one for gold.
  EXPECT_EQ(call("hire/auraActive", {{"hid", "12"}, {"auraIndex", "0"}})["ret"], growth_codes::kAuraActive);
}

}  // namespace
