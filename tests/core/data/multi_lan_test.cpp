/*
 * Tests how a language is chosen and how texts are looked up in three separate tables: main,
 * secondary and names. The choice is a plain function driven by a table of cases. Lookups run
 * first on tables handed in directly, then on JSON files that loadString finds from the edition
 * and language of a GameConfig. The last suite loads the real resources, gathers text keys from
 * the game data and expects an English text for them in three editions. Resource root and local
 * storage are global engine state, so they must be set before a load.
 */
#include "core/data/multi_lan.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core_data_fixture.h"
#include "engine/platform/local_storage.h"
#include "engine/layout/resources.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {

struct LanguageCase {
  const char* configured;
  const char* stored;
  const char* device;
  const char* expected;
};

// Stored codes must match exactly, case included, while device names are matched more loosely:
// pt_BR.UTF-8 gives PT and zh-Hant gives TW. Device and game codes differ in places: the device's
// de becomes GE, which is why a stored DE is refused.
const LanguageCase kLanguageCases[] = {
    {"EN", "JP", "de", "EN"},  // a single-language build ignores the stored choice and the device
    {"TW", "JP", "de", "TW"},
    {"", "JP", "de", "JP"},    // otherwise the stored choice wins
    {"FR", "RU", "de", "RU"},  // a configured language other than TW/EN fixes nothing
    {"", "", "de", "GE"},      // then the device
    {"", "", "it", "EN"},      // an unknown device language is English
    {"", "", "zh", "TW"},
    {"", "", "ja", "JP"},
    {"", "", "ko", "KO"},
    {"", "", "ru", "RU"},
    {"", "", "fr", "FR"},
    {"", "", "pt", "PT"},
    {"", "", "pt_BR.UTF-8", "PT"},
    {"", "", "zh-Hant", "TW"},
    {"", "", "", "EN"},
    {"", "jp", "de", "GE"},           // a stored text that is not one of the eight codes counts as not stored
    {"", "../../etc/x", "fr", "FR"},  // ...so it never names a file
    {"", "EN/", "fr", "FR"},
    {"", "DE", "fr", "FR"},
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, FirstRuleThatApplies) {
  const LanguageCase& c = GetParam();
  // The inputs are streamed into the message because the generated test name holds only the row's
  // index.
  EXPECT_EQ(chooseLanguage(c.configured, c.stored, c.device), c.expected)
      << c.configured << "/" << c.stored << "/" << c.device;
}

// ValuesIn takes the whole array, so a new row becomes a new test without any count to update.
INSTANTIATE_TEST_SUITE_P(Table, LanguageChoice, ::testing::ValuesIn(kLanguageCases));

TEST(MultiLanTables, MissingKeyShowsItselfAndTablesDoNotMix) {
  MultiLanTables lan;
  lan.setTables("EN", json{{"a", "main A"}, {"n", 5}}, json{{"b", "kh B"}}, json{{"rnd_first_name_1", "Ash"}});
  EXPECT_EQ(lan.MultiLan("a"), "main A");
  EXPECT_EQ(lan.MultiLan("b"), "b");  // the secondary table has it, the main one does not
  EXPECT_EQ(lan.KHMultiLan("b"), "kh B");
  EXPECT_EQ(lan.KHMultiLan("a"), "a");
  EXPECT_EQ(lan.NameMultiLan("rnd_first_name_1"), "Ash");
  EXPECT_EQ(lan.NameMultiLan("a"), "a");
  EXPECT_EQ(lan.MultiLan("error_9999"), "error_9999");
  EXPECT_EQ(lan.MultiLan("n"), "n");  // a value that is not a text is no text
  EXPECT_EQ(lan.MultiLan("A"), "A");  // keys are exact texts
  // setTables refuses a table that is not an object with invalid_argument; the same mistake in a
  // file surfaces from loadString as runtime_error.
  EXPECT_THROW(lan.setTables("EN", json::array(), json::object(), json::object()), std::invalid_argument);
}

TEST(MultiLanTables, LoadStringReadsTheThreeTablesOfEditionAndLanguage) {
  coredata_test::TempResources res;
  res.write("localization/LAN_DUN_GE.json", R"({"desc_loading":"Laden"})");
  res.write("localization/LAN_KH_DUN_GE.json", R"({"title_prompt":"Hinweis"})");
  res.write("localization/LAN_NAME_DUN_GE.json", R"({"rnd_first_name_1":"Eis"})");
  GameConfig config;
  // "any" is neither TW nor EN, so it fixes nothing and the device decides: de gives GE, and with
  // DUN that leads to the three files written above.
  config.loadConfigText(R"({"ProjectType":"DUN","Language":"any"})");
  MultiLanTables lan;
  lan.loadString(config, "", "de");
  EXPECT_EQ(lan.getLanguage(), "GE");
  EXPECT_EQ(lan.MultiLan("desc_loading"), "Laden");
  EXPECT_EQ(lan.KHMultiLan("title_prompt"), "Hinweis");
  EXPECT_EQ(lan.NameMultiLan("rnd_first_name_1"), "Eis");
}

TEST(MultiLanTables, LoadStringTakesTheStoredChoice) {
  coredata_test::TempResources res;
  res.write("localization/LAN_VEX_RU.json", R"({"desc_loading":"RU"})");
  res.write("localization/LAN_KH_VEX_RU.json", "{}");
  res.write("localization/LAN_NAME_VEX_RU.json", "{}");
  testing_support::TempDir storageDir("coredata-storage");
  engine::LocalStorage storage(storageDir / "storage.json");
  storage.setString("Language", "RU");
  // The engine is given the address of a local object, so it has to be reset to nullptr before
  // storage goes out of scope.
  engine::setLocalStorage(&storage);
  GameConfig config;
  config.loadConfigText(R"({"ProjectType":"VEX","Language":"multi"})");
  MultiLanTables lan;
  // No stored choice is passed here, so RU can only come from the storage registered above.
  lan.loadString(config);
  engine::setLocalStorage(nullptr);
  std::filesystem::remove(storage.filePath());
  EXPECT_EQ(lan.getLanguage(), "RU");
  EXPECT_EQ(lan.MultiLan("desc_loading"), "RU");
}

TEST(MultiLanTables, AMissingOrBrokenTableStopsTheStart) {
  coredata_test::TempResources res;
  GameConfig config;
  config.loadConfigText(R"({"ProjectType":"VEX","Language":"EN"})");
  res.write("localization/LAN_VEX_EN.json", R"({"a":"A"})");
  res.write("localization/LAN_KH_VEX_EN.json", R"({})");
  MultiLanTables lan;
  EXPECT_THROW(lan.loadString(config, "", ""), std::runtime_error);  // the name table is missing
  // Valid JSON, but an array: a table file has to hold an object, not merely parse.
  res.write("localization/LAN_NAME_VEX_EN.json", R"(["not", "an", "object"])");
  EXPECT_THROW(lan.loadString(config, "", ""), std::runtime_error);
  res.write("localization/LAN_NAME_VEX_EN.json", R"({})");
  // The same object loads correctly after two failed attempts, so a failure must not leave it
  // unusable.
  lan.loadString(config, "", "");
  EXPECT_EQ(lan.MultiLan("a"), "A");
}

TEST(MultiLanTables, ALanguageWithoutTextsFallsBackToEnglish) {
  coredata_test::TempResources res;
  // Only the English files exist, so both loads below ask for a language that has no table at all.
  res.write("localization/LAN_VEX_EN.json", R"({"desc_loading":"Loading"})");
  res.write("localization/LAN_KH_VEX_EN.json", "{}");
  res.write("localization/LAN_NAME_VEX_EN.json", "{}");
  GameConfig config;
  config.loadConfigText(R"({"ProjectType":"VEX","Language":"multi"})");
  MultiLanTables lan;
  lan.loadString(config, "RU", "");  // stored, but this build has no Russian texts
  // getLanguage reports the language whose texts were loaded, not the one that was asked for.
  EXPECT_EQ(lan.getLanguage(), "EN");
  EXPECT_EQ(lan.MultiLan("desc_loading"), "Loading");
  lan.loadString(config, "", "de");  // the same for a device language
  EXPECT_EQ(lan.getLanguage(), "EN");
}

TEST(MultiLanTables, FileNames) {
  EXPECT_EQ(MultiLanTables::mainFile("VEX", "EN"), "localization/LAN_VEX_EN.json");
  EXPECT_EQ(MultiLanTables::khFile("ORR", "TW"), "localization/LAN_KH_ORR_TW.json");
  EXPECT_EQ(MultiLanTables::nameFile("DUN", "PT"), "localization/LAN_NAME_DUN_PT.json");
}

// Every text key of the shipped game data and of the runtime core must have an English text in each edition.
void collectKeys(const json& v, const std::string& member, std::set<std::string>& out) {
  // Walks the JSON recursively and collects the string values of four member names. For example,
  // {"skills":[{"name":"k1","d":3}]} adds only k1, because the 3 is no string. Plain values match
  // neither branch and end the recursion.
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if ((it.key() == "name" || it.key() == "desc" || it.key() == "special_desc" || it.key() == "d") &&
          it->is_string())
        out.insert(it->get<std::string>());
      // Runs for matched members too, so an object or array stored under "name" is still searched.
      collectKeys(*it, it.key(), out);
    }
  } else if (v.is_array()) {
    for (const json& e : v) collectKeys(e, member, out);
  }
}

class ShippedTables : public ::testing::TestWithParam<const char*> {
 protected:
  // Set before each edition's run, so the result does not depend on a root left behind by an
  // earlier test.
  void SetUp() override { engine::setResourceRoot(""); }
};

TEST_P(ShippedTables, HoldEveryKeyOfTheGameDataAndTheCore) {
  GameConfig config;
  config.loadConfigText(std::string(R"({"Language":"EN","ProjectType":")") + GetParam() + "\"}");
  MultiLanTables lan;
  ASSERT_NO_THROW(lan.loadString(config, "", ""));
  EXPECT_EQ(lan.getLanguage(), "EN");

  auto text = engine::readResourceText("jsonconf");
  // Has to be fatal, since the text is dereferenced just below.
  ASSERT_TRUE(text.has_value());
  std::set<std::string> keys;
  collectKeys(json::parse(*text), "", keys);
  // Guards the loop further down, which would pass without checking anything if the walk found no
  // keys.
  EXPECT_GT(keys.size(), 1000u);
  for (const char* k : {"desc_loading",
                        "prompt",
                        "button_ok",
                        "button_retry",
                        "button_cancel",
                        "httpreq_desc1",
                        "httpreq_desc2",
                        "httpreq_desc3",
                        "AU_updateEvent_0",
                        "AU_updateEvent_7",
                        "AU_isExit",
                        "CD_equipColor_1",
                        "CD_equipColor_5",
                        "CD_treasureBox_3",
                        "CD_propIsNotEnough_1",
                        "CD_propIsNotEnough_8",
                        "lan_get",
                        "error_501",
                        "attr_role_damage_min",
                        "attr_artifact_lifesteal",
                        "role_career_3",
                        "equip_place_10",
                        "skill_name_1011"})
    keys.insert(k);
  // A missing key comes back as itself, so a different result proves that a text exists. An
  // English text identical to its key would therefore fail here.
  for (const std::string& k : keys) EXPECT_NE(lan.MultiLan(k), k) << "no text for " << k;

  // The random names of character creation: 8 family names, 639 male and 373 female given names.
  EXPECT_NE(lan.NameMultiLan("rnd_first_name_8"), "rnd_first_name_8");
  EXPECT_NE(lan.NameMultiLan("rnd_last_name_man_639"), "rnd_last_name_man_639");
  EXPECT_NE(lan.NameMultiLan("rnd_last_name_woman_373"), "rnd_last_name_woman_373");
  // One past the last female name must be missing, which together with the line above pins the end
  // of that list at 373.
  EXPECT_EQ(lan.NameMultiLan("rnd_last_name_woman_374"), "rnd_last_name_woman_374");
  EXPECT_NE(lan.KHMultiLan("title_prompt"), "title_prompt");
}

INSTANTIATE_TEST_SUITE_P(Editions, ShippedTables, ::testing::Values("VEX", "ORR", "DUN"));

}  // namespace
