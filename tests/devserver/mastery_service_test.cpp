// The stand-in game server's mastery tomes: the draw prices and the counter each draw raises, the seeded draws of
// the player's class, the fusion's outcome by level and its spend, the exchange, the refusals, the parameter
// reader, and the draws' state kept over a save.
#include "devserver/mastery_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Builds a tome's prop id from its parts: tome(2, 1, 3) is 102000 + 200 + 10 + 3 = 102213. Skill
// and level must stay single digits or they run into the part before.
constexpr int tome(int role, int skill, int level) { return 102000 + role * 100 + skill * 10 + level; }

// Calls masteryReply directly on one account, without signing or a running service, and looks at
// both the reply and the account's document. Each test starts from the same bag and purse.
class MasteryService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    // The pointer stays in use while a test creates a second account, so create must leave the
    // existing accounts where they are.
    me = &state.create("me", 7);
    // Level 50 is the lowest the draws accept. Tome 102213 lies in two rows, 2 and 1, so that
    // spending and counting have to work across rows. The 45 of prop 110005 are the points an
    // exchange spends.
    me->document = {{"info", {{"uid", me->uid}, {"role", 2}, {"level", 50}, {"cash", 5000}, {"free_book", 0}, {"skill_book", 0}}},
                    {"bag_prop", json::array({{{"id", 1}, {"prop_id", tome(2, 1, 3)}, {"amount", 2}},
                                              {{"id", 2}, {"prop_id", tome(2, 2, 3)}, {"amount", 1}},
                                              {{"id", 3}, {"prop_id", tome(1, 1, 5)}, {"amount", 1}},
                                              {{"id", 4}, {"prop_id", tome(2, 1, 3)}, {"amount", 1}},
                                              {{"id", 5}, {"prop_id", 110005}, {"amount", 45}}})}};
    // Above the row ids 1 to 5 in the bag, so a row added by a draw or fusion cannot take an id in
    // use.
    me->nextItemId = 100;
  }
  // An empty reply means the service does not know the interface. It is recorded as a failure and
  // replaced by a null json, so the optional is not read while empty.
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    auto reply = masteryReply(*me, data, iface, form);
    EXPECT_TRUE(reply.has_value()) << iface;
    return reply.value_or(json());
  }
  // Sums over the rows, because one prop may fill several: 102213 starts as 2 + 1 = 3.
  double held(int propId) {
    double sum = 0;
    for (const json& s : me->document["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  // Counts by the game data's ptype instead of by id, since a draw may give a tome the test cannot
  // name beforehand. Ids the game data does not know are left out.
  double tomesHeld() {
    double sum = 0;
    for (const json& s : me->document["bag_prop"]) {
      const json* row = data.prop(s["prop_id"].get<int>());
      if (row && (*row)["ptype"] == 16) sum += s["amount"].get<double>();
    }
    return sum;
  }
  // Returns a reference into the document, so that a test can replace the player's record as well
  // as read it.
  json& info() { return me->document["info"]; }

  DevState state;
  GameDataIndex data;
  Account* me = nullptr;
};

TEST_F(MasteryService, DrawPricesFollowTheCounters) {
  // Type 1 is free while free_book is 0 and costs 280 after that. Type 2 costs 1500 while
  // skill_book is 0, then 2500. The last case shows that free_book has no say in the price of type
  // 2.
  struct Case {
    int freeBook, skillBook, type;
    double price;
  } cases[] = {{0, 0, 1, 0}, {1, 0, 1, 280}, {0, 0, 2, 1500}, {0, 1, 2, 2500}, {3, 0, 2, 1500}};
  for (const Case& c : cases) {
    const json record = {{"free_book", c.freeBook}, {"skill_book", c.skillBook}};
    EXPECT_EQ(drawPrice(record, c.type), c.price) << record << " type " << c.type;
  }
}

TEST_F(MasteryService, EachDrawPaysItsPriceRaisesOnlyItsCounterAndGivesTomesOfTheClass) {
  // The steps run on one account, each from where the last one ended: 5000 - 0, then 5000 - 1500 =
  // 3500, 3500 - 280 = 3220 and 3220 - 2500 = 720. The counter of the other type keeps its value
  // in each step.
  struct Step {
    const char* type;
    double cashAfter;
    int freeBook, skillBook;
    size_t books;
  } steps[] = {{"1", 5000, 1, 0, 1}, {"2", 3500, 1, 1, 10}, {"1", 3220, 2, 1, 1}, {"2", 720, 2, 2, 10}};
  for (const Step& s : steps) {
    const double before = tomesHeld();
    const json r = call("skill/lottery", {{"type", s.type}});
    ASSERT_EQ(r["ret"], 0) << r.dump();
    EXPECT_EQ(info()["cash"], s.cashAfter) << s.type;
    EXPECT_EQ(info()["free_book"], s.freeBook) << s.type;
    EXPECT_EQ(info()["skill_book"], s.skillBook) << s.type;
    const json& d = r["data"];
    ASSERT_EQ(d["item"].size(), s.books);
    EXPECT_GE(d["display"].size(), s.books);
    // A draw of ten may show one entry more than the tomes it lists as items; a single draw shows
    // just its one.
    EXPECT_LE(d["display"].size(), s.books == 10 ? 11u : 1u);
    // A spend is named only if something was paid. The free first draw is the one step that leaves
    // the cash at 5000.
    EXPECT_EQ(d.contains("use_type"), s.cashAfter != 5000) << s.type;
    for (const json& g : d["item"]) EXPECT_EQ((*data.prop(g["prop_id"].get<int>()))["role"], 2);
    // The bag is counted too, so a tome that is in the reply but was not granted would be noticed.
    EXPECT_EQ(tomesHeld(), before + static_cast<double>(s.books));
  }
}

TEST_F(MasteryService, DrawsAreSeededPerAccount) {
  const json first = call("skill/lottery", {{"type", "2"}});
  Account& other = state.create("other", 7);
  // Copied after the first draw, so skill_book is 1 and has to go back to 0 for the same first
  // price. The generator's state is in the account's mastery and not in the document, so the copy
  // does not carry it along.
  other.document = me->document;
  other.document["info"]["skill_book"] = 0;
  SignedForm form;
  form.items.push_back({"type", "2"});
  const auto again = masteryReply(other, data, "skill/lottery", form);
  ASSERT_TRUE(again.has_value());
  // The two bags differ by ten tomes, yet the draws agree: they follow from the generator, not
  // from what the player holds.
  EXPECT_EQ((*again)["data"]["display"], first["data"]["display"]);
  // The state survives a save.
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(state.toJson(), &error)) << error;
  EXPECT_EQ(loaded.byLoginId("me")->mastery.rng, me->mastery.rng);
  // Without this, a generator that was never started would pass the comparison above as 0 equal to
  // 0.
  EXPECT_NE(me->mastery.rng, 0u);
}

TEST_F(MasteryService, RefusedDrawsChangeNothing) {
  // Each case fails by the smallest step: level 49 for 50, 279 cash for a price of 280, 1499 for
  // 1500. The last has cash enough and fails on its type alone.
  struct Case {
    json info;
    const char* type;
    int ret;
  } cases[] = {
      {{{"role", 2}, {"level", 49}, {"cash", 5000}, {"free_book", 0}}, "1", masterycodes::kLocked},
      {{{"role", 2}, {"level", 50}, {"cash", 279}, {"free_book", 1}}, "1", masterycodes::kNotEnough},
      {{{"role", 2}, {"level", 50}, {"cash", 1499}, {"skill_book", 0}}, "2", masterycodes::kNotEnough},
      {{{"role", 2}, {"level", 50}, {"cash", 5000}}, "3", codes::kBadParameter},
  };
  for (const Case& c : cases) {
    info() = c.info;
    // A copy, not a reference, or the comparison after the call would set the bag against itself.
    const json bag = me->document["bag_prop"];
    EXPECT_EQ(call("skill/lottery", {{"type", c.type}})["ret"], c.ret) << c.info;
    // The whole record is compared, so cash taken or a counter raised ahead of the check would
    // show.
    EXPECT_EQ(info(), c.info);
    EXPECT_EQ(me->document["bag_prop"], bag);
  }
}

TEST_F(MasteryService, AFusionSpendsOneOfEachTomeAndPaysABetterTomeOrPoints) {
  // One id for each tome to spend, so a tome used twice is named twice: 102213,102223,102213.
  const std::string ids = std::to_string(tome(2, 1, 3)) + "," + std::to_string(tome(2, 2, 3)) + "," +
                          std::to_string(tome(2, 1, 3));
  const json r = call("skill/fusion", {{"ids", ids}});
  ASSERT_EQ(r["ret"], 0) << r.dump();
  const json& d = r["data"];
  // Repeats are gathered into one entry with their number, here 2 and 1, although they were not
  // next to each other in the request.
  EXPECT_EQ(d["use_prop"], (json::array({{{"prop_id", tome(2, 1, 3)}, {"num", 2}}, {{"prop_id", tome(2, 2, 3)}, {"num", 1}}})));
  EXPECT_EQ(held(tome(2, 1, 3)), 1);
  EXPECT_EQ(held(tome(2, 2, 3)), 0);
  ASSERT_EQ(d["item"].size(), 1u);
  const json& gain = d["item"][0];
  // Whether it succeeds is up to the seeded generator, so both outcomes are checked: a tome one
  // level up of the player's class, or points.
  if (d["success"] == 1) {
    const json& row = *data.prop(gain["prop_id"].get<int>());
    EXPECT_EQ(row["level"], 4);
    EXPECT_EQ(row["role"], 2);
  } else {
    EXPECT_EQ(gain["prop_id"], 110005);
    EXPECT_EQ(gain["num"], 90);  // 10 points a tome and level
    // The 90 is 3 tomes * level 3 * 10, and it is added to the 45 held.
    EXPECT_EQ(held(110005), 135);
  }
  // Top-level tomes always pay 200 points each.
  const json top = call("skill/fusion", {{"ids", std::to_string(tome(1, 1, 5))}});
  // This tome is of class 1 while the player is of class 2: a fusion takes tomes of another class,
  // which an exchange refuses.
  ASSERT_EQ(top["ret"], 0);
  EXPECT_EQ(top["data"]["success"], 0);
  EXPECT_EQ(top["data"]["item"][0]["num"], 200);
}

TEST_F(MasteryService, TheFusionChanceGrowsTwentyPercentATome) {
  // Over many seeded fusions of n level-1 tomes the share of successes lies near 0.2 n.
  for (int n = 1; n <= 5; ++n) {
    int wins = 0;
    constexpr int kTries = 400;
    std::string ids;
    for (int i = 0; i < n; ++i) ids += (i ? "," : "") + std::to_string(tome(2, 1, 1));
    for (int k = 0; k < kTries; ++k) {
      // Refilled for each try, since the fusion spends the tomes and a success adds one. The
      // generator is left alone and runs on, so the tries differ but a rerun of the test gives the
      // same count.
      me->document["bag_prop"] = json::array({{{"id", 1}, {"prop_id", tome(2, 1, 1)}, {"amount", n}}});
      wins += call("skill/fusion", {{"ids", ids}})["data"]["success"] == 1;
    }
    // With 400 tries the share has a standard deviation of at most about 0.025, so 0.07 leaves
    // close to three of them.
    EXPECT_NEAR(wins / static_cast<double>(kTries), 0.2 * n, 0.07) << n;
  }
}

TEST_F(MasteryService, RefusedFusionsChangeNothing) {
  const json bag = me->document["bag_prop"];
  // The first four fail in reading the parameter: none, more than five, an empty entry, a sign.
  // Next come a prop that is no tome and a pair that differs in class and level. The last two name
  // real tomes the bag lacks: two of 102223 with one held, and one of class 3 with none.
  struct Case {
    std::string ids;
    int ret;
  } cases[] = {
      {"", codes::kBadParameter},
      {"1,2,3,4,5,6", codes::kBadParameter},
      {"102213,,102223", codes::kBadParameter},
      {"-102213", codes::kBadParameter},
      {"100600", masterycodes::kNotATome},
      {std::to_string(tome(2, 1, 3)) + "," + std::to_string(tome(1, 1, 5)), masterycodes::kNotATome},
      {std::to_string(tome(2, 2, 3)) + "," + std::to_string(tome(2, 2, 3)), masterycodes::kNotEnough},
      {std::to_string(tome(3, 1, 1)), masterycodes::kNotEnough},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("skill/fusion", {{"ids", c.ids}})["ret"], c.ret) << c.ids;
    EXPECT_EQ(me->document["bag_prop"], bag) << c.ids;
  }
}

TEST_F(MasteryService, AnExchangeTradesTheRowsPointsForATomeOfTheClass) {
  // The cases share one bag, so their order matters: the first takes 40 of the 45 points and the
  // others start from 5. The third is refused for its class although 5 points would not pay for it
  // either, so the class is checked before the points.
  struct Case {
    int id;
    int ret;
    double pointsAfter;
  } cases[] = {
      {tome(2, 3, 4), 0, 5},                          // 40 points
      {tome(2, 3, 1), masterycodes::kNotEnough, 5},   // 10 points, 5 held
      {tome(1, 3, 1), masterycodes::kNotATome, 5},    // another class
      {100600, masterycodes::kNotATome, 5},            // no tome
  };
  for (const Case& c : cases) {
    // Read before the call, as the expected gain is one on top of whatever the bag held.
    const double tomes = held(c.id);
    const json r = call("skill/exchange", {{"id", std::to_string(c.id)}});
    EXPECT_EQ(r["ret"], c.ret) << c.id;
    EXPECT_EQ(held(110005), c.pointsAfter) << c.id;
    EXPECT_EQ(held(c.id), tomes + (c.ret == 0 ? 1 : 0)) << c.id;
    if (c.ret == 0) {
      EXPECT_EQ(r["data"]["use_prop"], (json::array({{{"prop_id", 110005}, {"num", 40}}})));
      EXPECT_EQ(r["data"]["item"][0]["prop_id"], c.id);
    }
  }
}

TEST_F(MasteryService, TheParameterReader) {
  EXPECT_EQ(fusionIds("102111"), (std::vector<int>{102111}));
  EXPECT_EQ(fusionIds("1,2,3,4,5"), (std::vector<int>{1, 2, 3, 4, 5}));
  // A single bad character, an empty entry at either end or inside, or a sixth id voids the whole
  // list. 9999999999 is all digits but does not fit an int.
  for (const char* bad : {"", ",", "1,", ",1", "1,,2", "a", "1 2", "9999999999", "1,2,3,4,5,6"})
    EXPECT_EQ(fusionIds(bad), std::nullopt) << bad;
  // No reply at all, as opposed to a refusal, tells the caller that this interface is not handled
  // here.
  EXPECT_EQ(masteryReply(*me, data, "skill/levelup", SignedForm{}), std::nullopt);
}

}  // namespace
