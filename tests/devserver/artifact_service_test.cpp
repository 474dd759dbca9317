// The stand-in game server's feeding and transfer: a feed raises the shared kinds by what the fed items have
// taken in plus 1 (level N needing 2N - 1), the fed items give those kinds away and stay in the bag; a transfer
// moves the kinds the target lacks; both charge the client's figures, and every refusal leaves the account.
#include "devserver/artifact_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

constexpr int kSword1 = 200100, kSword10 = 200101, kSword40 = 200104, kSword50 = 200105, kArmour1 = 201100;

json item(int64_t id, int propId, int holder = 0) {
  return {{"id", id},      {"prop_id", propId}, {"obj", holder}, {"attr", {{"damage", 20}}}, {"extra", nullptr},
          {"stone", nullptr}, {"locked", 0}};
}
json withMaster(json e, int level, double exp = 0) {
  e["master"] = {{"damage", 0.05}};
  e["master_level"] = level;
  e["master_exp"] = exp;
  return e;
}
json withGlyph(json e, int level, double exp = 0) {
  e["glyph"] = {{"hp", 0.02}};
  e["glyph_level"] = level;
  e["glyph_exp"] = exp;
  return e;
}

TEST(RaiseBonus, LevelNNeedsTwoNMinusOneToRise) {
  struct Case {
    BonusLevel before;
    double add;
    BonusLevel after;
  };
  const Case cases[] = {
      {{1, 0}, 0, {1, 0}}, {{1, 0}, 1, {2, 0}}, {{2, 0}, 2, {2, 2}}, {{2, 0}, 3, {3, 0}},
      {{1, 0}, 9, {4, 0}},  // 1 + 3 + 5
      {{3, 2}, 3, {4, 0}},  {{1, 0}, 7, {3, 3}}, {{4, 6}, 1, {5, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raiseBonus(c.before, c.add), c.after)
        << "level " << c.before.level << " exp " << c.before.exp << " + " << c.add;
  }
}

class ArtifactService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    a = &state.create("feeder", 9);
    json main = withMaster(item(1, kSword1), 1);
    main.erase("glyph");  // the other field absent altogether
    json gemmed = withMaster(item(5, kSword1), 1);
    gemmed["stone"] = json::array({101101});
    json locked = withMaster(item(6, kSword1), 1);
    locked["locked"] = 1;
    a->document = {{"info", {{"uid", a->uid}, {"level", 30}, {"gold", 100000}}},
                   {"bag_equip", json::array({main, withMaster(item(2, kSword1), 3, 2), withGlyph(item(3, kSword1), 2),
                                              withGlyph(withMaster(item(4, kSword1), 1), 1), gemmed, locked,
                                              item(7, kSword50), withGlyph(withMaster(item(8, kSword40), 3), 2),
                                              item(9, kArmour1), item(10, kSword1)})},
                   {"equip", {{"hero_1", json::array({withMaster(item(20, kSword10, 1), 2)})}}}};
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    EXPECT_TRUE(isArtifactInterface(iface)) << iface;
    return artifactRequest(*a, data, iface, form);
  }
  json& bag(int64_t id) { return *findEquipRecord(a->document, id); }
  double gold() { return a->document["info"]["gold"].get<double>(); }

  DevState state;
  GameDataIndex data;
  Account* a = nullptr;
};

TEST_F(ArtifactService, AFeedRaisesTheSharedKindAndTheFedItemGivesItAway) {
  // Item 2 (artifact level 3, experience 2) brings 4 + 2 + 1 = 7; item 4 brings only its artifact's 0 + 1: the
  // main item has no glyph. 8 at static level 1 costs 800; 1 -> 2 (1), 2 -> 3 (3), 4 left of the 5 to level 4.
  const json reply = call("equip/swallow", {{"id", "1"}, {"ids", "2,4"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"]["gold"], 800);
  EXPECT_EQ(gold(), 99200);
  EXPECT_EQ(bag(1)["master_level"], 3);
  EXPECT_EQ(bag(1)["master_exp"], 4);
  EXPECT_EQ(reply["data"]["equip"], bag(1));
  EXPECT_TRUE(bag(2)["master"].is_null());
  EXPECT_EQ(bag(2)["master_level"], 0);
  EXPECT_TRUE(bag(4)["master"].is_null());
  EXPECT_FALSE(bag(4)["glyph"].is_null()) << "the kind the main item lacks stays";
  EXPECT_EQ(reply["data"]["swallow_equip"], (json::array({bag(2), bag(4)})));
  EXPECT_EQ(a->document["bag_equip"].size(), 10u) << "fed items stay in the bag";
}

TEST_F(ArtifactService, AWornMainItemIsFedFromTheBag) {
  // Static level 10: item 2's 7 costs 10 x 10 x 7 x 100.
  const json reply = call("equip/swallow", {{"id", "20"}, {"ids", "2"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"]["gold"], 70000);
  EXPECT_EQ(reply["data"]["equip"]["obj"], 1);
  EXPECT_EQ(bag(20)["master_level"], 3);  // level 2 + 7: 3 to level 3, then 4 of the 5 to level 4
  EXPECT_EQ(bag(20)["master_exp"], 4);
}

TEST_F(ArtifactService, RefusalsLeaveTheAccountAsItWas) {
  struct Case {
    std::string iface;
    std::vector<std::pair<std::string, std::string>> form;
    int code;
  };
  const std::vector<Case> cases = {
      {"equip/swallow", {{"id", "99"}, {"ids", "2"}}, artifact_codes::kNoSuchItem},
      {"equip/swallow", {{"id", "7"}, {"ids", "2"}}, artifact_codes::kNotRed},
      {"equip/swallow", {{"id", "1"}, {"ids", ""}}, artifact_codes::kBadFeed},
      {"equip/swallow", {{"id", "1"}, {"ids", "2,x"}}, artifact_codes::kBadFeed},
      {"equip/swallow", {{"id", "1"}, {"ids", "2,2,2,2,2,2,2"}}, artifact_codes::kBadFeed},
      {"equip/swallow", {{"id", "1"}, {"ids", "2,2"}}, artifact_codes::kBadFeed},
      {"equip/swallow", {{"id", "1"}, {"ids", "1"}}, artifact_codes::kBadFeed},
      {"equip/swallow", {{"id", "1"}, {"ids", "3"}}, artifact_codes::kBadFeed},  // glyph only: no kind shared
      {"equip/swallow", {{"id", "1"}, {"ids", "5"}}, artifact_codes::kBadFeed},  // gems
      {"equip/swallow", {{"id", "1"}, {"ids", "6"}}, artifact_codes::kBadFeed},  // locked
      {"equip/swallow", {{"id", "1"}, {"ids", "2,20"}}, artifact_codes::kNoSuchItem},  // worn
      {"equip/inherit", {{"id", "8"}, {"obj_id", "98"}}, artifact_codes::kNoSuchItem},
      {"equip/inherit", {{"id", "7"}, {"obj_id", "1"}}, artifact_codes::kNotRed},
      {"equip/inherit", {{"id", "8"}, {"obj_id", "8"}}, artifact_codes::kBadTarget},
      {"equip/inherit", {{"id", "8"}, {"obj_id", "9"}}, artifact_codes::kBadTarget},  // another place
      {"equip/inherit", {{"id", "2"}, {"obj_id", "1"}}, artifact_codes::kBadTarget},  // nothing would move
  };
  const json before = a->document;
  for (const Case& c : cases) {
    const json reply = call(c.iface, c.form);
    EXPECT_EQ(reply["ret"], c.code) << c.iface << " " << c.form.back().second << " " << reply.dump();
    EXPECT_EQ(a->document, before) << c.iface << " " << c.form.back().second;
  }
  a->document["info"]["gold"] = 699;
  const json poor = a->document;
  EXPECT_EQ(call("equip/swallow", {{"id", "1"}, {"ids", "2"}})["ret"], artifact_codes::kNoSilver);
  EXPECT_EQ(call("equip/inherit", {{"id", "2"}, {"obj_id", "7"}})["ret"], artifact_codes::kNoSilver);
  EXPECT_EQ(a->document, poor);
}

TEST_F(ArtifactService, ATransferMovesTheKindsTheTargetLacksForTheClientsCost) {
  // Static 40 -> 50, artifact level 3 and glyph level 2: a = 45, each part (42500 + 2500) x s^2 + 10000, times 2.
  const double cost = ((1000 * 85 / 2.0 + 2500) * 9 + 10000) * 2 + ((1000 * 85 / 2.0 + 2500) * 4 + 10000) * 2;
  a->document["info"]["gold"] = 2000000;
  const json source = bag(8);
  const json reply = call("equip/inherit", {{"id", "8"}, {"obj_id", "7"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"]["gold"], cost);
  EXPECT_EQ(gold(), 2000000 - cost);
  EXPECT_EQ(bag(7)["master"], source["master"]);
  EXPECT_EQ(bag(7)["master_level"], 3);
  EXPECT_EQ(bag(7)["glyph_level"], 2);
  EXPECT_TRUE(bag(8)["master"].is_null());
  EXPECT_TRUE(bag(8)["glyph"].is_null());
  EXPECT_EQ(reply["data"]["obj_equip"], bag(7));
  EXPECT_EQ(reply["data"]["equip"], bag(8));
}

TEST_F(ArtifactService, ATransferUpToAWornItemMovesOnlyWhatItLacksAndDownCostsTenThousandAKind) {
  // Item 4 (static 1, both kinds) onto the worn level-10 sword that carries an artifact already: only the glyph
  // moves; 10 is above 1, a = 5: ((1000 x 6 / 2 + 2500) x 1 + 10000) x ceil(9 / 5).
  json reply = call("equip/inherit", {{"id", "4"}, {"obj_id", "20"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"]["gold"], (3000 + 2500 + 10000) * 2);
  EXPECT_EQ(reply["data"]["obj_equip"]["obj"], 1);
  EXPECT_EQ(bag(20)["glyph_level"], 1);
  EXPECT_EQ(bag(20)["master_level"], 2) << "its own artifact stays";
  EXPECT_FALSE(bag(4)["master"].is_null());
  EXPECT_TRUE(bag(4)["glyph"].is_null());
  // Down from static 10 to a plain static-1 sword: both kinds move, 10000 each whatever their levels.
  reply = call("equip/inherit", {{"id", "20"}, {"obj_id", "10"}});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"]["gold"], 20000);
  EXPECT_EQ(bag(10)["master_level"], 2);
  EXPECT_EQ(bag(10)["glyph_level"], 1);
}

}  // namespace
