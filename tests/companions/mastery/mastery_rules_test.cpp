// The mastery popup's rules: the draw offers and the counter a draw raises, the tome pictures, the fusion's chance
// line, its warning test and parameter, the exchange list and price, and the reveal's grid.
#include <gtest/gtest.h>

#include "companions/mastery/mastery_rules.h"
#include "companions/mastery/mastery_fixture.h"
#include "items/icon/bag_item.h"

namespace {

using nlohmann::json;
using masterytest::tome;

// Calls the mastery rule functions and compares their results with fixed values. The offer, shelf
// and grid tests pass in hand-made JSON or plain numbers, while those on MasteryRulesTest read the
// fixture's game data, texts and player document. Two of the fixture tests change that document
// partway, by adding a skill record or erasing a stack, so the checks after the change depend on
// it and must stay below it.
TEST(MasteryOffers, PricesFollowTheCounters) {
  struct Case {
    json self;
    bool freeSingle, discountTen;
    // Each price follows its own counter: the single draw costs 0 or 280 by free_book, the
    // ten-draw 1500 or 2500 by skill_book. Counters 0 and 2 give 0 and 2500.
    double price1, price2;
  } cases[] = {
      {{{"free_book", 0}, {"skill_book", 0}}, true, true, 0, 1500},
      {{{"free_book", 1}, {"skill_book", 0}}, false, true, 280, 1500},
      {{{"free_book", 0}, {"skill_book", 2}}, true, false, 0, 2500},
      {{{"free_book", 3}, {"skill_book", 1}}, false, false, 280, 2500},
      {json::object(), false, false, 280, 2500},  // absent counters count as used
  };
  for (const Case& c : cases) {
    const DrawOffers o = drawOffers(&c.self);
    EXPECT_EQ(o.freeSingle, c.freeSingle) << c.self;
    EXPECT_EQ(o.discountTen, c.discountTen) << c.self;
    EXPECT_EQ(o.priceOf(kMasteryDrawSingle), c.price1) << c.self;
    EXPECT_EQ(o.priceOf(kMasteryDrawTen), c.price2) << c.self;
  }
  EXPECT_EQ(drawOffers(nullptr).price1, 280);
}

TEST(MasteryOffers, OnlyTheTakenDrawsCounterRises) {
  json self = {{"free_book", 0}, {"skill_book", 0}};
  raiseDrawCounter(self, kMasteryDrawSingle);
  EXPECT_EQ(self, (json{{"free_book", 1}, {"skill_book", 0}}));
  EXPECT_TRUE(drawOffers(&self).discountTen);
  raiseDrawCounter(self, kMasteryDrawTen);
  raiseDrawCounter(self, kMasteryDrawTen);
  EXPECT_EQ(self, (json{{"free_book", 1}, {"skill_book", 2}}));
  // There is no free_book here, and comparing the whole object shows that raising the other
  // counter does not add one.
  json other = {{"skill_book", 0}};
  raiseDrawCounter(other, kMasteryDrawTen);
  EXPECT_EQ(other, (json{{"skill_book", 1}}));
}

TEST(MasteryPictures, ShelvesByClassAndTheUnknownTome) {
  EXPECT_EQ(shelfFrames(1), (std::vector<std::string>{"prop_121005.png", "prop_121004.png", "prop_121003.png",
                                                      "prop_121002.png", "prop_121001.png"}));
  EXPECT_EQ(shelfFrames(3).front(), "prop_123005.png");
  // Class 0 falls back to the shelf of class 1.
  EXPECT_EQ(shelfFrames(0).front(), "prop_121005.png");
}

class MasteryRulesTest : public masterytest::MasteryTest {};

TEST_F(MasteryRulesTest, ChanceLineByLevelAndCount) {
  struct Case {
    int level, n;
    std::string expected;
  } cases[] = {{1, 0, "skill_desc33|0%"}, {3, 4, "skill_desc33|80%"}, {4, 5, "skill_desc33|100%"},
               {5, 0, "skill_desc34|0"},  {5, 5, "skill_desc34|1000"}};
  MasteryDeps d = deps();
  for (const Case& c : cases) {
    const size_t bar = c.expected.find('|');
    // The part before the bar is a text key looked up with t, the rest is the number appended to
    // it: level 3 with n = 4 gives the text of skill_desc33 followed by 80%, which is 4 x 20.
    EXPECT_EQ(chanceLine(d, c.level, c.n), t(c.expected.substr(0, bar)) + c.expected.substr(bar + 1)) << c.level << " " << c.n;
  }
}

TEST_F(MasteryRulesTest, TheWarningGuardsTomesTheClassStillNeeds) {
  const json* doc = userInfo->data();
  struct Case {
    int propId;
    bool noWarning;
  } cases[] = {
      {tome(1, 3, 1), false},  // skill 103: no record
      {tome(1, 2, 2), false},  // skill 102: mastery 2 below level 10
      {tome(1, 1, 3), true},   // skill 101: mastery 3 at level 3
      {tome(2, 1, 1), true},   // another class
  };
  for (const Case& c : cases) {
    const json* row = gameData.getPropDataTable(c.propId);
    ASSERT_NE(row, nullptr) << c.propId;
    // The second argument is the player's class, 1, which is why a tome of class 2 needs no
    // warning.
    EXPECT_EQ(checkBookMerge(*row, 1, doc), c.noWarning) << c.propId;
  }
  // A record without mastery or level: mastery 0 against level 1.
  data()["skill"].push_back({{"id", 104}});
  EXPECT_FALSE(checkBookMerge(*gameData.getPropDataTable(tome(1, 4, 1)), 1, doc));
}

TEST_F(MasteryRulesTest, FusionParameterExchangeListAndPoints) {
  EXPECT_EQ(fusionParam({102111, 102212, 102111}), "ids=102111,102212,102111");
  EXPECT_EQ(fusionParam({}), "ids=");
  const auto books = exchangeBooks(&gameData, 2, 3);
  // An empty list would pass the loop below unnoticed.
  ASSERT_EQ(books.size(), 4u);
  for (const json* row : books) {
    EXPECT_EQ((*row)["role"], 2);
    EXPECT_EQ((*row)["level"], 3);
  }
  EXPECT_TRUE(exchangeBooks(&gameData, 4, 3).empty());
  EXPECT_EQ(exchangePrice(&gameData, tome(2, 1, 3)), 30);
  EXPECT_EQ(exchangePrice(&gameData, 100600), std::nullopt);
  EXPECT_EQ(masteryPoints(userInfo.get()), 25);
  // Index 3 is where the points lie in the fixture's bag; after a reordering there, this would
  // erase another stack.
  data()["bag_prop"].erase(3);
  EXPECT_EQ(masteryPoints(userInfo.get()), 0);
  EXPECT_EQ(bookFrame(&gameData, tome(1, 1, 1)), "prop_102111.png");
  EXPECT_EQ(bookFrame(&gameData, 987654), kUnknownItemFrame);
}

TEST(MasteryReveal, OneInTheMiddleTenInTwoRows) {
  // Ten cells form five columns of 500 / 5 = 100, so index 4 lies at 4 x 100 + 50 = 450. Index 5
  // starts the second row, half the height further down: 239 - 150 = 89.
  const engine::Size area{500, 300};
  EXPECT_EQ(revealCell(0, 1, area), (engine::Vec2{250, 150}));
  EXPECT_EQ(revealCell(0, 10, area), (engine::Vec2{50, 239}));
  EXPECT_EQ(revealCell(4, 10, area), (engine::Vec2{450, 239}));
  EXPECT_EQ(revealCell(5, 10, area), (engine::Vec2{50, 89}));
  EXPECT_EQ(revealCell(9, 10, area), (engine::Vec2{450, 89}));
}

}  // namespace
