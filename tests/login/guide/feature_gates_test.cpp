/*
 * Pins when features open for a player and what a refused tap shows. Each gate is a check over
 * GateInputs, which holds the fight number and points to the player record and the equipment bag,
 * so both must outlive the check. The tests drive the checks directly, through the gate table,
 * from a real UserInfo and through the seams of the main frame. The Refusals tests also need a
 * note layer, because a refusal shows itself only as a floating label there.
 */
#include "login/login_builders.h"
#include "login/guide/feature_gates.h"

#include <gtest/gtest.h>

#include "ui/ui_fixture.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/widgets/label.h"
#include "ui/frame/frame_seams.h"
#include "ui/toolkit/common_note.h"

namespace {

using nlohmann::json;

// The defaults describe a new player, so a row names just the values its gate depends on.
struct Player {
  double level = 1;
  double vip = 0;
  double cash = 0;
  double fightNum = 0;
  int equipInBag = 0;
};

class Gates : public ::testing::Test {
 protected:
  // Overwrites the fixture's record and bag and returns pointers to them, so one result is valid
  // only until the next call. With equipInBag 2 the bag becomes two records with ids 1 and 2.
  GateInputs inputs(const Player& p) {
    self = {{"level", p.level}, {"vip", p.vip}, {"cash", p.cash}};
    bag = json::array();
    for (int i = 0; i < p.equipInBag; ++i) bag.push_back({{"id", i + 1}});
    return {&self, p.fightNum, &bag};
  }
  json self;
  json bag;
};

// Every gate at its threshold and just below it.
TEST_F(Gates, EachGateOpensAtItsThreshold) {
  struct Row {
    FeatureGate gate;
    Player open;
    Player closed;
  };
  // Closed rows with level 99 show that level cannot replace fight number or equipment. Market has
  // two rows because level 18 or vip 1 is enough on its own. FastFight has two because it needs
  // both level 2 and 50 cash: 500 cash at level 1 stays closed.
  const Row rows[] = {
      {FeatureGate::Skill, {.level = 5}, {.level = 4}},
      {FeatureGate::Hero, {.level = 15}, {.level = 14}},
      {FeatureGate::Family, {.level = 12}, {.level = 11}},
      {FeatureGate::Arena, {.level = 1, .fightNum = 1000}, {.level = 99, .fightNum = 999.5}},
      {FeatureGate::Group, {.fightNum = 1500}, {.level = 99, .fightNum = 1499}},
      {FeatureGate::Team, {.level = 20}, {.level = 19}},
      {FeatureGate::Market, {.level = 18}, {.level = 17}},
      {FeatureGate::Market, {.level = 1, .vip = 1}, {.level = 17, .vip = 0}},
      {FeatureGate::SkillLevelup, {.level = 30}, {.level = 29}},
      {FeatureGate::SkillMaster, {.level = 50}, {.level = 49}},
      {FeatureGate::FastFight, {.level = 2, .cash = 50}, {.level = 2, .cash = 49}},
      {FeatureGate::FastFight, {.level = 2, .cash = 50}, {.level = 1, .cash = 500}},
      {FeatureGate::WantedTask, {.level = 40}, {.level = 39}},
      {FeatureGate::Wing, {.level = 40}, {.level = 39}},
      {FeatureGate::Forge, {.equipInBag = 2}, {.level = 99, .equipInBag = 1}},
  };
  for (const Row& r : rows) {
    const FeatureGateRow& g = featureGateRow(r.gate);
    EXPECT_TRUE(g.check(inputs(r.open))) << g.name;
    EXPECT_FALSE(g.check(inputs(r.closed))) << g.name;
  }
}

TEST_F(Gates, RightAfterLoginTheFightNumberGatesAreClosed) {
  // fightNum stays 0, below the 1000 and 1500 the two gates ask for.
  Player strong{.level = 80, .vip = 9, .cash = 9999};
  EXPECT_FALSE(CheckArena(inputs(strong)));
  EXPECT_FALSE(CheckGroup(inputs(strong)));
}

TEST_F(Gates, NothingToReadMeansClosed) {
  GateInputs none;
  for (const FeatureGateRow& g : FeatureGateTable()) EXPECT_FALSE(g.check(none)) << g.name;
  // Read as a number, "40" would just open the wing gate, so a closed gate proves that the string
  // is not converted.
  json odd = {{"level", "40"}, {"vip", nullptr}};
  GateInputs in{&odd, 0, nullptr};
  EXPECT_FALSE(CheckWing(in)) << "a level that is not a number reads as 0";
}

TEST_F(Gates, ForgeCountsEquipmentRecordsOnly) {
  GameData data;
  MultiLanTables lan;
  UserInfo info(data, lan);
  info.setUserInfo({{"data",
                     {{"info", {{"level", 3}}},
                      {"bag_equip", json::array({{{"id", 1}}, {{"id", 2}}})},
                      {"bag_prop", json::array({{{"id", 9}}, {{"id", 10}}, {{"id", 11}}})}}}});
  // Nothing here works out a fight number, hence the 0 expected below.
  UserAttr attr(data, lan, info);
  GateInputs in = gateInputsOf(info, attr);
  EXPECT_EQ(in.self, info.userSelfInfo());
  EXPECT_EQ(in.fightNum, 0);
  EXPECT_TRUE(CheckForge(in));
  // Leaves one equipment record beside three props. A gate that also counted props would see four
  // and stay open.
  info.getBagEquip()->erase(1);
  EXPECT_FALSE(CheckForge(gateInputsOf(info, attr))) << "three prop stacks do not count";
}

TEST(GuideGates, GuideTypesMapToTheirGates) {
  // Types 3 to 12 each have a gate; the others, 0 included, yield nullopt, which means no gate
  // rather than a closed one.
  const std::pair<int, std::optional<FeatureGate>> rows[] = {
      {1, std::nullopt},
      {2, std::nullopt},
      {3, FeatureGate::Forge},
      {4, FeatureGate::Skill},
      {5, FeatureGate::Hero},
      {6, FeatureGate::Arena},
      {7, FeatureGate::Market},
      {8, FeatureGate::SkillLevelup},
      {9, FeatureGate::SkillMaster},
      {10, FeatureGate::FastFight},
      {11, FeatureGate::WantedTask},
      {12, FeatureGate::Wing},
      {13, std::nullopt},
      {0, std::nullopt}};
  for (const auto& [type, gate] : rows) EXPECT_EQ(gateForGuideType(type), gate) << type;
}

// The refusals float their notes on the note layer.
class Refusals : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    addRootLayers();
  }
  // Lets a short time pass first, then collects every label on the layer, so leftovers from an
  // earlier refusal would be counted too.
  std::vector<std::string> notes() {
    run(0.05);
    std::vector<std::string> out;
    for (auto* l : uitest::nodesOf<engine::Label>(*ctx.roots.NOTE_LAYER.get())) out.push_back(l->getString());
    return out;
  }
};

TEST_F(Refusals, EachRefusalFloatsItsNote) {
  struct Row {
    FeatureGate gate;
    const char* key;  // empty: the gate has no refusal
  };
  const Row rows[] = {{FeatureGate::Skill, "GG_open_1"},   {FeatureGate::Hero, "GG_open_2"},
                      {FeatureGate::Family, "GG_open_3"},  {FeatureGate::Arena, "GG_open_4"},
                      {FeatureGate::Group, "GG_open_5"},   {FeatureGate::Team, "GG_open_7"},
                      {FeatureGate::Market, "GG_open_8"},  {FeatureGate::SkillLevelup, ""},
                      {FeatureGate::SkillMaster, ""},      {FeatureGate::FastFight, ""},
                      {FeatureGate::WantedTask, ""},       {FeatureGate::Wing, ""},
                      {FeatureGate::Forge, ""}};
  for (const Row& r : rows) {
    const FeatureGateRow& g = featureGateRow(r.gate);
    EXPECT_EQ(g.refusalKey, r.key) << g.name;
    // An empty key must go with a null refuse, which the loop then skips.
    EXPECT_EQ(g.refuse != nullptr, *r.key != 0) << g.name;
    if (!g.refuse) continue;
    // Without this the previous row's note would still be there and the count of one would fail.
    ctx.roots.NOTE_LAYER.get()->removeAllChildren();
    engine::director().collectGarbage();
    g.refuse();
    auto shown = notes();
    ASSERT_EQ(shown.size(), 1u) << g.name;
    EXPECT_EQ(shown[0], lan.MultiLan(r.key));
    // A lookup that merely returned the key would pass the comparison above; this rules it out.
    EXPECT_NE(shown[0], r.key) << r.key << " needs an English text";
  }
}

TEST_F(Refusals, InstalledGatesGuardTheFramesTabs) {
  json self = {{"level", 14}};
  double fight = 1200;
  FrameSeams seams;
  // The lambda holds self and fight by reference, so the changes made further down reach the
  // installed gates without installing them again.
  installFeatureGates(seams, [&] { return GateInputs{&self, fight, nullptr}; });
  EXPECT_TRUE(seams.CheckSkill());
  EXPECT_FALSE(seams.CheckHero());
  EXPECT_TRUE(seams.CheckFamily());
  EXPECT_TRUE(seams.CheckArena());
  EXPECT_FALSE(seams.CheckGroup());
  EXPECT_FALSE(seams.CheckTeam());
  self["level"] = 20;
  fight = 1500;
  EXPECT_TRUE(seams.CheckHero()) << "the gates read the player at each call";
  EXPECT_TRUE(seams.CheckGroup());
  EXPECT_TRUE(seams.CheckTeam());
  seams.HeroNotOpen();
  EXPECT_EQ(notes(), std::vector<std::string>{lan.MultiLan("GG_open_2")});
}

}  // namespace
