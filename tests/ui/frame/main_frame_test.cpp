/*
 * Covers the main frame from its build to the steps that follow it: root layers, the tab table,
 * label texts and parents, particles, channel reports and callbacks bound by name. Results are
 * read from the scene's nodes, from the native fake and from calls, notes and screens, where the
 * steps leave their records in order. The player document, the channel and the bonus day have to
 * be set before the frame is built. Loops that vary them therefore tear the fixture down and set
 * it up again for each row.
 */
#include "ui/frame/main_frame.h"

#include <gtest/gtest.h>

#include "engine/widgets/particle_system.h"
#include "engine/widgets/sprite.h"
#include "frame_fixture.h"

namespace {

using frametest::FrameTest;
using nlohmann::json;

// ---- root layers and the build's order

TEST_F(FrameTest, InitGameUiPutsEveryRootLayerOnTheSceneAtItsDepthAndTag) {
  frame->InitGameUi();
  const auto& kids = scene->getChildren();
  struct Row {
    engine::Node* layer;
    int z;
    int tag;
  };
  // POPUP_LAYER and POPUP_CHAT_LAYER share depth 3 and tag 3, so neither number tells them apart;
  // their places among the scene's children do, and the loop checks those too.
  const Row rows[] = {{frame->UI_LAYER, 0, engine::kInvalidTag}, {frame->POPUP_LAYER, 3, 3},
                      {frame->POPUP_CHAT_LAYER, 3, 3},          {frame->POPUP_LAYER_S, 4, 4},
                      {frame->NOTE_LAYER, 5, 5},                {frame->GUILD_LAYER, 6, 6}};
  size_t previous = 0;
  for (const Row& r : rows) {
    ASSERT_NE(r.layer, nullptr);
    EXPECT_EQ(r.layer->getParent(), scene);
    EXPECT_EQ(r.layer->getLocalZOrder(), r.z);
    EXPECT_EQ(r.layer->getTag(), r.tag);
    EXPECT_EQ(r.layer->getBoundingBox(), engine::Rect(0, 0, 640, 960));
    // Looks for the layer's place among the children. A layer that is not on the scene would end
    // at kids.size(), but the parent check above has already reported it.
    size_t at = 0;
    while (at < kids.size() && kids[at].get() != r.layer) ++at;
    EXPECT_GE(at, previous) << "the layers stack bottom to top in this order";
    previous = at;
  }
  EXPECT_FALSE(frame->UI_LAYER->isVisible()) << "the frame waits behind the entering screen";
  EXPECT_EQ(frame->POPUP_LAYER->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
  // The middle of the 640 by 960 screen, 640 / 2 = 320 and 960 / 2 = 480; with a centred anchor
  // the layer still covers exactly the whole screen.
  EXPECT_EQ(frame->POPUP_LAYER->getPosition(), engine::Vec2(320, 480));
  // Popups and notes find the new layers.
  EXPECT_EQ(ctx.roots.POPUP_LAYER.get(), frame->POPUP_LAYER);
  EXPECT_EQ(ctx.roots.NOTE_LAYER.get(), frame->NOTE_LAYER);
  EXPECT_EQ(ctx.roots.GUILD_LAYER.get(), frame->GUILD_LAYER);
  EXPECT_EQ(popupLayer(), frame->POPUP_LAYER);
}

TEST_F(FrameTest, InitGameUiRunsItsStepsInOrder) {
  frame->InitGameUi();
  // Compared as a whole, so a step added, dropped or moved fails the test. The compensation mark
  // comes first and the sign-in mark last, and other tests rely on both places.
  const std::vector<std::string> expected = {
      "setButtonNote lyHomeCompensateBtn", "InitActArr", "HomeEnter", "GameGuide:initGuide",
      "GameGuide:initHandGuide", "BattleEnter", "ChatLayer:ChatLayerEnter", "ChatLayer:ChatLayerExit",
      "GameGuide:SetBagFullEffect", "getActivityDay", "GameGuide:freeMastry", "setMainTasks",
      "GameGuide:setTaskButtonNote", "setButtonNote mHomeSignButton"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(fake.count("initGooglePay"), 1u);
  EXPECT_EQ(screens, std::vector<std::string>{"tab home"});
  // The records the frame names are the document's own, not copies.
  EXPECT_EQ(frame->UserSelfInfo, userInfo->userSelfInfo());
  EXPECT_EQ(frame->UserActiveInfo, &data()["activity"]);
  // A second call in the same login builds nothing twice.
  engine::Node* first = frame->UI_LAYER;
  // Only the layer's address is compared: a rebuild would have put a new UI_LAYER in its place.
  frame->InitGameUi();
  EXPECT_EQ(frame->UI_LAYER, first);
}

TEST_F(FrameTest, HomeIsOpenAndEveryOtherTabHidden) {
  build();
  EXPECT_TRUE(shown(1));
  for (int t = 2; t <= kMainTabCount; ++t) EXPECT_FALSE(shown(t)) << "tab " << t;
  EXPECT_FALSE(node("mBigTitleLayer")->isVisible());
  EXPECT_FALSE(node("mHelpIcon")->isVisible());
  EXPECT_FALSE(node("mCommonMoneyLayer")->isVisible());
  // The open tab is marked by a glow child of its button, found by its tag. Its depth of 1 puts it
  // below the icon at 2 and the caption at 3.
  auto* glow = node("mMainButton1")->getChildByTag(TabSwitch::kHighlightTag);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(glow)->getSpriteFrameName(), "eff_btn_zhuye.png");
  EXPECT_EQ(glow->getLocalZOrder(), 1);
}

TEST_F(FrameTest, TheTabTableHoldsFourteenRows) {
  build();
  struct Row {
    int tab;
    const char* layer;
    // Stands for two table fields at once: a tab with a gate has both a check and a note, and a
    // tab without one has neither.
    bool gated;
    // No value means that the tab has no title key at all, which is not the same as an empty key.
    std::optional<std::string> title;
    bool help;
  };
  const Row rows[] = {{1, "mHomeLayer", false, std::nullopt, false},   {2, "mMapLayer", false, "map", false},
                      {3, "mEquipLayer", false, "equip", false},       {4, "mBagLayer", false, "bag", false},
                      {5, "mSkillLayer", true, std::nullopt, true},    {6, "mHeroLayer", true, "mercenary", false},
                      {7, "mArenaLayer", true, "pvp", false},          {8, "mPvpLayer", false, std::nullopt, false},
                      {9, "mFamilyLayer", true, "guild", true},        {10, "mShopLayer", false, "shopall", true},
                      {11, "mActLayer", false, std::nullopt, false},   {12, "mGroupLayer", true, "teamduobao", true},
                      {13, "mTeamLayer", true, "hfqunp", true},        {14, "mTasksLayer", false, std::nullopt, false}};
  for (const Row& r : rows) {
    MainTabEntry e = frame->tabs.table.entry(r.tab);
    EXPECT_EQ(e.layer, node(r.layer)) << r.tab;
    EXPECT_EQ(static_cast<bool>(e.check), r.gated) << r.tab;
    EXPECT_EQ(static_cast<bool>(e.note), r.gated) << r.tab;
    EXPECT_TRUE(e.enter) << r.tab;
    EXPECT_EQ(e.title, r.title) << r.tab;
    EXPECT_EQ(e.needHelp, r.help) << r.tab;
    // Only tabs 1 to 6 have a numbered button in the bottom bar, and the tag of each has to be its
    // tab number. Tabs 8 and 11 are reached from home buttons, checked after the loop.
    if (r.tab <= 6) {
      EXPECT_EQ(node("mMainButton" + std::to_string(r.tab))->getTag(), r.tab);
    }
  }
  EXPECT_EQ(node("mHomeGroupButton")->getTag(), 8) << "the home PvP entry switches by its tag";
  EXPECT_EQ(node("mHomeActButton")->getTag(), 11);
  // Nine tabs have an exit step. The loop runs over all the tabs, so it also checks that the other
  // five, 2, 4, 5, 6 and 7, have none.
  const int withExit[] = {1, 3, 8, 9, 10, 11, 12, 13, 14};
  for (int t = 1; t <= kMainTabCount; ++t) {
    bool expectExit = std::find(std::begin(withExit), std::end(withExit), t) != std::end(withExit);
    EXPECT_EQ(static_cast<bool>(frame->tabs.table.entry(t).exit), expectExit) << t;
  }
}

TEST_F(FrameTest, LabelsTakeTheirTexts) {
  build();
  struct Row {
    const char* label;
    std::string text;
  };
  // The expected texts are looked up, not written out, so rewording a text does not fail the test.
  // Many labels use their own name as the key; others borrow one, as lbBtnTiaoZhan2 does from
  // lbBtnTiaoZhan.
  const Row rows[] = {
      {"lb_menu_main", lan.KHMultiLan("lb_menu_main")},
      {"lb_menu_keeper", lan.KHMultiLan("lb_menu_keeper")},
      {"lbActNewDesc", lan.KHMultiLan("lbActNewDesc")},
      {"lbMainBtnPayTtitle", lan.KHMultiLan("lbMainBtnPayTtitle")},
      {"lbMainCompensateTtitle", lan.KHMultiLan("lbMainCompensateTtitle")},
      {"lbInfoGuildWarTitle", lan.KHMultiLan("lbInfoGuildWarTitle")},
      {"lbBtnTiaoZhan2", lan.KHMultiLan("lbBtnTiaoZhan")},
      {"mEquipBattleValueTitle", lan.KHMultiLan("equip_battle_value_title")},
      {"mMainBattleValueTitle", lan.KHMultiLan("equip_battle_value_title")},
      {"lbMainBtnHelpTtitle", lan.KHMultiLan("lbBtnMoreHelp")},
      {"lbMainBtnNoticeTtitle", lan.KHMultiLan("lbBtnMoreNotice")},
      {"lbActLevelMore", lan.KHMultiLan("lbMainBtnMoreTtitle")},
      {"lbTitleBattleFilghtData", lan.KHMultiLan("title_subTitle_tongji")},
      {"lb_guild_go_boss", lan.KHMultiLan("guild_lb_go_boss")},
      {"lb_guild_home_Guildwar", lan.KHMultiLan("lbTitleGuildWar")},
      {"lbMainBtnHeroTokenTtitle", lan.MultiLan("lbMainBtnHeroTokenTtitle")},
      {"mHomeLayerServeTimeDesc", lan.MultiLan("mHomeLayerServeTimeDesc")},
      {"lb_guild_home_guildwar_desc", lan.MultiLan("lb_guild_home_guildwar_desc")},
      {"lbMainBtnFeedbackTtitle", lan.MultiLan("playerinfo_button6")},
      {"lb_home_act_today", lan.MultiLan("GAL_act_today_3")},
  };
  for (const Row& r : rows) {
    auto* l = dynamic_cast<engine::Label*>(node(r.label));
    ASSERT_NE(l, nullptr) << r.label;
    EXPECT_EQ(l->getString(), r.text) << r.label;
    // A label that still reads as its own name has not received a text.
    EXPECT_NE(l->getString(), r.label) << r.label << " needs an English text";
  }
  EXPECT_TRUE(dynamic_cast<engine::Label*>(node("lb_guild_go_boss"))->hasOutline());
  EXPECT_TRUE(dynamic_cast<engine::Label*>(node("lb_menu_bag"))->hasOutline());
}

TEST_F(FrameTest, TheFightNumberStandsFiveUnitsRightOfItsTitle) {
  build();
  // The title's width depends on its text, so the number can be placed only once that text is set.
  // A title at x 20 that is 100 wide puts the number at 20 + 100 + 5 = 125.
  engine::Node* title = node("mMainBattleValueTitle");
  EXPECT_FLOAT_EQ(node("mHomeUserFightnum")->getPositionX(),
                  title->getPositionX() + title->getContentSize().width + 5);
}

TEST_F(FrameTest, LabelsAndIconsMoveUnderTheirButtonsWhereTheyStood) {
  build();
  for (int i = 1; i <= 6; ++i) {
    engine::Node* button = node("mMainButton" + std::to_string(i));
    engine::Node* icon = node("mMainicon" + std::to_string(i));
    EXPECT_EQ(icon->getParent(), button);
    EXPECT_EQ(icon->getLocalZOrder(), 2);
  }
  const char* menu[] = {"lb_menu_main", "lb_menu_battle", "lb_menu_equip", "lb_menu_bag", "lb_menu_skill",
                        "lb_menu_keeper"};
  // The captions count from 0 and the buttons from 1, so lb_menu_main at index 0 belongs to
  // mMainButton1.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(node(menu[i])->getParent(), node("mMainButton" + std::to_string(i + 1)));
    EXPECT_EQ(node(menu[i])->getLocalZOrder(), 3);
  }
  struct Row {
    const char* label;
    const char* button;
    engine::Vec2 onScreen;  // where the layout puts the label
  };
  const Row rows[] = {{"lbMainBtnGiftTtitle", "mHomeGiftButton", {62, 614}},
                      {"lbMainBtnRankTtitle", "mHomeRankButton", {578, 614}},
                      {"lbMainCompensateTtitle", "mHomeCompensateButton", {62, 194}},
                      {"lbActLevelMore", "btnActLevelMore", {540, 742}},
                      {"lbBtnGuildRefresh", "mFamilyButton1", {110, 668}},
                      {"lbBtnGuildRank", "mFamilyButton8", {440, 474}},
                      {"lbBtnGuildWar", "mBtnGuildAct1", {560, 474}}};
  for (const Row& r : rows) {
    engine::Node* l = node(r.label);
    EXPECT_EQ(l->getParent(), node(r.button)) << r.label;
    // After the move the label's position is relative to its button. Converting it through the
    // parent gives the place on the screen, which must be the one it had before; the tolerance
    // allows for float rounding.
    engine::Vec2 world = l->getParent()->convertToWorldSpace(l->getPosition());
    EXPECT_NEAR(world.x, r.onScreen.x, 0.01) << r.label;
    EXPECT_NEAR(world.y, r.onScreen.y, 0.01) << r.label;
  }
}

TEST_F(FrameTest, TheParticleAnchorsGetTheirEffects) {
  build();
  struct Row {
    const char* anchor;
    const char* file;
    float sx, sy;
  };
  // The fire is flattened, 0.5 wide by 0.3 high, while the smoke keeps its proportions at 0.3 both
  // ways, so the two scales are checked separately.
  for (const Row& r : {Row{"ly_part_aream_fire_1", "fire", 0.5f, 0.3f}, Row{"ly_part_aream_fire_2", "fire", 0.5f, 0.3f},
                       Row{"ly_part_smelt_smoke", "smoke", 0.3f, 0.3f}, Row{"ly_part_shop_smoke", "smoke", 0.3f, 0.3f}}) {
    auto effects = uitest::nodesOf<engine::ParticleSystem>(*node(r.anchor));
    // More than one effect under an anchor would mean that it was filled twice.
    ASSERT_EQ(effects.size(), 1u) << r.anchor;
    EXPECT_NE(effects[0]->getFileName().find(r.file), std::string::npos) << r.anchor;
    EXPECT_FLOAT_EQ(effects[0]->getScaleX(), r.sx);
    EXPECT_FLOAT_EQ(effects[0]->getScaleY(), r.sy);
  }
}

// ---- what the player document decides

TEST_F(FrameTest, TheCompensationEntryShowsOnlyWhileSomethingWaits) {
  struct Row {
    // No value means that the field is absent from the document, a case of its own beside 0; both
    // remove the entry.
    std::optional<json> needIndemnity;
    bool kept;
  };
  for (const Row& r : {Row{std::nullopt, false}, Row{0, false}, Row{1, true}, Row{2, true}}) {
    // The frame builds once per login, so each row needs a fresh one. The document is changed
    // after SetUp and before InitGameUi, which is when the frame reads it.
    TearDown();
    SetUp();
    if (r.needIndemnity) {
      data()["needIndemnity"] = *r.needIndemnity;
    } else {
      data().erase("needIndemnity");
    }
    frame->InitGameUi();
    engine::Node* entry = node("lyHomeCompensateBtn");
    ASSERT_NE(entry, nullptr) << "the owner table never names a destroyed node";
    // A removed entry is detached from its parent but still found by name, so its parent, not its
    // existence, tells whether it was kept.
    EXPECT_EQ(entry->getParent() != nullptr, r.kept);
    // The home page, a layout of its own, stands in the frame's home layer and holds the entry.
    ASSERT_NE(node("mHomePage"), nullptr);
    EXPECT_EQ(node("mHomePage")->getParent(), node("mHomeLayer"));
    EXPECT_EQ(entry->getParent() == node("mHomePage"), r.kept);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().button, "lyHomeCompensateBtn") << "marked first, whatever follows";
    EXPECT_EQ(notes.front().pos, engine::Vec2(74, 76));
    EXPECT_EQ(notes.front().scale, 1);
  }
}

TEST_F(FrameTest, TheBonusDayShowsDaysOneToEight) {
  struct Row {
    double day;
    bool shown;
  };
  // Days 1 and 8 are the ends of the range, with 0 and 9 just outside it; 2.5 lies inside but is
  // not a whole day, so it shows nothing.
  for (const Row& r : {Row{0, false}, Row{1, true}, Row{8, true}, Row{9, false}, Row{2.5, false}}) {
    TearDown();
    SetUp();
    // Has to be set before build(), which asks for the day once while it puts the frame together.
    activityDay = r.day;
    build();
    EXPECT_EQ(node("ly_home_act_today")->isVisible(), r.shown) << r.day;
    if (r.shown) {
      EXPECT_EQ(dynamic_cast<engine::Label*>(node("lb_home_act_today"))->getString(),
                lan.MultiLan("GAL_act_today_" + jsonx::numberText(r.day)));
    }
  }
}

TEST_F(FrameTest, TheSignInMarkWaitsForTodaysSignIn) {
  data()["sign_day"]["is_sign"] = true;
  frame->InitGameUi();
  // Other buttons may still be marked, so each note is checked for this one name instead of
  // expecting an empty list.
  for (const auto& n : notes) EXPECT_NE(n.button, "mHomeSignButton");

  TearDown();
  SetUp();
  frame->InitGameUi();
  ASSERT_FALSE(notes.empty());
  // The sign-in mark is the last step of the build, so it is the last note.
  const auto& mark = notes.back();
  EXPECT_EQ(mark.button, "mHomeSignButton");
  engine::Size s = node("mHomeSignButton")->getContentSize();
  // The mark sits at 85 percent of the button's width and height; on a button of 100 by 80 that is
  // the point 85, 68.
  EXPECT_FLOAT_EQ(mark.pos.x, s.width * 0.85f);
  EXPECT_FLOAT_EQ(mark.pos.y, s.height * 0.85f);
}

// ---- the frame appearing, and the steps after the build

TEST_F(FrameTest, TheBagStepThenTheFrameAppearsBehindTheEnteringScreen) {
  // With the bag seam and the entering screen's seam both empty, nobody else can show the frame,
  // so it has to appear by itself.
  frame->seams.BagLayerEnter = {};
  frame->seams.GameEnteringFinish = {};
  build();
  // The waits add up from the build: nothing has run at 0.005 s, the bag information has been made
  // by 0.015 s, the frame is still hidden at 0.315 s and visible at 0.715 s.
  run(0.005);
  EXPECT_TRUE(calls.empty());
  run(0.01);
  EXPECT_EQ(calls, std::vector<std::string>{"GENERATE_BAG_INFO"});
  run(0.3);
  EXPECT_FALSE(frame->UI_LAYER->isVisible());
  EXPECT_TRUE(screens.empty());
  run(0.4);
  EXPECT_TRUE(frame->UI_LAYER->isVisible());
  EXPECT_EQ(screens, std::vector<std::string>{"frame"});
}

TEST_F(FrameTest, TheBuiltBagHandsOverToTheEnteringScreen) {
  build();
  run(0.05);
  EXPECT_EQ(calls, (std::vector<std::string>{"GENERATE_BAG_INFO", "BagLayer:BagLayerEnter"}));
  run(1);
  EXPECT_FALSE(frame->UI_LAYER->isVisible()) << "the entering screen decides when the frame shows";
  // The test stands in for the entering screen here. The call both shows the layer and reports the
  // screen, as the frame's own delayed appearance does.
  frame->showFrame();
  EXPECT_TRUE(frame->UI_LAYER->isVisible());
  EXPECT_EQ(screens, std::vector<std::string>{"frame"});
}

TEST_F(FrameTest, TheEnteringScreensEndIsCalledWhenTheBagIsNotBuilt) {
  // Only the bag seam is emptied. The frame then calls GameEnteringFinish itself but stays hidden,
  // since showing it is still left to the entering screen.
  frame->seams.BagLayerEnter = {};
  build();
  run(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"GENERATE_BAG_INFO", "GameEnteringFinish"}));
  EXPECT_FALSE(frame->UI_LAYER->isVisible());
}

TEST_F(FrameTest, NativeEventsReachTheirHandlersWhileTheRunLives) {
  build();
  // Both events are raised on the native fake and then dispatched through the director, yet each
  // handler is expected to run just once.
  fake.raiseEvent(native::kNotificationDelayEnter);
  fake.raiseEvent(native::kNotificationGooglePayBuyFinish);
  engine::director().events().dispatchCustom(native::kNotificationDelayEnter);
  engine::director().events().dispatchCustom(native::kNotificationGooglePayBuyFinish);
  EXPECT_EQ(calls, (std::vector<std::string>{"gameEntranceDelay", "googlePlayRefreshDiamond"}));
  calls.clear();
  // The frame itself still exists at this point, so it is the end of the run, not the frame's
  // destruction, that takes the listeners away.
  runLife.end();
  engine::director().events().dispatchCustom(native::kNotificationDelayEnter);
  engine::director().events().dispatchCustom(native::kNotificationGooglePayBuyFinish);
  EXPECT_TRUE(calls.empty()) << "the ended run's listeners are gone";
}

TEST_F(FrameTest, AReleaseBuildStopsPrintingOnceTheFrameIsBuilt) {
  // The run's configuration is replaced before the build, because the build is where the release
  // setting is acted on.
  loadRun(R"({"ReleaseVersion": 1, "ProjectType": "VEX", "Language": "EN"})");
  // The silence flag belongs to the engine, not to the frame, so it is put to a known value first;
  // otherwise one left over from elsewhere could pass the check.
  engine::setLogSilenced(false);
  frame->InitGameUi();
  EXPECT_TRUE(engine::logSilenced());
}

TEST_F(FrameTest, ATestBuildKeepsPrinting) {
  engine::setLogSilenced(false);
  frame->InitGameUi();
  EXPECT_FALSE(engine::logSilenced());
}

// ---- channels

TEST_F(FrameTest, TheRoleReportGoesToTheThreeChannelsThatTakeIt) {
  self()["name"] = "Al \"the\" \\ Bold";
  struct Row {
    std::string channel;
    std::map<std::string, std::string> fields;  // empty: no report
  };
  // The report for this channel is one JSON text inside a field. It is compared character by
  // character, so the order of its keys matters, and so does writing the level as "32" and not as
  // a number.
  const std::string uc =
      R"({"roleId":"100234","roleName":"Al \"the\" \\ Bold","roleLevel":"32","zoneId":"7","zoneName":"Aurora \"7\""})";
  const Row rows[] = {
      {"SDK_UC_ANDROID", {{"loginGameRole", "loginGameRole"}, {"str", uc}}},
      {"SDK_OPPO_ANDROID",
       {{"gameid", "oppo-77"}, {"service", "Aurora \"7\""}, {"roleName", "Al \"the\" \\ Bold"}, {"roleLevel", "32"}}},
      {"SDK_FENRA_ANDROID",
       {{"eventType", "0"},
        {"roleId", "100234"},
        {"roleName", "Al \"the\" \\ Bold"},
        {"serverId", "7"},
        {"serverName", "Aurora \"7\""},
        {"gameName", "Orrindel"},
        {"gameVersion", "1.0.0"}}},
      {"SDK_FENRA_VN_ANDROID", {}},
      {"SDK_NONE", {}},
  };
  for (const Row& r : rows) {
    fake.clearCalls();
    fake.sdkPlatform = r.channel;
    TearDown();
    SetUp();
    // The name is set again because SetUp starts from a fresh player. Its quotes and backslash
    // would break a JSON text put together without escaping.
    self()["name"] = "Al \"the\" \\ Bold";
    frame->InitGameUi();
    auto reports = fake.callsNamed("sdkExtraFunction");
    if (r.fields.empty()) {
      EXPECT_TRUE(reports.empty()) << r.channel;
      continue;
    }
    ASSERT_EQ(reports.size(), 1u) << r.channel;
    std::map<std::string, std::string> got;
    // Each value has to be a string; get throws on a number and so fails the test. Collecting them
    // in a map makes the order of the outer fields irrelevant.
    for (auto& [k, v] : reports[0].data.items()) got[k] = v.get<std::string>();
    EXPECT_EQ(got, r.fields) << r.channel;
    if (r.channel == "SDK_UC_ANDROID") {
      // With exceptions turned off, parse returns a discarded value for malformed text, which is
      // what this checks for.
      EXPECT_FALSE(json::parse(got["str"], nullptr, false).is_discarded());
    }
  }
}

TEST_F(FrameTest, TheUserCentreButtonStandsOnFenraAndBriskoChannels) {
  for (const std::string channel : {"SDK_FENRA_VN_ANDROID", "SDK_BRISKO_THIRD", "SDK_NONE"}) {
    fake.sdkPlatform = channel;
    fake.clearCalls();
    TearDown();
    SetUp();
    build();
    // The button is looked for by its picture, below the home layer; a null result means that this
    // channel has none.
    engine::Button* centre = uitest::buttonWithFrame(*node("mHomeLayer"), "Event_btn_04.png");
    EXPECT_EQ(centre != nullptr, channel != "SDK_NONE") << channel;
    if (!centre) continue;
    // The place is a share of the 640 by 960 screen: 640 * 0.19 = 121.6 across and 960 * 0.77 =
    // 739.2 up.
    EXPECT_NEAR(centre->getPositionX(), 640 * 0.19, 0.01);
    EXPECT_NEAR(centre->getPositionY(), 960 * 0.77, 0.01);
    EXPECT_EQ(centre->getTitle(), lan.MultiLan("fenra_showCenter"));
    centre->activate();
    EXPECT_EQ(fake.count("showCenter"), 1u);
  }
}

// Runs without the fixture: the platform test is static, and the review mode is asked of a bare
// MainFrame given nothing but a channel.
TEST(FrameChannels, FenraAndBriskoChannelsAndTheReviewMode) {
  const char* fenra[] = {"SDK_FENRA_IOS",        "SDK_FENRA_ANDROID",    "SDK_FENRA_VN_IOS", "SDK_FENRA_VN_ANDROID",
                         "SDK_FENRA_TH_IOS",     "SDK_FENRA_TH_ANDROID", "SDK_FENRA_XMT_IOS", "SDK_FENRA_XMT_ANDROID",
                         "SDK_BRISKO_ANDROID",   "SDK_BRISKO_THIRD"};
  for (const char* c : fenra) EXPECT_TRUE(MainFrame::IsFenraPlartform(c)) << c;
  // Near misses are refused as well: the bare SDK_FENRA without a suffix, and a listed name in
  // lower case.
  for (const char* c : {"SDK_NONE", "SDK_WEIBO_IOS", "SDK_FENRA", "sdk_fenra_ios", ""})
    EXPECT_FALSE(MainFrame::IsFenraPlartform(c)) << c;

  MainFrame f;
  std::string channel = "SDK_FENRA_IOS";
  FrameDeps deps;
  // The channel is captured by reference, so assigning to it below changes what the frame sees
  // without configuring it again.
  deps.sdkPlatform = [&channel] { return channel; };
  f.configure(std::move(deps));
  EXPECT_FALSE(f.IsInExamine()) << "the flag is off in every build";
  f.FENRA_IN_EXAMINE = true;
  // With the flag on, SDK_WEIBO_IOS counts as under review although it is not one of the platforms
  // listed above; SDK_NONE does not.
  for (const std::string c : {"SDK_FENRA_IOS", "SDK_BRISKO_THIRD", "SDK_WEIBO_IOS"}) {
    channel = c;
    EXPECT_TRUE(f.IsInExamine()) << c;
  }
  channel = "SDK_NONE";
  EXPECT_FALSE(f.IsInExamine());
}

// ---- the small shared functions

TEST_F(FrameTest, DelayTimeCallfuncRunsOnceAndGoesWithItsNode) {
  int ran = 0;
  auto* holder = scene->makeChild<engine::Node>();
  MainFrame::DelayTimeCallfunc(holder, 0.5f, [&] { ++ran; });
  // The call is due at 0.5 s: it has not run at 0.45 s and has run once by 0.55 s. The two further
  // seconds show that it does not repeat.
  run(0.45);
  EXPECT_EQ(ran, 0);
  run(0.1);
  EXPECT_EQ(ran, 1);
  run(2);
  EXPECT_EQ(ran, 1);

  auto* doomed = scene->makeChild<engine::Node>();
  MainFrame::DelayTimeCallfunc(doomed, 0.5f, [&] { ++ran; });
  doomed->removeFromParent();
  run(1);
  EXPECT_EQ(ran, 1) << "the call went with its node";

  // A null node and an empty function are both accepted and do nothing; the wait goes well past
  // their 0.1 s, and the count stays at 1.
  MainFrame::DelayTimeCallfunc(nullptr, 0.1f, [&] { ++ran; });
  MainFrame::DelayTimeCallfunc(holder, 0.1f, {});
  run(1);
  EXPECT_EQ(ran, 1);
}

TEST_F(FrameTest, TheCompanionTableIsRebuiltInStaticOrder) {
  // Takes one worn list out of the document, so that the refresh has to make it again; the loop
  // below finds it for this id too.
  data()["equip"].erase("hero_12");
  frame->refreshHeroInfoTable();
  ASSERT_TRUE(frame->HeroInfoTable.has_value());
  std::vector<double> ids;
  for (const json& row : gameData.getGameDataTable()["hero"])
    if (row.value("htype", 0) == 2) ids.push_back(row["id"].get<double>());
  ASSERT_EQ(frame->HeroInfoTable->size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const HeroInfoEntry& e = (*frame->HeroInfoTable)[i];
    EXPECT_EQ((*e.staticData)["id"].get<double>(), ids[i]);
    // May be null on both sides, for a companion that the player has no record of.
    EXPECT_EQ(e.dynamicData, userInfo->getHero(ids[i]));
    EXPECT_FALSE(e.bChange);
    EXPECT_FALSE(e.button.alive());
    const std::string key = "hero_" + jsonx::numberText(ids[i]);
    ASSERT_TRUE(data()["equip"].contains(key)) << "a missing worn list is made in the document";
    // Compares addresses: the entry has to point at the list inside the player document, so that
    // changes made there show through it.
    EXPECT_EQ(e.equip, &data()["equip"][key]);
  }
  EXPECT_NE((*frame->HeroInfoTable)[0].dynamicData, nullptr) << "companion 11 has a record in the fixture";
  // The table is full at this point, so a refresh that only appended would double its size.
  frame->refreshHeroInfoTable();
  EXPECT_EQ(frame->HeroInfoTable->size(), ids.size()) << "every call starts from scratch";
}

TEST_F(FrameTest, EveryFrameCallbackIsBound) {
  const char* names[] = {"ShowNew",         "onMainMelt",     "onMainPay",         "onVipClick",
                         "onMainHelp",      "onMainNotice",   "onMainMail",        "onUpHelpClick",
                         "mClickHomeTask",  "onFightBoss",    "onBattleQuick",     "onBattleMap",
                         "onBattleCount",   "onBattleSetting", "onClickSeeMore",   "onHomeHelpClick",
                         "onHomeNoticeClick", "onHomeFeedbackClick", "onArenaClick", "onShopClick",
                         "onFamilyClick",   "onHomeCompensateClick"};
  // Asked before build(), so the handlers have to be registered ahead of it.
  for (const char* n : names) EXPECT_TRUE(frame->QuorLayer.hasHandler(n)) << n;
  build();
  // The frame's own controls call them: the battle view's buttons reach the battle seams.
  engine::Node* battle = node("mBattleLayer");
  // Both layers are shown by hand: the frame waits hidden after a build, and no tab switch has
  // opened the battle view.
  battle->setVisible(true);
  frame->UI_LAYER->setVisible(true);
  tap(node("mFightBossButton"));
  tap(node("mBattleFastFightButton"));
  tap(node("mBattleMapButton"));
  EXPECT_EQ(calls, (std::vector<std::string>{"onFightBoss", "onBattleQuick", "onBattleMap"}));
}

TEST_F(FrameTest, TheBottomBarSwitchesTabsByTap) {
  build();
  frame->UI_LAYER->setVisible(true);
  // The button carries its tab number as its tag, so mMainButton3 opens tab 3, the equipment. Only
  // this switch is in screens, without the entry for the home tab that the build made.
  tap(node("mMainButton3"));
  EXPECT_TRUE(shown(3));
  EXPECT_EQ(screens, std::vector<std::string>{"tab equip"});
  tap(node("mMainButton1"));
  EXPECT_TRUE(shown(1));
}

}  // namespace
