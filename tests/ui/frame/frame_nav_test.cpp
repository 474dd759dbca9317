/*
 * Drives the frame's navigation handlers, by tapping buttons or by calling them on frame->nav, and
 * checks what comes out: entries in calls, requests posted to the transport, events passed to the
 * native fake and popups added to the popup layer. The test itself hands in each server reply or
 * stored switch, so the state between a request and its answer can be checked as well. These
 * records pile up over a test, so exact checks depend on what was cleared before them.
 */
#include "ui/frame/frame_nav.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace {

using frametest::FrameTest;
using nlohmann::json;

class FrameNavigation : public FrameTest {
 protected:
  void SetUp() override {
    // The server address is set before build(), and the native calls are cleared after it, so
    // events() holds only what the test itself sets off. The frame is shown by hand because a
    // build leaves it hidden.
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    build();
    frame->UI_LAYER->setVisible(true);
    fake.clearCalls();
  }
  // The last request: its address and its items without the request number and token.
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::vector<std::string> lastItems() const {
    std::vector<std::string> items;
    std::string body = rig.transport.posts.back().body;
    size_t start = 0;
    while (start <= body.size()) {
      size_t end = body.find('&', start);
      std::string item = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (item.rfind("request_num=", 0) != 0 && item.rfind("token=", 0) != 0 && item.rfind("sig=", 0) != 0)
        items.push_back(item);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return items;
  }
  // Replies with status 200, so a refusal has to be expressed by ret in the body, as the recharge
  // test does with ret 3.
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  // Takes the first argument of each recorded call, in call order; a call recorded without
  // arguments would throw here.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& c : fake.callsNamed("setTalkingDateEvent")) out.push_back(c.args.at(0));
    return out;
  }
  size_t popupCount() const { return frame->POPUP_LAYER->getChildrenCount(); }
};

// The four buttons whose tab shows a record of its own feature: the frame asks that feature's seam, sends nothing
// itself, and switches only when the feature hands the record in.
TEST_F(FrameNavigation, EachRecordButtonAsksItsFeatureAndSwitchesOnceTheRecordIsIn) {
  struct Row {
    const char* control;
    // The whole content of calls after one tap, in order. The arena row has two entries because
    // its gate comes before its record.
    std::vector<std::string> asked;
    int tab;
  };
  const Row rows[] = {
      {"mArenaButton", {"CheckArena", "arena/info"}, kTabArena},
      {"mHomeShopButton", {"shop/info"}, kTabShop},
      {"mHomeFamilyButton", {"union/info"}, kTabFamily},
      {"mHomeTaskButton", {"task/taskinfo"}, kTabTasks},
  };
  for (const Row& r : rows) {
    // Each row starts from the home tab with nothing recorded, since the row before it left its
    // own tab open and its own switch in pendingOpen.
    frame->ShowNew(kTabHome);
    calls.clear();
    pendingOpen = nullptr;
    const size_t before = rig.transport.posts.size();
    tap(node(r.control));
    EXPECT_EQ(rig.transport.posts.size(), before) << r.control;
    EXPECT_EQ(calls, r.asked) << r.control;
    EXPECT_TRUE(shown(kTabHome)) << "no switch before the record is in: " << r.control;
    ASSERT_TRUE(pendingOpen) << r.control;
    // Plays the feature handing its record in: the switch was stored at the tap, and running it is
    // what changes the tab.
    pendingOpen();
    EXPECT_TRUE(shown(r.tab)) << r.control;
  }
}

// With the gate shut the click ends at ArenaNotOpen. No arena/info is asked for and no switch is
// stored, so nothing can open the tab later.
TEST_F(FrameNavigation, TheArenaGateIsTestedBeforeTheRecordIsAskedFor) {
  gates.arena = false;
  frame->nav.onArenaClick();
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckArena", "ArenaNotOpen"}));
  EXPECT_FALSE(pendingOpen);
}

TEST_F(FrameNavigation, ASwitchHandedInAfterTheFrameIsGoneDoesNothing) {
  frame->nav.onShopClick();
  ASSERT_TRUE(pendingOpen);
  // The stored switch outlives the frame it would act on. Running it must not reach into the
  // destroyed frame, so getting as far as SUCCEED is the whole check.
  frame.reset();
  pendingOpen();
  SUCCEED();
}

TEST_F(FrameNavigation, TheRechargeStoreOpensFromThePackListAndOnlyOnce) {
  std::vector<json> flags;
  // Stands in for the store: it keeps the flag and returns the node it added, which the handler
  // then holds in PAY_POPUP_ROOT. The flag is stored before the name is made, so the first store
  // is called store1 [{"id":1}].
  frame->seams.showPayShop = [&](const json& packs, const json& flag) -> engine::Node* {
    flags.push_back(flag);
    auto store = std::make_unique<engine::Layer>();
    store->setName("store" + std::to_string(flags.size()) + " " + packs.dump());
    return frame->POPUP_LAYER->addChild(std::move(store));
  };
  int closes = 0;
  frame->seams.closePayShop = [&](engine::Node& store) {
    ++closes;
    // The close has to take the store off the popup layer, or the later check for a single child
    // would find two.
    store.removeFromParent();
  };
  tap(node("mHomePayButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/pay/items") << "the pack list comes from the login server";
  EXPECT_EQ(events(), std::vector<std::string>{"onClickShop"});
  answer({{"ret", 0}, {"data", json::array({{{"id", 1}}})}});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_TRUE(flags[0].is_null()) << "the frame's button opens the store without the first-charge flag";
  EXPECT_EQ(frame->nav.ShopPayListData, json::array({{{"id", 1}}}));
  // Kept only to compare addresses later. This store leaves the layer when the second list
  // arrives, so the pointer must not be followed after that.
  engine::Node* first = frame->nav.PAY_POPUP_ROOT.get();
  ASSERT_NE(first, nullptr);

  // The argument waits with the request and comes out as the store's flag: lifetimecard given here
  // is flags[1] once the reply is in.
  frame->nav.onMainPay("lifetimecard");
  EXPECT_EQ(closes, 0) << "the open store stays until the new list has arrived";
  answer({{"ret", 0}, {"data", json::array({{{"id", 2}}})}});
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[1], "lifetimecard");
  EXPECT_NE(frame->nav.PAY_POPUP_ROOT.get(), first);
  EXPECT_EQ(frame->POPUP_LAYER->getChildrenCount(), 1u);

  frame->nav.onMainPay(true);
  answer({{"ret", 3}});
  EXPECT_EQ(closes, 1) << "a refused list leaves the open store alone";
  EXPECT_EQ(flags.size(), 2u);
  // The popup kit's recharge offer reaches the same handler.
  ASSERT_TRUE(ctx.onMainPay);
  ctx.onMainPay();
  EXPECT_EQ(lastUrl(), "http://login.test/pay/items");
}

// The pack list of "pay/items" absent, null or of the wrong type: the list held stays and the store opens on it
// (before, the store opened on nothing and the held list was gone).
TEST_F(FrameNavigation, APackListReplyWithoutAListKeepsTheHeldOne) {
  // Holds the list given at each opening. Inside this test the name hides the fixture's
  // shown(tab).
  std::vector<json> shown;
  frame->seams.showPayShop = [&](const json& packs, const json&) -> engine::Node* {
    shown.push_back(packs);
    return frame->POPUP_LAYER->addChild(std::make_unique<engine::Layer>());
  };
  frame->seams.closePayShop = [](engine::Node& store) { store.removeFromParent(); };
  const json packs = json::array({{{"id", 1}}});
  // Seeds the held list with id 1, so that the replies below have something to leave in place.
  frame->nav.onMainPay(nullptr);
  answer({{"ret", 0}, {"data", packs}});
  // All four replies carry ret 0, so it is the check on data, not the refusal path, that has to
  // keep the held list.
  for (const json& broken : {json{{"ret", 0}}, json{{"ret", 0}, {"data", nullptr}}, json{{"ret", 0}, {"data", "x"}},
                             json{{"ret", 0}, {"data", {{"id", 2}}}}}) {
    SCOPED_TRACE(broken.dump());
    frame->nav.onMainPay(nullptr);
    answer(broken);
    EXPECT_EQ(frame->nav.ShopPayListData, packs);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), packs);
  }
  // One opening for the seed and one for each of the four replies without a list: 1 + 4 = 5.
  EXPECT_EQ(shown.size(), 5u);
}

TEST_F(FrameNavigation, MailSendsItsEventAndLeavesTheListToTheMailPopup) {
  tap(node("mHomeMailButton"));
  EXPECT_EQ(events(), std::vector<std::string>{"onClickMail"});
  EXPECT_EQ(calls, std::vector<std::string>{"GameMailLayer:onMainMail"});
  // The emptiness test comes first because back() must not be called when nothing has been posted.
  EXPECT_TRUE(rig.transport.posts.empty() || rig.transport.posts.back().url.find("mail/info") == std::string::npos);
}

TEST_F(FrameNavigation, HelpOpensTheHelpPopupOrTheChannelsOwnHelp) {
  frame->nav.onMainHelp();
  EXPECT_EQ(popupCount(), 1u) << "the game's help text";
  frame->POPUP_LAYER->removeAllChildren();
  for (const std::string channel : {"SDK_BRISKO_ANDROID", "SDK_BRISKO_THIRD"}) {
    fake.sdkPlatform = channel;
    fake.clearCalls();
    frame->nav.onMainHelp();
    auto reports = fake.callsNamed("sdkExtraFunction");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].data, (json{{"eventType", "2"}, {"roleId", "100234"}, {"roleName", "Aldric"}, {"serverId", "7"}}));
  }
  // The layer was emptied before the loop, so zero shows that neither channel opened the game's
  // own help besides sending its report.
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(FrameNavigation, TheNoticeButtonsShowTheNoticeReadAtLogin) {
  frame->nav.onMainNotice();
  EXPECT_EQ(popupCount(), 0u) << "no notice read: nothing opens";
  // Put in by hand, as a login would have left it; the button shows the held document.
  frame->notice.UniqueNoticeData = json::array({{{"t", 1}, {"d", "Welcome"}}});
  frame->nav.onMainNotice();
  EXPECT_EQ(popupCount(), 1u);
}

TEST_F(FrameNavigation, TheHelpIconOpensTheHelpOfTheShownTab) {
  struct Row {
    int tab;
    std::string key;
  };
  for (const Row& r : {Row{5, "skill"}, Row{9, "family"}, Row{10, "luckyshop"}, Row{12, "group"},
                       Row{13, "group_heroTeam"}}) {
    frame->ShowNew(r.tab);
    ASSERT_TRUE(node("mHelpIcon")->isVisible()) << r.tab;
    tap(node("mHelpIcon"));
    ASSERT_EQ(popupCount(), 1u) << r.tab;
    // The help popup shows the first line of the key's help text.
    const json& help = gameData.getGameDataTable()["help"][r.key];
    ASSERT_TRUE(help.is_array() && !help.empty()) << r.key;
    // Cleared for each row, so that the count of 1 belongs to that row's tap alone.
    frame->POPUP_LAYER->removeAllChildren();
    engine::director().collectGarbage();
  }
  frame->ShowNew(1);
  node("mMarketLayer")->setVisible(true);
  // Called directly because the help icon is hidden on the home tab. Here the visibility of the
  // market layer decides: shown it gives the market's help, hidden it gives nothing.
  frame->nav.onUpHelpClick();
  EXPECT_EQ(popupCount(), 1u) << "the market's help";
  frame->POPUP_LAYER->removeAllChildren();
  node("mMarketLayer")->setVisible(false);
  frame->nav.onUpHelpClick();
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(FrameNavigation, TheSeeMoreToggleSlidesTheMorePanel) {
  engine::Node* panel = node("lyHomeMorePanel");
  EXPECT_FALSE(panel->isVisible());
  tap(node("onMainButtonSeeMore"));
  EXPECT_TRUE(frame->nav.IsOpenHomeMore);
  EXPECT_EQ(frame->timelines()->running(), "open");
  // Gives the slide time to finish, since the panel's resting position can be checked only then.
  run(0.5);
  calls.clear();  // the bag step of the start-up ran meanwhile
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->getPosition(), engine::Vec2(0, 0));
  tap(node("onMainButtonSeeMore"));
  EXPECT_FALSE(frame->nav.IsOpenHomeMore);
  // This string has to match the name under which the frame plays the closing timeline, letter for
  // letter.
  EXPECT_EQ(frame->timelines()->running(), "colse");
  run(0.5);
  EXPECT_FALSE(panel->isVisible());
  // The panel's buttons are bound.
  tap(node("onMainButtonSeeMore"));
  run(0.5);
  // The caption is a label inside the button, so the tap goes to its parent.
  tap(node("lbMainBtnFeedbackTtitle")->getParent());
  EXPECT_EQ(calls, std::vector<std::string>{"onFeedbackBtnClick"});
}

TEST_F(FrameNavigation, EachButtonOfTheMorePanelTakesThePanelIn) {
  for (const char* caption : {"lbMainBtnHelpTtitle", "lbMainBtnNoticeTtitle", "lbMainBtnFeedbackTtitle"}) {
    SCOPED_TRACE(caption);
    engine::Node* panel = node("lyHomeMorePanel");
    tap(node("onMainButtonSeeMore"));
    run(0.5);
    ASSERT_TRUE(panel->isVisible());
    tap(node(caption)->getParent());
    // The flag drops at the tap itself, while the panel is hidden only after its closing slide;
    // hence the second run before the visibility check.
    EXPECT_FALSE(frame->nav.IsOpenHomeMore);
    run(0.5);
    EXPECT_FALSE(panel->isVisible()) << "the panel stays out behind what its button opened";
    frame->POPUP_LAYER->removeAllChildren();
  }
}

TEST_F(FrameNavigation, TheSmeltingButtonSendsItsEventAndOpensTheSmelting) {
  tap(node("mHomeMeltButton"));
  EXPECT_EQ(events(), std::vector<std::string>{"onClickForge"});
  EXPECT_EQ(calls, std::vector<std::string>{"EquipMeltLayer:EquipMeltLayerEnter"});
  tap(node("mHomeVipButton"));
  tap(node("mHomeCompensateButton"));
  // The record is not cleared between the taps, so the smelting entry still leads the list.
  EXPECT_EQ(calls, (std::vector<std::string>{"EquipMeltLayer:EquipMeltLayerEnter", "onVipClick",
                                             "onHomeCompensateClick"}));
}

}  // namespace
