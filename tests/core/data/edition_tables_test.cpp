/*
 * Checks that an edition code picks the right column of sizes, frames, titles and figure files,
 * and that event tokens are taken from configuration after checks on name and form. The column
 * tests run once per row of a table, and the token tests drive one object through successive
 * loads. Loading depends on the global resource root, so tests that read a file set the root
 * first, either to the shipped resources or to a temporary directory.
 */
#include "core/data/edition_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core_data_fixture.h"
#include "engine/layout/resources.h"

using nlohmann::json;

namespace {

struct EditionCase {
  const char* code;
  engine::Size reward;
  engine::Size box;
  int master;
  int hiteffect;
  bool nineSlice;
  float smallTitleY;
  float maxTitleY;
  const char* womanFile;  // userFiles of k = 2 tells which figure table the edition reads
};

// Every code other than VEX and DUN reads the ORR column, and every code other than DUN the shared tables.
const EditionCase kEditions[] = {
    {"VEX", {64, 101}, {115, 115}, 32, 5, true, 306.0f, 801.6f, "Soldier_woman"},
    {"DUN", {70, 70}, {100, 84}, 32, 5, false, 295.8f, 784.9f, "Soldier_women"},
    {"ORR", {100, 100}, {115, 115}, 16, 9, true, 306.0f, 801.6f, "Soldier_woman"},
    {"XYZ", {100, 100}, {115, 115}, 16, 9, true, 306.0f, 801.6f, "Soldier_woman"},
};

class EditionColumns : public ::testing::TestWithParam<EditionCase> {};

// The first two frame counts are the same in the four rows and are therefore written out, while
// the values that vary come from the case.
TEST_P(EditionColumns, PickTheirColumn) {
  const EditionCase& c = GetParam();
  EditionTables t(c.code, "EN");
  EXPECT_EQ(t.SIZE_CONFIGS.button_reward, c.reward);
  EXPECT_EQ(t.SIZE_CONFIGS.button_ybqzbox, c.box);
  EXPECT_EQ(t.EFFECT_FRAMES.ally_aura, 16);
  EXPECT_EQ(t.EFFECT_FRAMES.glyph_master, 16);
  EXPECT_EQ(t.EFFECT_FRAMES.master, c.master);
  EXPECT_EQ(t.EFFECT_FRAMES.hiteffect, c.hiteffect);
  EXPECT_EQ(t.IS_9_SPRITE, c.nineSlice);
  EXPECT_FLOAT_EQ(t.TITLE_CONFIGS.pop_sml_configs.x, 280);
  EXPECT_FLOAT_EQ(t.TITLE_CONFIGS.pop_sml_configs.y, c.smallTitleY);
  EXPECT_FLOAT_EQ(t.TITLE_CONFIGS.pop_max_configs.x, 320);
  EXPECT_FLOAT_EQ(t.TITLE_CONFIGS.pop_max_configs.y, c.maxTitleY);
  // k counts from 1 and the list from 0, so k = 2 is index 1.
  EXPECT_EQ(t.SKELETON_CONFIGS.userFiles[1], c.womanFile);
  EXPECT_EQ(t.COLOR_CONFIGS.feedback, COLOR_WHITE);
}

INSTANTIATE_TEST_SUITE_P(Table, EditionColumns, ::testing::ValuesIn(kEditions));

TEST(EditionTables, FigureTables) {
  // The results fit twice the first argument, less one when the second is 2: (1, 2) gives 1, (2,
  // 2) gives 3 and (3, 1) gives 6. The result counts from 1, so a list is read at one less.
  EXPECT_EQ(figureIndex(1, 2), 1);
  EXPECT_EQ(figureIndex(1, 1), 2);
  EXPECT_EQ(figureIndex(2, 2), 3);
  EXPECT_EQ(figureIndex(3, 1), 6);
  EditionTables orr("ORR", "EN");
  EXPECT_DOUBLE_EQ(orr.SKELETON_CONFIGS.userOrrFilesLoginScale[5], 1);  // the odd sixth creation scale
  EXPECT_EQ(orr.SKELETON_CONFIGS.userOrrFiles[5], "tangmen_women");
  EXPECT_EQ(orr.PARTICLE_CONFIGS.wind, (std::vector<std::string>{"hunter", "hunter_1", "hunter_1"}));
  EXPECT_DOUBLE_EQ(orr.PARTICLE_CONFIGS.posOrrY[0], 0.58);
  EditionTables dun("DUN", "EN");
  EXPECT_EQ(dun.SKELETON_CONFIGS.userWingsFiles[4], "wings5");
  EXPECT_DOUBLE_EQ(dun.SKELETON_CONFIGS.wingR[0][0], -11);  // k = 1, tier 1
  EXPECT_DOUBLE_EQ(dun.SKELETON_CONFIGS.wingY[3][4], 0.5);  // k = 4, tier 5
  EXPECT_DOUBLE_EQ(dun.SKELETON_CONFIGS.posX[2], 0.52);
  // 840 * 0.946 is 794.64, which a float cannot hold exactly. The cast rounds the expected value
  // the same way, since otherwise the double comparison would see the difference.
  EXPECT_DOUBLE_EQ(dun.TITLE_CONFIGS.pop_big_configs.y, static_cast<float>(840 * 0.946));
}

// EN and TW switch the language choice off; FR and an empty language leave it on. The edition code
// plays no part in these cases.
TEST(EditionTables, LanguageSwitchOnlyForMultiLanguageBuilds) {
  struct Case {
    const char* language;
    bool more;
  };
  for (const Case& c : {Case{"EN", false}, Case{"TW", false}, Case{"FR", true}, Case{"", true}})
    EXPECT_EQ(EditionTables("VEX", c.language).IS_MORE_LANGUAGE, c.more) << c.language;
  GameConfig config;
  config.loadConfigText(R"({"ProjectType":"DUN","Language":"TW"})");
  // The root is set before the construction below, because building from a configuration reads the
  // token file at once.
  engine::setResourceRoot("");
  EditionTables fromConfig(config);
  EXPECT_FALSE(fromConfig.IS_MORE_LANGUAGE);
  EXPECT_FALSE(fromConfig.IS_9_SPRITE);
  EXPECT_TRUE(fromConfig.adjustToken("onLoginEnterGame").has_value());  // the module load reads the tokens
}

TEST(AdjustEvents, NinetyTwoDistinctNames) {
  // The set merges equal names, so a repeated name does not count twice towards the 92.
  std::set<std::string_view> names(ADJUST_EVENT_NAMES.begin(), ADJUST_EVENT_NAMES.end());
  EXPECT_EQ(names.size(), 92u);
  EXPECT_EQ(ADJUST_EVENT_NAMES.front(), "Ally_Aura_Unlocked");
  EXPECT_EQ(ADJUST_EVENT_NAMES.back(), "Wings_Upgrade");
  EXPECT_TRUE(EditionTables::isAdjustEventName("onLoginEnterGame"));
  // The name test respects case: the same letters in lower case are not an event.
  EXPECT_FALSE(EditionTables::isAdjustEventName("onloginentergame"));
}

// A token is six characters long, made of digits and lower-case letters. Five or seven characters,
// capitals and an underscore are refused.
TEST(AdjustEvents, TokenForm) {
  struct Case {
    const char* token;
    bool ok;
  };
  for (const Case& c : {Case{"abc123", true}, Case{"zzzzzz", true}, Case{"ABC123", false}, Case{"abc12", false},
                        Case{"abc1234", false}, Case{"abc_12", false}, Case{"", false}})
    EXPECT_EQ(isAdjustToken(c.token), c.ok) << c.token;
}

TEST(AdjustEvents, TokensComeFromConfigurationAndBadOnesAreDropped) {
  coredata_test::LogCapture log;
  EditionTables t("VEX", "EN");
  EXPECT_FALSE(t.adjustToken("Bag_Sell").has_value());
  // One entry is good and three are refused: a token in capitals, a number in place of text and a
  // name outside the table.
  t.setAdjustTokens(json::parse(R"({"Bag_Sell":"a1b2c3","Buy":"BADTOK","Skill_Upgrade":7,"Not_An_Event":"zz99zz"})"));
  EXPECT_EQ(t.adjustToken("Bag_Sell").value_or(""), "a1b2c3");
  EXPECT_FALSE(t.adjustToken("Buy").has_value());
  EXPECT_FALSE(t.adjustToken("Skill_Upgrade").has_value());
  EXPECT_FALSE(t.adjustToken("Not_An_Event").has_value());  // a name outside the table gets no token
  // One line per refused entry. The accepted token and the lookup made before any token was set
  // add none.
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST(AdjustEvents, MissingTokenFileLeavesEveryEventWithoutToken) {
  coredata_test::TempResources res;
  EditionTables t("VEX", "EN");
  // A token is put in by hand first, so its absence after the load proves that a missing file
  // clears old tokens instead of keeping them.
  t.setAdjustTokens(json{{"Buy", "aaaaaa"}});
  t.loadAdjustTokens();
  EXPECT_FALSE(t.adjustToken("Buy").has_value());
  // An undecodable file must not throw here. It leaves no token, and the good file written next
  // shows that the object recovers.
  res.write(kAdjustTokenFile, "{broken");
  t.loadAdjustTokens();
  EXPECT_FALSE(t.adjustToken("Buy").has_value());
  res.write(kAdjustTokenFile, R"({"Buy":"bbbbbb"})");
  t.loadAdjustTokens();
  EXPECT_EQ(t.adjustToken("Buy").value_or(""), "bbbbbb");
}

TEST(AdjustEvents, ShippedTokensCoverEveryEventOnceEach) {
  engine::setResourceRoot("");
  EditionTables t("VEX", "EN");
  t.loadAdjustTokens();
  std::set<std::string> seen;
  for (std::string_view name : ADJUST_EVENT_NAMES) {
    auto token = t.adjustToken(name);
    // Fatal, because the token is dereferenced on the next line.
    ASSERT_TRUE(token.has_value()) << name;
    // insert reports false for a value already in the set, which means that two events share a
    // token.
    EXPECT_TRUE(seen.insert(*token).second) << "token of " << name << " is not unique";
  }
}

}  // namespace
