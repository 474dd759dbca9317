/*
 * Checks the lookups over the game data document, the shipped document's own consistency, and the
 * decoder that reads its text. The lookup tests use a small document with planted duplicates and
 * wrong kinds, so that the choice among equal rows can be seen. The shipped tests parse the real
 * file once for the suite and check the rules on which the lookups depend, such as ascending ids.
 * The decoder tests compare its result with the JSON library's, value by value and kind by kind,
 * or expect it to throw.
 */
#include "core/data/game_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

#include "core/data/constants.h"
#include "core_data_fixture.h"
#include "engine/layout/resources.h"

using nlohmann::json;

namespace {

// A small document whose rows carry a `tag` so a test can tell which of two equal rows a lookup returned.
json smallDocument() {
  // Irregular rows are planted on purpose: id 5 twice, an id stored as text, three skills with one
  // id, and companions placed before the sect rows with which they could be confused.
  return json::parse(R"({
    "prop": [
      {"id": 5, "tag": "first 5", "place": 2, "ptype": 6, "level": 3},
      {"id": 7, "tag": "7", "place": 2, "ptype": 6, "level": 2},
      {"id": 5, "tag": "second 5", "place": 2, "ptype": 6, "level": 3},
      {"id": "9", "tag": "text id"},
      {"id": 8, "tag": "gem kind 1", "place": 1, "ptype": 6, "level": 3},
      {"id": 100, "tag": "equip", "place": 2, "ptype": 7, "level": 3}
    ],
    "pass": [{"id": 1001, "tag": "stage 1"}, {"id": 1002, "tag": "stage 2"}, {"id": 1003, "tag": "stage 3"}],
    "monster": [{"id": 10}, {"id": 20}, {"id": 30}, {"id": 40}, {"id": 50}],
    "skill": [{"id": 101, "tag": "a"}, {"id": 102, "tag": "b"}, {"id": 102, "tag": "c"}, {"id": 102, "tag": "d"}],
    "union_boss": [{"id": 3}],
    "hero": [
      {"id": 11, "htype": 2, "role": 2, "tag": "companion role 2"},
      {"id": 2, "htype": 1, "role": 2, "tag": "sect 2"},
      {"id": 1, "htype": 2, "role": 1, "tag": "companion id 1"},
      {"id": 1, "htype": 1, "role": 1, "tag": "sect 1"}
    ],
    "wings": [{"role": 1, "lv": 0, "tag": "r1 l0"}, {"role": 2, "lv": 0, "tag": "r2 l0"},
              {"role": 2, "lv": 1, "tag": "r2 l1"}, {"role": 2, "lv": 1, "tag": "r2 l1 again"}],
    "stone_upgrade": [{"level": 1, "gold": 10}, {"level": 2, "gold": 20}],
    "hero_star": {"role_1": [{"exp": 1}], "role_2": [{"exp": 2}, {"exp": 3}]},
    "quest": [{"id": 10001, "tag": "q"}, {"id": 10001, "tag": "q again"}],
    "main_task": [{"id": 30001, "tag": "m"}],
    "vip": [{"level": 0}, {"level": 1}, {"level": 2}],
    "consume": [{"count": 1, "boss": 50}, {"count": 2, "boss": 100}, {"count": 3, "boss": 100}]
  })");
}

// Tells a missing row from one without a tag, so a failed comparison prints something readable
// instead of dereferencing null.
std::string tagOf(const json* row) { return row ? row->value("tag", std::string("(untagged)")) : "(none)"; }

class GameDataLookups : public ::testing::Test {
 protected:
  void SetUp() override { data.setGameDataTable(smallDocument()); }
  GameData data;
};

TEST_F(GameDataLookups, PropByIdKeepsTheFirstMatchAndLogsAMiss) {
  coredata_test::LogCapture log;
  // The same id is given as an integer, a double and a JSON value; the three forms must find the
  // same row.
  EXPECT_EQ(tagOf(data.getPropDataTable(5)), "first 5");
  EXPECT_EQ(tagOf(data.getPropDataTable(5.0)), "first 5");
  EXPECT_EQ(tagOf(data.getPropDataTable(json(5))), "first 5");
  EXPECT_EQ(tagOf(data.getPropDataTable(7)), "7");
  // Hits are silent, so the lines that follow come from misses.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(data.getPropDataTable(999), nullptr);
  EXPECT_TRUE(log.contains("prop not found 999"));
  // The row does exist, but its id is the text "9".
  EXPECT_EQ(data.getPropDataTable(9), nullptr);  // a text id never equals a number
  EXPECT_EQ(data.getPropDataTable(5.5), nullptr);
  // Cleared so that the count of two below covers just the null id and the text id, which are
  // logged as misses too.
  log.lines.clear();
  EXPECT_EQ(data.getPropDataTable(json()), nullptr);  // an absent id from a reply
  EXPECT_EQ(data.getPropDataTable(json("5")), nullptr);
  EXPECT_EQ(log.lines.size(), 2u);
}

// The object remembers which ids it has reported. Three misses of 999 and one of 998 give two
// lines in order, which keeps a lookup repeated every frame from flooding the log.
TEST_F(GameDataLookups, AMissingPropIsLoggedOncePerId) {
  coredata_test::LogCapture log;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(data.getPropDataTable(999), nullptr);
  EXPECT_EQ(data.getPropDataTable(998), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"prop not found 999", "prop not found 998"}));
}

// The three numbers must match together, since the table has rows that differ from the first in
// place alone or in type alone. Two rows fit (2, 6, 3) and the first wins.
TEST_F(GameDataLookups, PropByPlaceTypeAndLevel) {
  EXPECT_EQ(tagOf(data.getPropDataTableByLevel(2, 6, 3)), "first 5");
  EXPECT_EQ(tagOf(data.getPropDataTableByLevel(1, 6, 3)), "gem kind 1");
  EXPECT_EQ(tagOf(data.getPropDataTableByLevel(2, 7, 3)), "equip");
  EXPECT_EQ(data.getPropDataTableByLevel(2, 6, 4), nullptr);
}

// The id gives the row number directly, so 1003 is row 3. The misses cover row 0, one past the
// end, negative rows and a fraction, which must not be rounded to a neighbour.
TEST_F(GameDataLookups, StageRowIsIdMinus1000) {
  EXPECT_EQ(tagOf(data.getPass(1001)), "stage 1");
  EXPECT_EQ(tagOf(data.getPass(1003)), "stage 3");
  for (double id : {1000.0, 1004.0, 0.0, -5.0, 1001.5}) EXPECT_EQ(data.getPass(id), nullptr) << id;
}

struct BisectCase {
  double id;
  bool found;
};

// The hits include both ends and the middle; the misses lie below the first row, between rows,
// above the last, and at half a step from a real id.
TEST_F(GameDataLookups, BisectionFindsRowsAndNothingBetweenThem) {
  const BisectCase cases[] = {{10, true},  {20, true},  {30, true},  {40, true},  {50, true},   {5, false},
                              {15, false}, {35, false}, {45, false}, {55, false}, {30.5, false}};
  for (const BisectCase& c : cases) {
    const json* row = data.getMonster(c.id);
    // Fatal, so that a wrong null ends the test here instead of going on with the remaining ids.
    ASSERT_EQ(row != nullptr, c.found) << c.id;
    if (row) {
      EXPECT_EQ((*row)["id"].get<double>(), c.id);
    }
  }
  // With one row the first probe is also the last, and the search must still end on both sides of
  // it.
  EXPECT_NE(data.getFamilyBoss(3), nullptr);  // a table of one row
  EXPECT_EQ(data.getFamilyBoss(2), nullptr);
  EXPECT_EQ(data.getFamilyBoss(4), nullptr);
}

TEST_F(GameDataLookups, BisectionProbesTheRoundedUpMiddle) {
  // Rows 2..4 share id 102: the first probe of 0..3 is row 2 (rounded up), the third row, not the second.
  EXPECT_EQ(tagOf(data.getSkill(102)), "c");
  EXPECT_EQ(tagOf(data.getSkill(101)), "a");
}

// htype 1 marks a sect row and 2 a companion. The general lookup takes the first row with the id,
// while the two narrower ones also test htype, which is why id 1 leads to different rows.
TEST_F(GameDataLookups, HeroRowsByIdSectAndCompanion) {
  EXPECT_EQ(tagOf(data.getRoleDataById(1)), "companion id 1");  // the first row of that id, any htype
  EXPECT_EQ(tagOf(data.getUserRoleData(2)), "sect 2");          // skips the companion of role 2 before it
  EXPECT_EQ(tagOf(data.getUserRoleData(1)), "sect 1");
  EXPECT_EQ(tagOf(data.getHeroRoleData(11)), "companion role 2");
  EXPECT_EQ(tagOf(data.getHeroRoleData(1)), "companion id 1");
  EXPECT_EQ(data.getHeroRoleData(2), nullptr);  // a sect row is no companion
  EXPECT_EQ(data.getUserRoleData(3), nullptr);
}

TEST_F(GameDataLookups, LookupsByLevel) {
  // The arguments are level, then role. Two rows fit level 1 of role 2, and the first is returned.
  EXPECT_EQ(tagOf(data.getWingsByLevelAndRole(1, 2)), "r2 l1");
  EXPECT_EQ(tagOf(data.getWingsByLevelAndRole(0, 1)), "r1 l0");
  EXPECT_EQ(data.getWingsByLevelAndRole(1, 1), nullptr);
  ASSERT_NE(data.getStoneUpGradeByLevel(2), nullptr);
  EXPECT_EQ((*data.getStoneUpGradeByLevel(2))["gold"], 20);
  EXPECT_EQ(data.getStoneUpGradeByLevel(3), nullptr);
  ASSERT_NE(data.getHeroStarTable(2), nullptr);
  EXPECT_EQ(data.getHeroStarTable(2)->size(), 2u);
  // Star tables are found by a key made from the role, such as role_2, so an unknown or fractional
  // role has no table.
  EXPECT_EQ(data.getHeroStarTable(3), nullptr);
  EXPECT_EQ(data.getHeroStarTable(1.5), nullptr);
  EXPECT_EQ(tagOf(data.getQuest(10001)), "q");
  EXPECT_EQ(tagOf(data.getMainTask(30001)), "m");
  // The id exists in the quest table, but the two tables are searched separately.
  EXPECT_EQ(data.getMainTask(10001), nullptr);
}

TEST_F(GameDataLookups, PriceByDailyCountAndTheDailyLimit) {
  // After n purchases today the next one is priced by row n + 1; past the last row is the daily limit.
  ASSERT_NE(data.getConsumeRow(0), nullptr);
  EXPECT_EQ((*data.getConsumeRow(0))["boss"], 50);
  EXPECT_EQ((*data.getConsumeRow(2))["count"], 3);
  // The small table has three rows, so three purchases already made leave no price for a fourth.
  EXPECT_EQ(data.getConsumeRow(3), nullptr);
  EXPECT_EQ(data.getConsumeRow(-1), nullptr);
  EXPECT_EQ(data.getConsumeRow(0.5), nullptr);
  EXPECT_EQ((*data.getTableRow("vip", 2 + 1))["level"], 2);  // VIP level v is row v + 1
  // Rows count from 1, so 0 is a miss and not the first row.
  EXPECT_EQ(data.getTableRow("vip", 0), nullptr);
  EXPECT_EQ(data.getTableRow("nothing", 1), nullptr);
  EXPECT_EQ(data.getTableRow("hero_star", 1), nullptr);  // an object, not a row table
}

// Lookups on an object without a document must return null instead of throwing, since the document
// is still a JSON null at this point.
TEST(GameData, BeforeTheLoadingStepEveryLookupFindsNothing) {
  GameData data;
  EXPECT_FALSE(data.loaded());
  EXPECT_TRUE(data.getGameDataTable().is_null());
  EXPECT_EQ(data.getPropDataTable(1), nullptr);
  EXPECT_EQ(data.getMonster(1), nullptr);
  EXPECT_EQ(data.getPass(1001), nullptr);
  EXPECT_EQ(data.getHeroStarTable(1), nullptr);
  EXPECT_EQ(data.getConsumeRow(0), nullptr);
}

TEST(GameData, ANewDocumentReplacesTheIndex) {
  GameData data;
  data.setGameDataTable(smallDocument());
  ASSERT_NE(data.getPropDataTable(7), nullptr);
  data.setGameDataTable(json::parse(R"({"prop":[{"id":8,"tag":"new"}]})"));
  // The old id must be gone as well as the new one found; an index kept from the earlier document
  // would still answer for 7.
  EXPECT_EQ(data.getPropDataTable(7), nullptr);
  EXPECT_EQ(tagOf(data.getPropDataTable(8)), "new");
  data.setGameDataTable(json::parse(R"({"prop":{"id":8}})"));  // a table of the wrong shape is no table
  EXPECT_EQ(data.getPropDataTable(8), nullptr);
}

// ---- The shipped document ----

class ShippedGameData : public ::testing::Test {
 protected:
  // Runs once for the whole suite because the document is large. The tests share the object, so
  // they must not replace its document.
  static void SetUpTestSuite() {
    engine::setResourceRoot("");
    data_ = new GameData;
    auto text = engine::readResourceText("jsonconf");
    // The JSON library parses the text here, so these tests do not depend on the project's
    // decoder. If the file is missing the object stays unloaded, which the first test reports.
    if (text) data_->setGameDataTable(json::parse(*text));
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  const json& table(const char* name) {
    // Static because a reference to it is returned; a local array would be gone by the time the
    // caller reads it. An absent table gives loops nothing to do, so the row counts below are what
    // catch it.
    static const json empty = json::array();
    const json& doc = data_->getGameDataTable();
    return doc.is_object() && doc.contains(name) ? doc.at(name) : empty;
  }
  static GameData* data_;
};
// A static data member that is not inline needs this definition outside the class.
GameData* ShippedGameData::data_ = nullptr;

TEST_F(ShippedGameData, HasEveryTableWithItsRowCounts) {
  ASSERT_TRUE(data_->loaded()) << "resources/jsonconf missing or undecodable";
  for (const char* t :
       {"accpay",        "consume", "vip",           "vipgift", "vip_benefit", "exp",          "hero",
        "hero_star",     "prop",    "pass",          "monster", "skill",       "skill_master", "skill_master_value",
        "skill_upgrade", "wings",   "stone_upgrade", "quest",   "main_task",   "union",        "union_boss",
        "notice",        "help",    "hint"})
    EXPECT_TRUE(data_->getGameDataTable().contains(t)) << t;
  EXPECT_TRUE(table("accpay").empty());
  EXPECT_EQ(table("consume").size(), 101u);
  // Three roles with levels 0 to 50 make 3 * 51 = 153 rows.
  EXPECT_EQ(table("wings").size(), 153u);
  EXPECT_EQ(table("vip").size(), 16u);
  EXPECT_EQ(table("pass").size(), 100u);
  EXPECT_EQ(table("main_task").size(), 35u);
  EXPECT_GE(table("prop").size(), 300u);
}

TEST_F(ShippedGameData, StagesMonstersAndBossesAgree) {
  ASSERT_NE(data_->getPass(1001), nullptr);
  // The first and last stages show that the table starts at 1001 and has no gap in its count: id
  // 1100 must be row 100.
  EXPECT_EQ((*data_->getPass(1001))["id"], 1001);
  EXPECT_EQ((*data_->getPass(1100))["id"], 1100);
  for (const char* t : {"monster", "skill", "union_boss"}) {
    const json& rows = table(t);
    // The bisection needs strictly ascending ids. Equal neighbours would make the returned row
    // depend on the probes, so the test is less than, not less or equal.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1]["id"], rows[i]["id"]) << t << " " << i;
  }
  for (const json& p : table("pass")) {
    const json* boss = data_->getMonster(p["boss"].get<double>());
    ASSERT_NE(boss, nullptr) << p["id"];
    // A boss carries pass_id 0 and is tied to its stage from the stage's side, through the boss
    // member.
    EXPECT_EQ((*boss)["pass_id"], 0);
  }
  int ordinary = 0;
  for (const json& m : table("monster")) {
    // Zero marks a monster without a stage of its own, so there is none to look up.
    if (m["pass_id"] == 0) continue;
    ++ordinary;
    EXPECT_NE(data_->getPass(m["pass_id"].get<double>()), nullptr) << m["id"];
  }
  // Guards the loop above, which would pass without checking anything if no monster named a stage.
  EXPECT_GE(ordinary, 100);
}

TEST_F(ShippedGameData, PricesOfTheDay) {
  // Fast fights 30, 50, 50, 90, 90, 90; boss attempts 50, 100, 100, 200.. and 500 in the last row.
  const double fast[] = {30, 50, 50, 90, 90, 90};
  // n is the number of fights already bought, so n = 0 reads the first price, 30, and n = 3 the
  // fourth, 90.
  for (int n = 0; n < 6; ++n) EXPECT_EQ((*data_->getConsumeRow(n))["fast_fight"], fast[n]) << n;
  EXPECT_EQ((*data_->getConsumeRow(0))["boss"], 50);
  EXPECT_EQ((*data_->getConsumeRow(2))["boss"], 100);
  EXPECT_EQ((*data_->getConsumeRow(3))["boss"], 200);
  ASSERT_NE(data_->getConsumeRow(100), nullptr);  // the 101st purchase of a day still has a price
  EXPECT_EQ((*data_->getConsumeRow(100))["boss"], 500);
  EXPECT_EQ(data_->getConsumeRow(101), nullptr);  // the 102nd is the daily limit
  for (int v = 0; v <= VIP_LEVEL_MAX; ++v) EXPECT_EQ((*data_->getTableRow("vip", v + 1))["level"], v);
}

TEST_F(ShippedGameData, SectsCompanionsStarsAndWings) {
  for (int role = 1; role <= 3; ++role) {
    const json* sect = data_->getUserRoleData(role);
    ASSERT_NE(sect, nullptr);
    EXPECT_EQ((*sect)["id"], role);
    // A companion's id is its role plus 10: 11, 12 and 13 for roles 1 to 3.
    const json* companion = data_->getHeroRoleData(10 + role);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ((*companion)["role"], role);
    ASSERT_NE(data_->getHeroStarTable(role), nullptr);
    EXPECT_EQ(data_->getHeroStarTable(role)->size(), 11u);  // star levels 0..10
    // The lookup returns null for a missing pair, so this shows that no role has a gap between
    // level 0 and level 50.
    for (int lv = 0; lv <= 50; ++lv) EXPECT_NE(data_->getWingsByLevelAndRole(lv, role), nullptr) << role << lv;
  }
  const json& w0 = *data_->getWingsByLevelAndRole(0, 1);
  EXPECT_EQ(w0["wing"], 5);
  EXPECT_EQ(w0["cvalue"], 0);
  EXPECT_EQ(w0["hp"], 0);
  const json& w50 = *data_->getWingsByLevelAndRole(50, 3);
  EXPECT_EQ(w50["wing"], 1600);
  EXPECT_EQ(w50["cvalue"], 200);
  // A ctype other than 1 means that the price is not in silver.
  EXPECT_NE(w50["ctype"], 1);
  EXPECT_EQ(w50["hp"], 305101);
  EXPECT_EQ(w50["damage"], 67085);
  EXPECT_EQ(w50["prp"], 100);
  EXPECT_EQ(w50["mrp"], 0);
}

TEST_F(ShippedGameData, PropsOfEveryKind) {
  std::set<double> ids;
  std::set<int> types;
  for (const json& p : table("prop")) {
    // insert reports false for an id already seen. A duplicate would be hidden by the lookup,
    // which returns the first match.
    EXPECT_TRUE(ids.insert(p["id"].get<double>()).second) << "duplicate prop " << p["id"];
    types.insert(p["ptype"].get<int>());
  }
  // The types are collected from the rows first, so one pass over the table answers for the whole
  // list.
  for (int t : {PROP_TYPE_MONEY, PROP_TYPE_DRILL, PROP_TYPE_KEY, PROP_TYPE_CHALLENGE, PROP_TYPE_GEMBAG, PROP_TYPE_GEM,
                PROP_TYPE_EQUIP, PROP_TYPE_JINHUA, PROP_TYPE_SUIPIAN, 10, 11, 16, 21})
    EXPECT_TRUE(types.count(t)) << "no prop of type " << t;
  for (int id :
       {PROP_ID_CASH, PROP_ID_GOLD, PROP_ID_JINGHUA, PROP_ID_BOSS_NUM, PROP_ID_PILL, PROP_ID_BOOK, PROP_ID_HONOR,
        PROP_ID_FUSION, PROP_ID_PRESTIGE, PROP_ID_COUPON, 100700, 110005, 100006, 100007, 100008})
    EXPECT_NE(data_->getPropDataTable(id), nullptr) << id;
  for (int id : KEY_ID_ARR) EXPECT_EQ((*data_->getPropDataTable(id))["ptype"], PROP_TYPE_KEY);
  for (int id : PILL_ID_ARR) EXPECT_GT((*data_->getPropDataTable(id))["attr_value"], 0);
  // The five tokens have consecutive ids, 100701 to 100705, and their colour runs from 1 to 5 with
  // the id.
  for (int g = 1; g <= 5; ++g) {
    const json& token = *data_->getPropDataTable(100700 + g);
    EXPECT_EQ(token["ptype"], 21);
    EXPECT_EQ(token["color"], g);
  }
  // Gems: the level-3 gem of attribute kind 2, and every kind and level up to the highest.
  const json* gem = data_->getPropDataTableByLevel(2, PROP_TYPE_GEM, 3);
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ((*gem)["place"], 2);
  EXPECT_EQ((*gem)["level"], 3);
  for (int kind = 1; kind <= 4; ++kind)
    for (int level = 1; level <= STONE_LEVEL_MAX; ++level)
      EXPECT_NE(data_->getPropDataTableByLevel(kind, PROP_TYPE_GEM, level), nullptr) << kind << "/" << level;
  for (int level = 1; level <= STONE_LEVEL_MAX; ++level) EXPECT_NE(data_->getStoneUpGradeByLevel(level), nullptr);
  // Equipment for every place and sect; mastery books name a skill of their own sect.
  for (int place = 1; place <= EQUIP_PLACE_MAX; ++place)
    for (int role = 1; role <= 3; ++role) {
      bool found = false;
      // A row with role 0 fits whichever sect is asked for, so it counts as equipment for the
      // three roles.
      for (const json& p : table("prop"))
        found =
            found || (p["ptype"] == PROP_TYPE_EQUIP && p["place"] == place && (p["role"] == role || p["role"] == 0));
      EXPECT_TRUE(found) << "place " << place << " role " << role;
    }
  for (const json& p : table("prop")) {
    if (p["ptype"] != 16) continue;
    // For this type attr_value holds a skill id, not an amount, and the skill found must belong to
    // the same role as the book.
    const json* skill = data_->getSkill(p["attr_value"].get<double>());
    ASSERT_NE(skill, nullptr) << p["id"];
    EXPECT_EQ((*skill)["role"], p["role"]);
  }
}

TEST_F(ShippedGameData, QuestsAndMainTasksAreSplitByIdRange) {
  for (const json& q : table("main_task")) {
    // The ten thousands of the id give the kind: 30001 / 10000 is 3.0001, floored to 3. The same
    // number must stand in qtype.
    int kind = static_cast<int>(std::floor(q["id"].get<double>() / 10000));
    EXPECT_TRUE(kind == 3 || kind == 4 || kind == 7) << q["id"];
    EXPECT_EQ(q["qtype"], kind);
    if (kind == 4) {
      // For kind 4 the condition is the id of a stage, so it must lead to a row.
      EXPECT_NE(data_->getPass(q["condition"].get<double>()), nullptr);
    }
  }
  for (const json& q : table("quest")) {
    int kind = static_cast<int>(std::floor(q["id"].get<double>() / 10000));
    // The opposite rule for the other table, which keeps an id from belonging to both.
    EXPECT_FALSE(kind == 3 || kind == 4 || kind == 7) << q["id"];
  }
  for (const json& e : table("exp")) EXPECT_GT(e["exp"], 0);
  ASSERT_TRUE(table("help").is_object());
  EXPECT_TRUE(table("help").contains("gamehelp"));
  EXPECT_FALSE(table("hint").empty());
  EXPECT_FALSE(table("notice").empty());
}

}  // namespace

// ---- Decoding ----

namespace {

// The decoder must give exactly what nlohmann's reader gives, number kinds included.
void expectSameAsNlohmann(const std::string& text) {
  json ours = GameData::decodeDocument(text);
  json theirs = json::parse(text);
  // Equality alone is not enough, since the library treats the numbers 1 and 1.0 as equal. The
  // dumped text and the walk over types below show such a difference.
  EXPECT_EQ(ours, theirs) << text;
  EXPECT_EQ(ours.dump(), theirs.dump()) << text;
  // A std::function is used because the lambda must call itself by name. It returns nothing, as
  // the fatal assertions inside require.
  std::function<void(const json&, const json&)> sameKinds = [&](const json& a, const json& b) {
    // A fatal failure leaves just this level of the recursion; the callers go on with their next
    // member.
    ASSERT_EQ(a.type(), b.type()) << text;
    if (a.is_object())
      for (auto it = a.begin(); it != a.end(); ++it) sameKinds(*it, b.at(it.key()));
    // Sizes need no check of their own here when the values were found equal above.
    if (a.is_array())
      for (std::size_t i = 0; i < a.size(); ++i) sameKinds(a[i], b[i]);
  };
  sameKinds(ours, theirs);
}

TEST(GameDataDecode, AgreesWithNlohmann) {
  // The large integers sit on the edges of the kinds: 18446744073709551615 is the last to fit 64
  // unsigned bits and -9223372036854775808 the last to fit signed ones, so one step further
  // changes the kind to a floating number. Also covered are the escapes, a surrogate pair, raw
  // UTF-8, space around tokens and a repeated key.
  const char* cases[] = {
      R"({})",
      R"([])",
      R"(0)",
      R"(-0)",
      R"(12)",
      R"(-12)",
      R"(1.5)",
      R"(-1.25e-3)",
      R"(1E2)",
      R"(1e+2)",
      R"(18446744073709551615)",
      R"(18446744073709551616)",
      R"(-9223372036854775808)",
      R"(-9223372036854775809)",
      R"(0.1)",
      R"(123456789012345678901234567890)",
      R"("")",
      R"("plain")",
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\u0041\u00e9\u4e2d\ud83d\ude00")",
      "\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"",
      R"(true)",
      R"(false)",
      R"(null)",
      " \t\r\n{ \"a\" : [ 1 , 2 , { } ] } \n",
      R"({"k":1,"k":2})",
      R"({"b":1,"a":{"c":[null,true]}})",
      R"([[[[[]]]]])",
      R"({"id":100001,"attr_value":0.8,"name":"prop_name_100001"})",
  };
  for (const char* c : cases) expectSameAsNlohmann(c);
}

// The three places where the library relaxes the standard: the document reader follows it (docs/server-data.md).
TEST(GameDataDecode, FollowsTheLibraryForTinyNumbersANulByteAndAByteOrderMark) {
  // The string with the NUL is built with its length, 7 + 1 + 15 = 23 bytes; without it the
  // constructor would stop at the NUL and the trailing bytes would not be tested.
  const std::string cases[] = {
      R"({"rate":1e-400})",
      R"([-1e-400,4e-320])",
      std::string("{\"a\":1}\0 trailing bytes", 23),
      "\xEF\xBB\xBF{\"a\":[1]}",
  };
  for (const std::string& c : cases) expectSameAsNlohmann(c);
  // A NUL counts as the end of the text, so inside an open array it leaves the document unfinished
  // and must be refused.
  EXPECT_THROW(GameData::decodeDocument(std::string("[1,\0 2]", 7)), std::runtime_error);
}

TEST(GameDataDecode, RefusesMalformedText) {
  // Besides broken structure and number forms, the list has half surrogates written as escapes, a
  // raw line break in a string, a number too large for a double, and bytes that are not valid
  // UTF-8: an overlong form, an encoded surrogate, a value above U+10FFFF and a cut sequence.
  const char* cases[] = {
      "",
      "{",
      "}",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "01",
      "1.",
      ".5",
      "1e",
      "-",
      "+1",
      "tru",
      "nul",
      "\"abc",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"a\nb\"",
      "[1 2]",
      "{} {}",
      "1e400",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe4\xb8\"",
      "NaN",
      "[1,,2]",
  };
  for (const char* c : cases) EXPECT_THROW(GameData::decodeDocument(c), std::runtime_error) << c;
  // The document nests no deeper than any server data may.
  EXPECT_THROW(GameData::decodeDocument(std::string(65, '[') + std::string(65, ']')), std::runtime_error);
  // 64 levels are the deepest accepted and 65 are refused, so the pair fixes the limit from both
  // sides.
  EXPECT_NO_THROW(GameData::decodeDocument(std::string(64, '[') + std::string(64, ']')));
}

// The short cases cannot cover whatever mixture the real file holds, so the whole text goes
// through the same comparison. The root is reset first because it is shared with tests that change
// it.
TEST(GameDataDecode, ShippedDocumentDecodesAsNlohmannReadsIt) {
  engine::setResourceRoot("");
  auto text = engine::readResourceText("jsonconf");
  ASSERT_TRUE(text.has_value());
  expectSameAsNlohmann(*text);
}

}  // namespace
