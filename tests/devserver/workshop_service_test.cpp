// The stand-in game server's workshop: each request charges what the client computes from the account's state,
// takes material across stacks in bag order as the client does, refuses what the client refuses on the device,
// and draws refine values and gem upgrades from the account's own seeded draws.
#include "devserver/workshop_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Builds one equipment record as the account document holds it: not strengthened, no pores open,
// no gems set. `extra` carries the attributes a refine rerolls, and `holder` goes into "obj", 0
// for a bag item and 1 for the one worn under "hero_1".
json record(int64_t id, int propId, json extra, int holder = 0) {
  return {{"id", id},       {"prop_id", propId}, {"obj", holder}, {"attr", {{"damage", 20}}}, {"extra", extra},
          {"strengthen", 0}, {"slots", 0},      {"stone", nullptr}};
}

// gtest makes a new fixture for each test, so a test may edit the account without affecting the
// next. Requests go straight to workshopRequest with no socket between, and tests then compare
// both the reply and the document it changed.
class WorkshopService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an unloaded
    // index.
    ASSERT_TRUE(data.loaded()) << error;
    a = &state.create("smith", 7);
    a->document = {{"info", {{"uid", a->uid}, {"role", 1}, {"level", 30}, {"cash", 50}, {"gold", 100000}, {"stone_luck", 0}}},
                   {"bag_equip", json::array({record(1, 200100, json::object()),
                                              record(2, 200104, {{"str", 4}, {"int", 5}, {"agi", 6}})})},
                   {"bag_prop", json::array({{{"id", 10}, {"prop_id", 100003}, {"amount", 2}},
                                             {{"id", 11}, {"prop_id", 100003}, {"amount", 40}},
                                             {{"id", 12}, {"prop_id", 101101}, {"amount", 1}},
                                             {{"id", 13}, {"prop_id", 101101}, {"amount", 3}},
                                             {{"id", 14}, {"prop_id", 101201}, {"amount", 1}},
                                             {{"id", 15}, {"prop_id", 100006}, {"amount", 1}}})},
                   {"equip", {{"hero_1", json::array({record(3, 206000, {{"sta", 2}}, 1)})}}}};
    // Lies above the ids used in the document (1 to 3 and 10 to 15), so an item numbered from here
    // cannot clash with them.
    a->nextItemId = 100;
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    EXPECT_TRUE(isWorkshopInterface(iface)) << iface;
    return workshopRequest(*a, data, iface, form);
  }
  json& self() { return a->document["info"]; }
  // Takes a position in the list, not a record id: 0 is the record with id 1, and 1 is the record
  // with id 2.
  json& bagRecord(size_t i) { return a->document["bag_equip"][i]; }
  // What is left of a prop, stack by stack in bag order. A stack that was used up is expected to
  // be gone from the list rather than to stay with amount 0.
  std::vector<double> amounts(int propId) {
    std::vector<double> out;
    for (const json& s : a->document["bag_prop"])
      if (s["prop_id"] == propId) out.push_back(s["amount"].get<double>());
    return out;
  }

  DevState state;
  GameDataIndex data;
  Account* a = nullptr;
};

TEST_F(WorkshopService, AStrengthenChargesTheClientsFiguresAcrossStacksAndNamesTheRecord) {
  // Sword base 1.5, grade 2, +0 -> +1: ceil(0.8 x 1.5 x 2) = 3 essence, 6000 silver.
  bagRecord(0)["extra"] = {{"str", 1}};
  // The fixture's amounts are swapped here. With 40 on id 11 that stack alone would cover the 3
  // essence, and the charge would never cross into a second stack.
  a->document["bag_prop"][0]["amount"] = 40;  // id 10
  a->document["bag_prop"][1]["amount"] = 2;   // id 11, the stack the client spends first
  const json reply = call("equip/strengthen", {{"id", "1"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  // Compares the whole object, so a field too many fails as well as a wrong figure.
  EXPECT_EQ(reply["data"], (json{{"gold", 6000}, {"prop_id", 100003}, {"prop_num", 3}, {"idx", 1}, {"obj", 0}}));
  EXPECT_EQ(self()["gold"], 94000);
  EXPECT_EQ(amounts(100003), std::vector<double>{39}) << "2 from the newest stack, 1 from the next";
  EXPECT_EQ(bagRecord(0)["strengthen"], 1);
  // A worn item is found in its holder's list.
  EXPECT_EQ(call("equip/strengthen", {{"id", "3"}})["data"]["obj"], 1);
}

TEST_F(WorkshopService, RefusalsLeaveTheAccountAsItWas) {
  // These two edits set up refusals in the table: strengthen 15 for kTopLevel on record 1, and
  // level 19 for kPoreLevel, where the fixture's level 30 lets a pore open.
  bagRecord(0)["strengthen"] = 15;
  self()["level"] = 19;
  // Taken after the edits above, so the final comparison sees only what the requests did.
  const json before = a->document;
  struct Case {
    std::string iface;
    std::vector<std::pair<std::string, std::string>> form;
    int code;
  };
  // Record 1 has no extras to refine. Record 2 has str, int and agi, so locking two of the three
  // is refused, and so is locking sta, which it lacks. Stack 15 holds a hammer, not a gem.
  const std::vector<Case> cases = {
      {"equip/strengthen", {{"id", "1"}}, workshop_codes::kTopLevel},
      {"equip/strengthen", {{"id", "99"}}, workshop_codes::kNoSuchItem},
      {"equip/refine", {{"id", "1"}}, workshop_codes::kCannotRefine},
      {"equip/advrefine", {{"idx", "2"}, {"lockstr", "str,int"}}, workshop_codes::kBadLocks},
      {"equip/advrefine", {{"idx", "2"}, {"lockstr", "sta"}}, workshop_codes::kBadLocks},
      {"equip/slot", {{"id", "2"}}, workshop_codes::kPoreLevel},
      {"equip/stone", {{"id", "2"}, {"stone", "12"}}, workshop_codes::kNoFreePore},
      {"equip/unloadstone", {{"id", "2"}, {"stone", "0"}}, workshop_codes::kNoSuchGem},
      {"item/stoneupgrade", {{"id", "15"}}, workshop_codes::kNotAGem},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.iface, c.form)["ret"], c.code) << c.iface;
  EXPECT_EQ(a->document, before);
}

TEST_F(WorkshopService, RefinesRerollOnlyTheUnlockedExtrasAndChargeTheirCurrency) {
  const json refined = call("equip/refine", {{"id", "2"}});
  ASSERT_EQ(refined["ret"], 0);
  EXPECT_EQ(refined["msg"], "ok");
  // 4500 + 20000 = 24500 silver, which leaves 75500.
  EXPECT_EQ(self()["gold"], 100000 - (4500 + 500 * 40));
  EXPECT_EQ(refined["data"]["extra"].size(), 3u);
  // Read after the first refine, which may have changed it from 4; this is the value the lock must
  // keep.
  const double str = bagRecord(1)["extra"]["str"].get<double>();
  const json adv = call("equip/advrefine", {{"idx", "2"}, {"lockstr", "str"}});
  ASSERT_EQ(adv["ret"], 0);
  EXPECT_EQ(adv["data"]["cost_cash"], 15);
  EXPECT_EQ(self()["cash"], 35);
  EXPECT_EQ(adv["data"]["equip"]["extra"]["str"], str) << "the locked row kept its value";
}

TEST_F(WorkshopService, PoresOpenInOrderAndGemsOfOneKindOnce) {
  EXPECT_EQ(call("equip/slot", {{"id", "2"}})["ret"], 0);
  // The first pore costs 60000 silver and leaves the hammer in the bag; the second uses up the
  // only hammer, so the third is refused.
  EXPECT_EQ(self()["gold"], 100000 - 1500 * 40);
  EXPECT_EQ(call("equip/slot", {{"id", "2"}})["ret"], 0);
  EXPECT_TRUE(amounts(100006).empty()) << "the copper hammer";
  EXPECT_EQ(call("equip/slot", {{"id", "2"}})["ret"], workshop_codes::kNoHammer);
  EXPECT_EQ(call("equip/stone", {{"id", "2"}, {"stone", "13"}})["ret"], 0);
  EXPECT_EQ(amounts(101101), (std::vector<double>{1, 2})) << "taken from the stack named";
  // Stack 12 holds the same prop as stack 13, and the second pore is still free, so the refusal
  // comes from the gem's kind and not from a lack of room.
  EXPECT_EQ(call("equip/stone", {{"id", "2"}, {"stone", "12"}})["ret"], workshop_codes::kGemKindSet);
  EXPECT_EQ(call("equip/stone", {{"id", "2"}, {"stone", "14"}})["ret"], 0);
  EXPECT_EQ(bagRecord(1)["stone"], (json::array({101101, 101201})));
  // Setting a gem names a bag stack by id, but taking one out names the gem's prop id.
  const json off = call("equip/unloadstone", {{"id", "2"}, {"stone", "101101"}});
  ASSERT_EQ(off["ret"], 0);
  EXPECT_EQ(off["data"]["equip"]["stone"], json::array({101201}));
  EXPECT_EQ(off["data"]["stone"][0]["obj"]["amount"], 3) << "back onto the client's first stack of its prop, the newest";
}

TEST_F(WorkshopService, AnUpgradeEitherGivesTheNextGemOrLuckAndIsTheSameForTheSameAccount) {
  const json start = a->document;
  const json again = call("item/stoneupgrade", {{"id", "13"}});
  // The same account from the same state (document and draws) gets the same answer.
  a->document = start;
  // The first call may have moved the draws and the item counter as well as the document, so all
  // three go back before the second call.
  a->workshop.rng = 0;
  a->nextItemId = 100;
  const json first = call("item/stoneupgrade", {{"id", "13"}});
  ASSERT_EQ(first["ret"], 0);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first["data"]["gold"], 1000);
  // Which way the draw falls depends on the account's seed, so the test accepts either outcome and
  // checks that reply and account agree on it.
  if (first["data"].contains("items")) {
    EXPECT_EQ(first["data"]["items"][0]["prop_id"], 101102);
    EXPECT_EQ(amounts(101101), (std::vector<double>{1, 2}));
    EXPECT_EQ(self()["stone_luck"], 0);
  } else {
    EXPECT_GT(first["data"]["luck"].get<double>(), 0);
    EXPECT_EQ(self()["stone_luck"], first["data"]["luck"]);
  }
  EXPECT_EQ(workshopLuckLimit(4), 100);
  EXPECT_EQ(workshopLuckLimit(15), 0);
}

}  // namespace
