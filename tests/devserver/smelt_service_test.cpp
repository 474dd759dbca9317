// The stand-in game server's smelting and forges: melts only what may melt and names it, gives melt points by grade
// and level and returns strengthen essence, sells and redraws the forge's one offer (two free refreshes, then 20
// diamonds), makes special forge items for 8000 melt points and 1000 prestige, and draws from the account's own
// seeded draws.
#include "devserver/smelt_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Builds a bag record in which each field that could bar a melt is neutral (unlocked, no stone,
// master or glyph), so a test sets just the one it is about. The number of entries in extra
// decides the grade.
json record(int64_t id, int propId, json extra = json::object()) {
  return {{"id", id},          {"prop_id", propId}, {"obj", 0},         {"attr", {{"damage", 20}}},
          {"extra", extra},    {"strengthen", 0},   {"slots", 0},       {"stone", nullptr},
          {"locked", 0},       {"master", nullptr}, {"glyph", nullptr}};
}

// Gives each test a fresh account with a bag of five records, of which 1 and 2 may melt and 3, 4
// and 5 each have one reason not to. The account pointer refers into state, so state must live as
// long as the test uses it.
class SmeltService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    a = &state.create("smith", 7);
    json strengthened = record(2, 200104, {{"str", 4}, {"int", 5}});
    strengthened["strengthen"] = 3;
    json red = record(3, 200100);
    red["master"] = {{"damage", 0.05}};
    json gem = record(4, 200100);
    gem["stone"] = json::array({101101});
    json locked = record(5, 200100);
    locked["locked"] = 1;
    // The order of bag_equip matters: tests reach the red, gemmed and locked records by their
    // positions 2, 3 and 4. Cash of 25 pays for exactly one refresh at 20.
    a->document = {{"info", {{"uid", a->uid}, {"role", 1}, {"level", 40}, {"cash", 25}, {"fusion", 0}, {"prestige", 0},
                             {"bagslots", 50}}},
                   {"bag_equip", json::array({record(1, 200100), strengthened, red, gem, locked})},
                   {"bag_prop", json::array()},
                   {"equip", {{"hero_1", json::array()}}}};
    // New items are numbered from well above the ids 1 to 5 made here, so they cannot be mistaken
    // for them.
    a->nextItemId = 100;
  }
  // Sends one request to the service. An empty optional means the service does not handle the
  // interface, which fails the test here; the null JSON returned then lets the remaining checks
  // run.
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    std::optional<json> reply = smeltReply(*a, data, iface, form);
    EXPECT_TRUE(reply) << iface;
    return reply.value_or(json());
  }
  json& self() { return a->document["info"]; }
  std::vector<int64_t> bagIds() {
    std::vector<int64_t> out;
    for (const json& r : a->document["bag_equip"]) out.push_back(r["id"].get<int64_t>());
    return out;
  }

  DevState state;
  GameDataIndex data;
  Account* a = nullptr;
};

TEST_F(SmeltService, AMeltTakesWhatMayMeltAndNamesIt) {
  // Record 2 is grade 3 (two extras), strengthened 3; record 1 grade 1. The others may not melt.
  const json reply = call("equip/fusion", {{"ids", "1,2,3,4,5,999"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  // Id 999 is in no bag, and 3, 4 and 5 may not melt; they are left out without failing the
  // request, and the reply names just what was taken.
  EXPECT_EQ(reply["data"]["fusion_ids"], json::array({1, 2}));
  // The expected value is worked out from records with strengthen 0, while the real record 2
  // stands at 3. The points therefore must not depend on strengthening, which is paid back as
  // essence instead.
  const double expected = meltValueOf(record(1, 200100), data) + meltValueOf(record(2, 200104, {{"str", 4}, {"int", 5}}), data);
  EXPECT_EQ(reply["data"]["fusion"], expected);
  EXPECT_EQ(self()["fusion"], expected);
  ASSERT_TRUE(reply["data"]["items"].is_array());
  EXPECT_EQ(reply["data"]["items"][0]["prop_id"], 100003);
  // Record 1 was never strengthened, so all six come from the level 3 of record 2.
  EXPECT_EQ(reply["data"]["items"][0]["num"], 6);
  EXPECT_EQ(bagIds(), (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(SmeltService, MeltRulesAndValues) {
  struct Case {
    const char* name;
    json record;
    bool meltable;
  };
  json glyph = record(9, 200100);
  glyph["glyph"] = {{"hp", 0.03}};
  // An empty gem list must count like null: the item has no gem to lose.
  json emptyStones = record(9, 200100);
  emptyStones["stone"] = json::array();
  for (const Case& c : std::vector<Case>{{"plain", record(9, 200100), true},
                                         {"an empty gem list", emptyStones, true},
                                         {"glyph", glyph, false},
                                         {"locked", a->document["bag_equip"][4], false},
                                         {"gem", a->document["bag_equip"][3], false},
                                         {"artifact", a->document["bag_equip"][2], false}})
    EXPECT_EQ(meltableRecord(c.record), c.meltable) << c.name;
  const json* row = data.prop(200100);
  ASSERT_NE(row, nullptr);
  // The grade gives a base and the item's level is added to it: no extras give 10, three extras
  // give 160.
  EXPECT_EQ(meltValueOf(record(9, 200100), data), 10 + num(*row, "level"));
  EXPECT_EQ(meltValueOf(record(9, 200100, {{"str", 1}, {"int", 1}, {"agi", 1}}), data), 160 + num(*row, "level"));
}

TEST_F(SmeltService, AMeltOfNothingMeltableIsRefusedAndChangesNothing) {
  // The whole document is compared afterwards, so a refused melt may not leave even a partial
  // change in the bag, the points or the props.
  const json before = a->document;
  EXPECT_EQ(call("equip/fusion", {{"ids", "3,4,5"}})["ret"], smelt_codes::kNothingMelted);
  EXPECT_EQ(call("equip/fusion", {{"ids", ""}})["ret"], smelt_codes::kNothingMelted);
  EXPECT_EQ(a->document, before);
}

TEST_F(SmeltService, TheForgeSellsItsOfferForMeltPointsAndDrawsTheNext) {
  const json info = call("shop/info", {{"id", "1"}});
  ASSERT_EQ(info["ret"], 0);
  EXPECT_EQ(info["data"]["info"]["id"], 1);
  EXPECT_EQ(info["data"]["refresh_num"], kSmeltFreeRefreshes);
  const json offer = info["data"]["info"]["list"][0];
  const double cost = offer["cost"].get<double>();
  EXPECT_GT(cost, 0);
  // One point short of the price. The refusal must leave the offer standing, as the same id is
  // bought further down.
  self()["fusion"] = cost - 1;
  EXPECT_EQ(call("shop/buy", {{"id", "1"}, {"itemid", offer["id"].dump()}})["ret"], smelt_codes::kNoFusion);
  self()["fusion"] = cost;
  // There are enough points now, so only the unknown item id can be the cause. The points must
  // stay untouched, or the purchase after it would fail.
  EXPECT_EQ(call("shop/buy", {{"id", "1"}, {"itemid", "12345"}})["ret"], smelt_codes::kForgeOfferGone);
  const json bought = call("shop/buy", {{"id", "1"}, {"itemid", offer["id"].dump()}});
  ASSERT_EQ(bought["ret"], 0) << bought.dump();
  EXPECT_EQ(self()["fusion"], 0);
  const json item = bought["data"]["item"][0]["obj"];
  EXPECT_EQ(item["prop_id"], offer["prop_id"]);
  // The price belongs to the offer and must not be carried into the bag record.
  EXPECT_FALSE(item.contains("cost"));
  EXPECT_EQ(bagIds().back(), item["id"].get<int64_t>());
  EXPECT_NE(bought["data"]["newinfo"]["list"][0]["id"], offer["id"]);
  // Asking again shows the offer the purchase announced; reading the forge does not draw a new
  // one.
  EXPECT_EQ(call("shop/info", {{"id", "1"}})["data"]["info"]["list"][0], bought["data"]["newinfo"]["list"][0]);
}

TEST_F(SmeltService, TwoFreeRefreshesThenTwentyDiamondsEach) {
  call("shop/info", {{"id", "1"}});
  // The reply counts the free refreshes still left, 1 and then 0, and the cash stays at 25 for
  // both.
  for (int left : {1, 0}) {
    const json r = call("shop/refresh", {{"id", "1"}});
    ASSERT_EQ(r["ret"], 0);
    EXPECT_EQ(r["data"]["refresh_num"], left);
    EXPECT_EQ(self()["cash"], 25);
  }
  EXPECT_EQ(call("shop/refresh", {{"id", "1"}})["ret"], 0);
  EXPECT_EQ(self()["cash"], 25 - kSmeltRefreshCash);
  // The third refresh took 20 of the 25, so the 5 left cannot pay for a fourth, and the refusal
  // takes nothing.
  EXPECT_EQ(call("shop/refresh", {{"id", "1"}})["ret"], smelt_codes::kNoCash);
  EXPECT_EQ(self()["cash"], 5);
}

TEST_F(SmeltService, OtherShopsAreNotTheForges) {
  // The form is sent directly because call() would fail on an unanswered request. For another
  // shop's id or a foreign interface the service must return no value rather than an error reply.
  SignedForm form;
  form.items.push_back({"id", "2"});
  EXPECT_FALSE(smeltReply(*a, data, "shop/info", form));
  EXPECT_FALSE(smeltReply(*a, data, "equip/strengthen", form));
}

TEST_F(SmeltService, TheSpecialForgeMakesAnOfferedRedItemForItsCosts) {
  const json offers = call("equip/makeinfo")["data"];
  ASSERT_EQ(offers.size(), static_cast<size_t>(kSpecialForgeOffers));
  // The first offer carries two glyphs and the second one; the second is the one made below.
  EXPECT_EQ(offers[0]["glyph"].size(), 2u);
  EXPECT_EQ(offers[1]["glyph"].size(), 1u);
  EXPECT_EQ(call("equip/makeinfo")["data"], offers) << "the list stays";
  const json& o = offers[1];
  // Form values are text, so the JSON numbers of the offer are dumped into strings.
  const std::vector<std::pair<std::string, std::string>> form = {{"id", o["id"].dump()}, {"prop_id", o["prop_id"].dump()}};
  struct Case {
    double fusion, prestige;
    int ret;
  };
  // Each row falls short in one currency only, by a single point, so the code returned shows which
  // check refused it.
  for (const Case& c : std::vector<Case>{{7999, 5000, smelt_codes::kNoFusion}, {8000, 999, smelt_codes::kNoPrestige}}) {
    self()["fusion"] = c.fusion;
    self()["prestige"] = c.prestige;
    EXPECT_EQ(call("equip/make", form)["ret"], c.ret);
  }
  // Prestige still stands at 999 from the last row, so kNoSuchOffer also shows that the offer is
  // matched before the costs are looked at. A right id with a wrong prop_id is no match.
  EXPECT_EQ(call("equip/make", {{"id", o["id"].dump()}, {"prop_id", "1"}})["ret"], smelt_codes::kNoSuchOffer);
  self()["fusion"] = 8000;
  self()["prestige"] = 1000;
  const json made = call("equip/make", form);
  ASSERT_EQ(made["ret"], 0) << made.dump();
  EXPECT_EQ(self()["fusion"], 0);
  EXPECT_EQ(self()["prestige"], 0);
  const json item = made["data"][0]["obj"];
  EXPECT_FALSE(meltableRecord(item)) << "a red item";
  EXPECT_EQ(bagIds().back(), item["id"].get<int64_t>());
}

TEST_F(SmeltService, TheSameAccountDrawsTheSameOffers) {
  const json first = call("shop/info", {{"id", "1"}})["data"]["info"]["list"][0];
  DevState other;
  Account& b = other.create("smith", 7);
  b.document = a->document;
  // The second account starts with an empty smelt record and has to draw for itself. The
  // comparison covers the whole offer, its id included, so nothing in a draw may depend on the
  // clock or on a shared generator.
  b.smelt = SmeltRecord{};
  SignedForm form;
  form.items.push_back({"id", "1"});
  EXPECT_EQ((*smeltReply(b, data, "shop/info", form))["data"]["info"]["list"][0], first);
}

}  // namespace
