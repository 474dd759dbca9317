// Level change: what a level-up runs, once, in its order, and what a plain experience gain leaves alone.
#include "core/player/level_change.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/player/user_attr.h"
#include "player_fixture.h"
#include "support/broken_field.h"
#include "support/test_paths.h"

using nlohmann::json;
using namespace player_fixture;

namespace {

// The panel callbacks and most hooks append to one `calls` list, so a test can check the order
// across both. Merchants, role reports and the effect's data are kept apart, for checks on their
// content.
class LevelChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadGameData(data);
    loadTexts(lan);
    info.setUserInfo(userInfoReply());
    info.setNotes(log.floatingNotes());

    // The callbacks read the fixture's flags when they are called, so a test can still change what
    // is on show after SetUp.
    AttrViews v;
    v.equipTab.shown = [this] { return equipShown; };
    v.equipTab.propertyLabelRefresh = [this] { calls.push_back("equip panel"); };
    v.companionTab.shown = [this] { return heroShown; };
    v.companionTab.updateHeroInfo = [this] { calls.push_back("hero panel"); };
    v.companionTab.shownCompanion = [this] { return shownCompanion; };
    v.notes = log.floatingNotes();
    attr.setViews(v);

    LevelChangeHooks h;
    h.refreshGuide = [this](int t) { calls.push_back("guide " + std::to_string(t)); };
    h.setMainTaskByType = [this](int t) { calls.push_back("task " + std::to_string(t)); };
    h.showLevelUpEffect = [this](const LevelUpEffect& e) {
      effect = e;
      calls.push_back("effect");
    };
    h.playEffect = [this](const std::string& s) { calls.push_back("sound " + s); };
    h.addRoamingMerchant = [this](const RoamingMerchantEntry& e) { merchants.push_back(e); };
    h.sdkPlatform = [this] { return platform; };
    h.loginServerId = [] { return std::string("7"); };
    h.sdkExtraFunction = [this](const native::SdkFields& f) { reports.push_back(f); };
    change.setHooks(h);
  }
  json& self() { return *info.userSelfInfo(); }
  // `level` is the level reached and `levelup` the number of levels gained, so the old level is
  // their difference. The gift key exists only for a level-up, and is null when no gifts are
  // passed.
  static json expinfo(double exp, double level, double levelup, json items = nullptr) {
    json e = {{"exp", exp}, {"level", level}, {"levelup", levelup}};
    if (levelup > 0) e["upLevelItems"] = std::move(items);
    return e;
  }

  // Declaration order matters: members are built top down, and info, attr and change take earlier
  // ones in their constructors.
  GameData data;
  MultiLanTables lan;
  UserInfo info{data, lan};
  UserAttr attr{data, lan, info};
  LevelChange change{info, attr, lan};
  ViewLog log;

  bool equipShown = false;
  bool heroShown = false;
  std::optional<int> shownCompanion;
  std::string platform = "SDK_NONE";
  std::vector<std::string> calls;
  std::optional<LevelUpEffect> effect;
  std::vector<RoamingMerchantEntry> merchants;
  std::vector<native::SdkFields> reports;
};

TEST_F(LevelChangeTest, ExperienceWithoutLevelUpChangesOnlyExpAndLevel) {
  change.SetUserLevelInfo(expinfo(40, 10, 0));
  EXPECT_EQ(self()["exp"], 40);
  EXPECT_EQ(self()["level"], 10);
  EXPECT_TRUE(calls.empty());
  // An empty optional shows that the player's attributes were not recomputed at all.
  EXPECT_FALSE(attr.getAttrTable().has_value());
}

TEST_F(LevelChangeTest, LevelUpRunsEveryStepInOrder) {
  equipShown = true;
  heroShown = true;
  shownCompanion = 12;
  json gifts = json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 500}}});
  change.SetUserLevelInfo(expinfo(3, 11, 1, gifts));
  EXPECT_EQ(self()["level"], 11);
  EXPECT_EQ(self()["exp"], 3);
  EXPECT_EQ(self()["gold"], 1500);  // gifts applied
  EXPECT_TRUE(log.notes.empty());   // without notes
  // The panels refresh last, after the effect and its sound. The list is compared whole, so an
  // extra or repeated step fails as well as a swapped one.
  EXPECT_EQ(calls, (std::vector<std::string>{"guide 4", "guide 5", "guide 8", "guide 9", "guide 10", "task 3", "effect",
                                             "sound sound/lvlUp.mp3", "equip panel", "hero panel"}));
  ASSERT_TRUE(effect.has_value());
  EXPECT_EQ(effect->sheet, "LevelupEffect");
  EXPECT_EQ(effect->framePrefix, "ef_update");
  EXPECT_EQ(effect->frameCount, 18);
  // 18 frames of 2 / 18 seconds last 2 seconds, the same as the effect's lifetime, so the
  // animation has time to play through once.
  EXPECT_DOUBLE_EQ(effect->frameDelay, 2.0 / 18);
  EXPECT_DOUBLE_EQ(effect->scale, 1.3);
  EXPECT_EQ(effect->position, (engine::Vec2{320, 480}));
  EXPECT_EQ(effect->lifetime, 2);
  // The player at its new level, and the companion on show; the other companions keep what they had.
  ASSERT_TRUE(attr.getAttrTable().has_value());
  EXPECT_EQ((*attr.getAttrTable())[BasicAttr::str], 32);  // 10 + 2 x 11
  EXPECT_NE(attr.getHeroAttrTable(12), nullptr);
  EXPECT_EQ(attr.getHeroAttrTable(11), nullptr);
  EXPECT_TRUE(log.noteLists.empty());
}

TEST_F(LevelChangeTest, NullGiftsStillPlayTheEffectAndRecompute) {
  change.SetUserLevelInfo(expinfo(0, 11, 1, nullptr));
  EXPECT_EQ(self()["gold"], 1000);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "effect"), calls.end());
  EXPECT_TRUE(attr.getAttrTable().has_value());
}

// Each member of a level-up's record absent, null or of the wrong type: its own value keeps what the player
// record holds, and without a readable level or level count nothing that depends on the level runs (before, a
// level count without the level ran the whole level-up, judging old and new level on the level still held).
TEST_F(LevelChangeTest, ABrokenMemberKeepsItsValueAndALevelUpNeedsItsLevel) {
  using testing_support::FieldForm;
  const json gifts = json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 500}}});
  for (const char* field : {"exp", "level", "levelup"}) {
    for (FieldForm form : {FieldForm::Absent, FieldForm::Null, FieldForm::WrongType}) {
      SCOPED_TRACE(std::string(field) + " " + testing_support::fieldFormName(form));
      // Every round starts from a fresh reply, since a completed level-up raises the gold and
      // would shift the next round's 1500.
      info.setUserInfo(userInfoReply());
      calls.clear();
      merchants.clear();
      // Going from 24 to 25 crosses the merchant's level, so the merchant count is a second sign
      // of whether the level-dependent steps ran.
      self()["level"] = 24;
      self()["exp"] = 70;
      change.SetUserLevelInfo(testing_support::withField(expinfo(3, 25, 1, gifts), field, form));
      // Only exp can be broken without stopping the level-up. With `levelup` broken, exp 3 and
      // level 25 are still stored, but no further step follows.
      const bool levelUp = std::string(field) == "exp";
      EXPECT_EQ(self()["exp"], std::string(field) == "exp" ? json(70) : json(3));
      EXPECT_EQ(self()["level"], std::string(field) == "level" ? json(24) : json(25));
      EXPECT_EQ(!calls.empty(), levelUp);
      EXPECT_EQ(merchants.size(), levelUp ? 1u : 0u);
      EXPECT_EQ(self()["gold"], levelUp ? 1500 : 1000) << "the level's gifts come with the level-up only";
    }
  }
}

// The effect's frames are named from its prefix and count; a frame missing from the sheet draws as a placeholder
// box in the middle of the screen at every level-up.
TEST(LevelUpEffectSheet, HoldsEveryFrameTheEffectPlays) {
  const LevelUpEffect effect;
  std::ifstream in(testing_support::sourceDir() / "resources" / "sheets" / (effect.sheet + ".json"));
  // With exceptions off, a file that can't be opened or parsed gives a discarded value instead of
  // a throw, and the assertion below then names the sheet.
  const json sheet = json::parse(in, nullptr, false);
  ASSERT_TRUE(sheet.is_object() && sheet.contains("frames")) << effect.sheet;
  // Frame names count from 1: ef_update1.png up to ef_update18.png.
  for (int i = 1; i <= effect.frameCount; ++i)
    EXPECT_TRUE(sheet["frames"].contains(effect.framePrefix + std::to_string(i) + ".png")) << i;
}

TEST_F(LevelChangeTest, BeforeTheCompanionTableOnlyThePlayerIsRecomputed) {
  // The tab is on show but `shownCompanion` stays empty, so there is no companion to recompute and
  // the hero panel is not refreshed either.
  heroShown = true;
  change.SetUserLevelInfo(expinfo(0, 11, 1));
  EXPECT_TRUE(attr.getAttrTable().has_value());
  for (int id : kCompanionIds) EXPECT_EQ(attr.getHeroAttrTable(id), nullptr);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hero panel"), 0);
}

TEST_F(LevelChangeTest, RoamingMerchantArrivesOnceWhenLevel25IsCrossed) {
  self()["level"] = 24;
  // The old level is 26 - 2 = 24, below 25, and the new one is above it, so jumping over the level
  // counts as reaching it.
  change.SetUserLevelInfo(expinfo(0, 26, 2));
  ASSERT_EQ(merchants.size(), 1u);
  // The reference holds only until the next push to the vector, which may move its elements, so it
  // must not be read after the second arrival below.
  const RoamingMerchantEntry& m = merchants[0];
  EXPECT_EQ(m.back, "board_yunyousr.png");
  EXPECT_EQ(m.title, "yunyousr");
  EXPECT_EQ(m.pic_title, "board_title_yunyousr.png");
  EXPECT_EQ(m.desc, "A merchant passes by");
  EXPECT_EQ(m.callback, "setShopAct");
  EXPECT_EQ(m.SDK_event, "Event_Shop");
  EXPECT_EQ(m.layer, "mActShop");
  change.SetUserLevelInfo(expinfo(0, 27, 1));
  EXPECT_EQ(merchants.size(), 1u);
  // The player already holds level 27 here. The merchant still comes, because the old level is
  // taken from the record, 25 - 1 = 24, and not from the player.
  change.SetUserLevelInfo(expinfo(0, 25, 1));  // from 24 exactly to 25
  EXPECT_EQ(merchants.size(), 2u);
}

TEST_F(LevelChangeTest, RoleReportAtLevel10OnTheTwoChannelBuildsOnly) {
  struct Case {
    const char* platform;
    double level, levelup;
    std::size_t reports;
  };
  // The third row goes from 8 to 12 and reports although 10 itself is skipped. The fourth starts
  // at 10 and does not, because that level was reached before.
  const Case cases[] = {{"SDK_NONE", 10, 1, 0},
                        {"SDK_FENRA_ANDROID", 10, 1, 1},
                        {"SDK_FENRA_IOS", 12, 4, 1},
                        {"SDK_FENRA_IOS", 11, 1, 0},
                        {"SDK_FENRA_ANDROID", 9, 1, 0}};
  for (const auto& c : cases) {
    reports.clear();
    platform = c.platform;
    change.SetUserLevelInfo(expinfo(0, c.level, c.levelup));
    ASSERT_EQ(reports.size(), c.reports) << c.platform << " " << c.level;
  }
  platform = "SDK_FENRA_ANDROID";
  // The last row of the table expects no report, so the list is empty here and the single entry
  // checked below comes from this call.
  change.SetUserLevelInfo(expinfo(0, 10, 1));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            (native::SdkFields{{"eventType", "2"}, {"roleId", "900001"}, {"roleName", "Kira"}, {"serverId", "7"}}));
}

TEST_F(LevelChangeTest, MalformedRecordsNeverThrow) {
  // These cover records that are no object, members of the wrong type, and a gift list that is a
  // number or holds a null beside a gift whose `obj` is a number.
  const json records[] = {json(nullptr),
                          json::array(),
                          json{{"exp", "x"}},
                          json{{"levelup", "2"}},
                          json{{"levelup", 1}, {"upLevelItems", 5}},
                          json{{"level", nullptr}, {"levelup", 1}},
                          json{{"levelup", 3}, {"upLevelItems", {nullptr, {{"prop_id", 2001}, {"obj", 1}}}}}};
  for (const json& r : records) EXPECT_NO_THROW(change.SetUserLevelInfo(r)) << r.dump();
  // The reply has no data section, so this runs a well-formed level-up against a user document
  // that was given no player.
  info.setUserInfo(json::object());
  EXPECT_NO_THROW(change.SetUserLevelInfo(expinfo(1, 2, 1)));
}

}  // namespace
