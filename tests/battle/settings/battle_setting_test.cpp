/*
 * Follows the settings popup from the saved id list to its marks, on to the request and back. One
 * test covers the mapping between ids and the six marks; the others open the real popup, and the
 * save test reads the posted body from the fake transport and answers it. The saved list sits in
 * the player's record, which the chat reads too, so that record shows what a save or a refusal
 * left behind.
 */
#include "battle/settings/battle_setting.h"

#include <gtest/gtest.h>

#include "battle/screenshot_fixture.h"
#include "guild/chat/chat_message.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// Marks 0 to 4 stand for ids 101 to 105 and mark 5 for 201. Other ids and entries that are no
// integers are dropped, so the row with 106, 103, a string and 1.5 becomes ids=103. The parameter
// follows the order of the marks, not of the list.
TEST(BattleSettingIds, MarksAndTheSavedParameter) {
  struct Row {
    json list;
    SettingMarks marks;
    std::string ids;
  };
  const Row rows[] = {
      {nullptr, {}, "ids="},
      {json::array(), {}, "ids="},
      {json::array({201, 101}), {true, false, false, false, false, true}, "ids=101,201"},
      {json::array({106, 103, "x", 1.5}), {false, false, true, false, false, false}, "ids=103"},
      {json::object({{"201", 1}}), {}, "ids="},
      {json::array({105, 104, 103, 102, 101, 201}), {true, true, true, true, true, true}, "ids=101,102,103,104,105,201"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(settingMarksOf(r.list), r.marks) << r.list.dump();
    EXPECT_EQ(settingIdsParameter(settingMarksOf(r.list)), r.ids) << r.list.dump();
  }
}

class BattleSettingTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    BattleSettingDeps d;
    d.userSelfInfo = [this] { return &self(); };
    setting.configure(std::move(d));
    build();
    frame->UI_LAYER->setVisible(true);
  }
  void TearDown() override {
    // The sprite cache is one shared instance, so a sheet left loaded would carry over into the
    // next test.
    engine::SpriteFrameCache::instance().unloadSheet("Arena");
    FrameTest::TearDown();
  }
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  // Counts from 1, the icon array from 0: toggle(6) taps the icon of id 201.
  void toggle(int t) { tap(setting.mBattleSettingIcon[t - 1]); }

  BattleSetting setting;
};

TEST_F(BattleSettingTest, OpeningShowsTheSavedListAndCancelForgetsTheMarks) {
  self()["setting"] = nullptr;
  setting.BattleSettingEnter();
  ASSERT_TRUE(setting.shown());
  EXPECT_EQ(setting.marks(), SettingMarks{});
  EXPECT_EQ(setting.mTitleGameSetting->getString(), lan.KHMultiLan("game_setting_title"));
  EXPECT_EQ(setting.mColor[3]->getString(), lan.MultiLan("CD_equipColor_4"));
  EXPECT_EQ(setting.mDesc5->getTitle(), lan.MultiLan("set_desc5"));
  toggle(3);
  EXPECT_TRUE(setting.marks()[2]);
  const size_t posts = rig.transport.posts.size();
  tap(setting.mDesc6);
  EXPECT_FALSE(setting.shown());
  EXPECT_EQ(rig.transport.posts.size(), posts) << "a cancel sends nothing";
  engine::Node* first = setting.popupRoot();
  setting.BattleSettingEnter();
  EXPECT_EQ(setting.popupRoot(), first) << "built once, then shown again";
  EXPECT_EQ(setting.marks(), SettingMarks{}) << "toggle 3 is off again";
}

TEST_F(BattleSettingTest, SavingSendsTheMarksAndKeepsTheServersList) {
  self()["setting"] = json::array({201, 101, 106});
  setting.BattleSettingEnter();
  EXPECT_EQ(setting.marks(), (SettingMarks{true, false, false, false, false, true}));
  tap(setting.mDesc5);
  EXPECT_NE(lastBody().find("ids=101%2C201"), std::string::npos) << lastBody();

  // A refusal leaves the popup open with the player's marks and the list as it was.
  toggle(6);
  tap(setting.mDesc5);
  // The refused reply carries an empty list: with a ret other than 0 its data must not reach the
  // player's record.
  answer({{"ret", 1004}, {"data", {{"setting", json::array()}}}});
  EXPECT_TRUE(setting.shown());
  EXPECT_FALSE(setting.marks()[5]);
  EXPECT_EQ(self()["setting"], json::array({201, 101, 106}));
  EXPECT_FALSE(getCanTalk(&self())) << "the chat reads the same list";

  // Success: the list is the server's reply, and without 201 the chat is on again.
  toggle(1);
  tap(setting.mDesc5);
  EXPECT_NE(lastBody().find("ids=&"), std::string::npos) << "nothing behind ids= with every toggle off: " << lastBody();
  // The reply names 105 although no id was sent, which tells the server's list apart from the
  // popup's own marks.
  answer({{"ret", 0}, {"data", {{"setting", json::array({105})}}}});
  EXPECT_FALSE(setting.shown());
  EXPECT_EQ(self()["setting"], json::array({105}));
  EXPECT_TRUE(getCanTalk(&self())) << "the chat is on again";
  setting.BattleSettingEnter();
  EXPECT_EQ(setting.marks(), (SettingMarks{false, false, false, false, true, false}));
}

using BattleSettingScreenshots = battletest::Screenshots<BattleSettingTest>;

TEST_F(BattleSettingScreenshots, TheSettings) {
  // Two ids on and four off, so the picture shows toggles in both states.
  self()["setting"] = json::array({102, 201});
  setting.BattleSettingEnter();
  shoot("settings/settings");
}

}  // namespace
