/*
 * Checks how the configuration text is turned into switches, texts and addresses, and what
 * survives when it is read again. Loading replaces the file's table as a whole, while the login
 * address given by hand and the chat address are kept beside it and outlive a reload. Failed loads
 * throw and leave the earlier table in force. The file-based tests set the resource root first, to
 * a temporary directory or to the shipped resources.
 */
#include "core/data/game_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core_data_fixture.h"
#include "engine/layout/resources.h"

namespace {

struct FlagCase {
  const char* config;
  bool release;
  bool test;
  bool marketClosed;
};

// The three switches default to "release, not test, market closed"; only the number 0 turns release and the
// market switch off, and any present TestVersion other than 0 marks a test build.
const FlagCase kFlagCases[] = {
    {R"({})", true, false, true},
    {R"({"ReleaseVersion":0})", false, false, true},
    {R"({"ReleaseVersion":0.0})", false, false, true},
    {R"({"ReleaseVersion":1})", true, false, true},
    {R"({"ReleaseVersion":false})", true, false, true},
    {R"({"ReleaseVersion":"0"})", true, false, true},
    {R"({"TestVersion":0})", true, false, true},
    {R"({"TestVersion":1})", true, true, true},
    {R"({"TestVersion":null})", true, true, true},
    {R"({"IsMarketClosed":0})", true, false, false},
    {R"({"IsMarketClosed":2})", true, false, true},
    {R"({"ReleaseVersion":0,"TestVersion":1,"IsMarketClosed":0})", false, true, false},
};

class GameConfigFlags : public ::testing::TestWithParam<FlagCase> {};

// Type matters as well as value: 0.0 counts as zero, but false and the text "0" do not, so both
// leave the release switch on. A TestVersion of null is still present and so marks a test build.
TEST_P(GameConfigFlags, DefaultsAndZeroRule) {
  const FlagCase& c = GetParam();
  GameConfig config;
  // The text is streamed into the failures below because the getters alone would not tell which
  // case broke.
  config.loadConfigText(c.config);
  EXPECT_EQ(config.GetIsRelease(), c.release) << c.config;
  EXPECT_EQ(config.GetIsTest(), c.test) << c.config;
  EXPECT_EQ(config.IsMarketClosed(), c.marketClosed) << c.config;
}

INSTANTIATE_TEST_SUITE_P(Table, GameConfigFlags, ::testing::ValuesIn(kFlagCases));

TEST(GameConfig, TextKeysAndTheirAbsence) {
  GameConfig config;
  config.loadConfigText(
      R"({"ProjectType":"DUN","Language":"FR","LoginAddress":"http://h:1/","Version":"2.3.4","GameName":"Orrindel"})");
  EXPECT_EQ(config.GetGameName(), "Orrindel");
  EXPECT_EQ(config.GetProjectType(), "DUN");
  EXPECT_EQ(config.GetLanguage(), "FR");
  EXPECT_EQ(config.GetLoginAddress(), "http://h:1/");
  EXPECT_EQ(config.GetAppVersion(), "2.3.4");

  // A number under a key that should hold text reads as empty text, and the keys missing from the
  // new text do too.
  config.loadConfigText(R"({"ProjectType":7})");  // replaced whole: nothing of the old table remains
  EXPECT_EQ(config.GetGameName(), "");
  EXPECT_EQ(config.GetProjectType(), "");
  EXPECT_EQ(config.GetLanguage(), "");
  EXPECT_EQ(config.GetLoginAddress(), "");
}

TEST(GameConfig, TheGivenLoginAddressStandsOverTheFilesThroughEveryReading) {
  GameConfig config;
  config.loadConfigText(R"({"LoginAddress":"http://127.0.0.1:18080/"})");
  // The given address is held apart from the table, so the reload below cannot overwrite it.
  config.setLoginAddress("http://127.0.0.1:40001/");
  EXPECT_EQ(config.GetLoginAddress(), "http://127.0.0.1:40001/");
  config.loadConfigText(R"({"LoginAddress":"http://127.0.0.1:18080/"})");  // the file read again
  EXPECT_EQ(config.GetLoginAddress(), "http://127.0.0.1:40001/");
  EXPECT_EQ(config.configTable()["LoginAddress"], "http://127.0.0.1:18080/") << "the file's table is left as read";
  // An empty address withdraws the override, and the one from the file shows through again without
  // another load.
  config.setLoginAddress("");
  EXPECT_EQ(config.GetLoginAddress(), "http://127.0.0.1:18080/");
}

TEST(GameConfig, UndecodableTextThrowsAndKeepsTheOldTable) {
  GameConfig config;
  config.loadConfigText(R"({"ProjectType":"ORR"})");
  EXPECT_THROW(config.loadConfigText("{not json"), std::runtime_error);
  // This is valid JSON but not an object, and it is refused like broken text. Both failures must
  // come before the old table is touched, as the last check shows.
  EXPECT_THROW(config.loadConfigText("[1,2]"), std::runtime_error);
  EXPECT_EQ(config.GetProjectType(), "ORR");
}

TEST(GameConfig, LoadConfigReadsTheResourceFile) {
  // Declared first so that the root already points at an empty directory when LoadConfig is
  // called.
  coredata_test::TempResources res;
  GameConfig config;
  EXPECT_THROW(config.LoadConfig(), std::runtime_error);  // a build without its configuration cannot start
  res.write("GameConfig.json", R"({"ProjectType":"VEX","ReleaseVersion":0})");
  config.LoadConfig();
  EXPECT_EQ(config.GetProjectType(), "VEX");
  EXPECT_FALSE(config.GetIsRelease());
}

TEST(GameConfig, ChatAddressIsNoneUntilAServerIsEntered) {
  GameConfig config;
  // An empty optional, not empty text, stands for no chat server; value_or in the later checks
  // avoids reading an empty one.
  EXPECT_FALSE(config.GetChatAddress().has_value());
  EXPECT_FALSE(config.GetChatPort().has_value());
  config.SetChatReginAddress("10.0.0.2", "9100");
  EXPECT_EQ(config.GetChatAddress().value_or(""), "10.0.0.2");
  EXPECT_EQ(config.GetChatPort().value_or(""), "9100");
  config.loadConfigText("{}");  // reading the file again leaves the chat address alone
  EXPECT_EQ(config.GetChatPort().value_or(""), "9100");
  // A second object starts without the address, so the address belongs to the instance and is not
  // shared.
  GameConfig afterReset;  // a reset builds the component anew
  EXPECT_FALSE(afterReset.GetChatAddress().has_value());
}

TEST(GameConfig, ShippedFileIsADeveloperBuildOnTheLocalLoginServer) {
  engine::setResourceRoot("");
  GameConfig config;
  // A throw here would leave the table unread and the checks below without meaning, hence the
  // fatal form.
  ASSERT_NO_THROW(config.LoadConfig());
  // The keys are looked up in the table itself because the getters fall back to defaults, which
  // would hide a key missing from the file.
  for (const char* key :
       {"ReleaseVersion", "TestVersion", "ProjectType", "Language", "IsMarketClosed", "LoginAddress", "Version"})
    EXPECT_TRUE(config.configTable().contains(key)) << key;
  EXPECT_FALSE(config.GetIsRelease());
  EXPECT_TRUE(config.GetIsTest());
  EXPECT_EQ(config.GetProjectType(), "VEX");
  EXPECT_EQ(config.GetLanguage(), "EN");
  EXPECT_EQ(config.GetLoginAddress(), "http://127.0.0.1:18080/");
  EXPECT_FALSE(config.GetAppVersion().empty());
}

}  // namespace
