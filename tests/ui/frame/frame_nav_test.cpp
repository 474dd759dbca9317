#include "ui/frame/frame_nav.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace {

using frametest::FrameTest;
using nlohmann::json;

class FrameNavigation : public FrameTest {
 protected:
  void SetUp() override {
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
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& c : fake.callsNamed("setTalkingDateEvent")) out.push_back(c.args.at(0));
    return out;
  }
  size_t popupCount() const { return frame->POPUP_LAYER->getChildrenCount(); }
};

// The four handlers that fetch a tab's record: the request, and on result code 0 the record and the switch.
TEST_F(FrameNavigation, EachOpeningRequestStoresItsRecordThenSwitches) {
  struct Row {
    const char* control;  // the frame control that calls the handler
    const char* interfaceName;
    std::vector<std::string> items;
    int tab;
    std::function<json()> stored;
  };
  const json payload = {{"info", {{"id", 5}, {"list", json::array()}}}, {"rank", 12}};
  const Row rows[] = {
      {"mArenaButton", "arena/info", {}, 7, [this] { return frame->nav.UserArenaInfo; }},
      {"mHomeShopButton", "shop/info", {"id=3"}, 10, [this] { return frame->nav.UserShopInfo; }},
      {"mHomeFamilyButton", "union/info", {"id=3"}, 9,
       [this] { return frame->nav.UserFamilyInfo; }},
      {"mHomeTaskButton", "task/taskinfo", {}, 14, [this] { return *frame->nav.UserTasksInfo; }},
  };
  for (const Row& r : rows) {
    frame->ShowNew(1);
    size_t before = rig.transport.posts.size();
    tap(node(r.control));
    ASSERT_EQ(rig.transport.posts.size(), before + 1) << r.control;
    EXPECT_EQ(lastUrl(), std::string("http://game.test/") + r.interfaceName);
    EXPECT_EQ(lastItems(), r.items) << r.interfaceName;

    // A refusal leaves everything as it was.
    answer({{"ret", 7}, {"data", payload}});
    EXPECT_TRUE(shown(1)) << r.interfaceName;
    EXPECT_NE(r.stored(), payload) << r.interfaceName;

    tap(node(r.control));
    answer({{"ret", 0}, {"data", payload}});
    EXPECT_TRUE(shown(r.tab)) << r.interfaceName;
    EXPECT_EQ(r.stored(), payload) << r.interfaceName;
  }
  EXPECT_EQ(frame->nav.UserTasksInfo, &frame->nav.fetchedTasks) << "the fetched task state replaces the login one";
  EXPECT_EQ(data()["task"], (json{{"daily", json::object()}, {"main", json::array()}}));
}

TEST_F(FrameNavigation, PressingAgainWhileShownReplacesTheRecordWithoutARedraw) {
  frame->nav.onArenaClick();
  answer({{"ret", 0}, {"data", {{"n", 1}}}});
  ASSERT_TRUE(shown(7));
  calls.clear();
  frame->nav.onArenaClick();
  answer({{"ret", 0}, {"data", {{"n", 2}}}});
  EXPECT_EQ(frame->nav.UserArenaInfo, (json{{"n", 2}}));
  EXPECT_EQ(calls, std::vector<std::string>{"CheckArena"}) << "the switch to the shown tab does nothing";
}

TEST_F(FrameNavigation, TheArenaGateIsTestedBeforeTheRequest) {
  gates.arena = false;
  size_t before = rig.transport.posts.size();
  frame->nav.onArenaClick();
  EXPECT_EQ(rig.transport.posts.size(), before);
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckArena", "ArenaNotOpen"}));
}

TEST_F(FrameNavigation, TheGuildAsksFirstAndItsTabRefusesAfterTheReply) {
  gates.family = false;
  frame->nav.onFamilyClick();
  EXPECT_EQ(rig.transport.posts.size(), 1u) << "no gate before the request";
  answer({{"ret", 0}, {"data", {{"info", {{"id", 9}}}}}});
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckFamily", "FamilyNotOpen"}));
  EXPECT_TRUE(shown(1));
  EXPECT_TRUE(frame->nav.bUserHasFamily) << "the record stays stored";

  struct Row {
    json payload;
    bool hasFamily;
  };
  gates.family = true;
  for (const Row& r : {Row{{{"info", {{"id", 9}}}}, true}, Row{{{"list", json::array()}}, false},
                       Row{{{"info", nullptr}}, false}}) {
    frame->ShowNew(1);
    frame->nav.onFamilyClick();
    answer({{"ret", 0}, {"data", r.payload}});
    EXPECT_EQ(frame->nav.bUserHasFamily, r.hasFamily) << r.payload.dump();
    EXPECT_TRUE(shown(9));
  }
}

TEST_F(FrameNavigation, TheLuckShopListIsSortedByIdThenPropId) {
  frame->nav.onShopClick();
  answer({{"ret", 0},
          {"data",
           {{"info",
             {{"list", json::array({{{"id", 3}, {"prop_id", 1}}, {{"id", 1}, {"prop_id", 9}}, {{"id", 1}, {"prop_id", 4}},
                                    {{"id", 2}, {"prop_id", 7}}})}}}}}});
  json order = json::array();
  for (const auto& e : frame->nav.UserShopInfo["info"]["list"]) order.push_back({e["id"], e["prop_id"]});
  EXPECT_EQ(order, json::parse("[[1,4],[1,9],[2,7],[3,1]]"));
}

TEST_F(FrameNavigation, TheRechargeStoreOpensFromThePackListAndOnlyOnce) {
  std::vector<json> flags;
  frame->seams.showPayShop = [&](const json& packs, const json& flag) -> engine::Node* {
    flags.push_back(flag);
    auto store = std::make_unique<engine::Layer>();
    store->setName("store" + std::to_string(flags.size()) + " " + packs.dump());
    return frame->POPUP_LAYER->addChild(std::move(store));
  };
  int closes = 0;
  frame->seams.closePayShop = [&](engine::Node& store) {
    ++closes;
    store.removeFromParent();
  };
  tap(node("mHomePayButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/pay/items") << "the pack list comes from the login server";
  EXPECT_EQ(events(), std::vector<std::string>{"onClickShop"});
  answer({{"ret", 0}, {"data", json::array({{{"id", 1}}})}});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_TRUE(flags[0].is_null()) << "the frame's button opens the store without the first-charge flag";
  EXPECT_EQ(frame->nav.ShopPayListData, json::array({{{"id", 1}}}));
  engine::Node* first = frame->nav.PAY_POPUP_ROOT.get();
  ASSERT_NE(first, nullptr);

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

TEST_F(FrameNavigation, MailOpensWithItsListAndClearsTheMarks) {
  tap(node("mHomeMailButton"));
  EXPECT_EQ(lastUrl(), "http://game.test/mail/info");
  EXPECT_EQ(events(), std::vector<std::string>{"onClickMail"});
  answer({{"ret", 2}});
  EXPECT_TRUE(calls.empty());
  frame->nav.onMainMail();
  answer({{"ret", 0}, {"data", json::array({{{"id", 4}}})}});
  EXPECT_EQ(calls, (std::vector<std::string>{"setMailNote false", R"(GameMailLayerEnter [{"id":4}])"}));
  EXPECT_EQ(frame->nav.UserMailInfo, json::array({{{"id", 4}}}));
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
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(FrameNavigation, TheNoticeButtonsShowTheNoticeReadAtLogin) {
  frame->nav.onMainNotice();
  EXPECT_EQ(popupCount(), 0u) << "no notice read: nothing opens";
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
    frame->POPUP_LAYER->removeAllChildren();
    engine::director().collectGarbage();
  }
  frame->ShowNew(1);
  node("mMarketLayer")->setVisible(true);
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
  run(0.5);
  calls.clear();  // the bag step of the start-up ran meanwhile
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->getPosition(), engine::Vec2(0, 0));
  tap(node("onMainButtonSeeMore"));
  EXPECT_FALSE(frame->nav.IsOpenHomeMore);
  EXPECT_EQ(frame->timelines()->running(), "colse");
  run(0.5);
  EXPECT_FALSE(panel->isVisible());
  // The panel's buttons are bound.
  tap(node("onMainButtonSeeMore"));
  run(0.5);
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
  EXPECT_EQ(calls, (std::vector<std::string>{"EquipMeltLayer:EquipMeltLayerEnter", "onVipClick",
                                             "onHomeCompensateClick"}));
}

TEST_F(FrameNavigation, AReplyAfterTheFrameIsGoneDoesNothing) {
  frame->nav.onArenaClick();
  auto pending = rig.transport.posts.back().done;
  frame.reset();
  pending(engine::HttpResponse{200, R"({"ret":0,"data":{"n":1}})"});
  SUCCEED();
}

}  // namespace
