// The login road end to end: the client's real start-up, screens, request path and HTTP client, headless on a
// fake clock, against the stand-in login and game servers on loopback. A new device logs in as guest, enters
// the server of the list, creates a character, sees the entering screen and lands on the main frame's home tab;
// a second run of the same account goes straight in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "battle/battle_builders.h"
#include "companions/companions_builders.h"
#include "battle/view/battle_view.h"
#include "items/bag/bag_layer.h"
#include "items/equip/equip_layer.h"
#include "items/items_builders.h"
#include "items/picker/equip_filter_layer.h"
#include "support/fresh_director.h"
#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "core/start/start_up.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/net/http_client.h"
#include "engine/platform/local_storage.h"
#include "engine/layout/resources.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/test_input.h"
#include "core/net/chat_socket.h"
#include "devserver/chat_server.h"
#include "events/events_builders.h"
#include "guild/chat/chat_layer.h"
#include "guild/guild_builders.h"
#include "shops/shops_builders.h"
#include "workshop/workshop_builders.h"
#include "items/icon/bag_item.h"
#include "login/guide/attention_marks.h"
#include "login/guide/game_guide.h"
#include "login/tasks/tasks_layer.h"
#include "login/mail/mail_layer.h"
#include "login/road/entering_layer.h"
#include "login/login_builders.h"
#include "ui/ui_builders.h"
#include "login/road/login_layer.h"
#include "login/road/role_create.h"
#include "native/desktop_helper.h"
#include "native/fake_native.h"
#include "support/client_resources.h"
#include "support/devserver_launcher.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/request_ui.h"
#include "ui/ui_context.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSignKey = "login-road-signing-key";

devserver::DevServerOptions roadServerOptions() {
  ::setenv("CLIENT_SIGN_KEY", kSignKey, 1);
  auto options = testsupport::DevServerLauncher::testOptions();
  options.signKey = kSignKey;
  return options;
}

// What is left scheduled and listening: the director's live timers, listeners and frame hooks.
struct Subscriptions {
  size_t timers = 0;
  size_t listeners = 0;
  size_t frameHooks = 0;
  bool operator==(const Subscriptions&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Subscriptions& s) {
    return out << s.timers << " timers, " << s.listeners << " listeners, " << s.frameHooks << " frame hooks";
  }
};

// The timers of the running scene's actions: a node that runs any holds one frame timer while they run (a
// fighter's hit, a floating number, the level-up effect, a mark's pulse on a tab or a button). Which of them run
// at a given moment hangs on how far the idle fights between two restarts took the player (a fight's phase, a
// level gained, a button's mark for what the level opened), which the machine's speed decides; each goes with its
// node, and the nodes go with the run. A node that is not in the running scene is not counted here.
size_t sceneActionTimers() {
  engine::Scene* scene = engine::director().getRunningScene();
  if (!scene) return 0;
  size_t n = 0;
  std::function<void(const engine::Node&)> walk = [&](const engine::Node& node) {
    if (node.getNumberOfRunningActions() > 0) ++n;
    for (const auto& c : node.getChildren()) walk(*c);
  };
  walk(*scene);
  return n;
}

// Everything but the running scene's actions: a timer of any other owner (a screen, the run, a static one, an
// action of a node left out of the scene) is counted.
Subscriptions subscriptions() {
  engine::Director& d = engine::director();
  return {d.scheduler().entryCount() - sceneActionTimers(), d.events().listenerCount(), d.frameHookCount()};
}

class LoginRoad : public ::testing::Test {
 protected:
  LoginRoad() : servers(roadServerOptions()) {}
  explicit LoginRoad(const devserver::DevServerOptions& options) : servers(options) {}

  void SetUp() override {
    ASSERT_TRUE(servers.ok()) << servers.error();
    originalRoot = engine::resourceRoot();
    resources = testsupport::resourcesWithLoginAddress(servers.loginAddress(), "login_road");
    engine::setResourceRoot(resources.string());
    engine::SpriteFrameCache::instance().clear();
    engine::clearSearchPaths();
    storage = std::make_unique<engine::LocalStorage>((resources / "storage.json").string());
    engine::setLocalStorage(storage.get());

    testing_support::freshDirector(clock);
    engine::httpClient().setTimeout(kRequestTimeoutSeconds);
    engine::director().addFrameHook([] { engine::httpClient().poll(); }, life.token());
    engine::director().addFrameHook([] { native::pump(); }, life.token());
    engine::setScreenShownHandler([this](const std::string& name) { screens.push_back(name); });
    // The news popup, as it opens: the newest popup of the popup layer.
    engine::setPopupShownHandler([this](const std::string& name) {
      engine::Layer* layer = existingPopupLayer();
      if (name != "news" || !layer || layer->getChildren().empty()) return;
      newsPopup = engine::WeakHandle<engine::Node>(layer->getChildren().back().get());
      guideHeldAtNews = guideHoldsTheScreen();
    });
    // Every step the entering screen shows, as the player sees it (a hidden screen shows nothing).
    engine::director().addFrameHook(
        [this] {
          GameEnteringLayer* entering = hasRun() ? currentEnteringLayer() : nullptr;
          if (!entering || !entering->shown() || !entering->topNode->isVisible()) return;
          if (enteringSteps.empty() || enteringSteps.back() != entering->percent)
            enteringSteps.push_back(entering->percent);
        },
        life.token());

    fake.sdkPlatform = native::kSdkNone;
    fake.deviceId = "road-device-1";
    // The notices are published by the stand-in login server, as on the desktop build.
    fake.noticeUrl = servers.loginAddress() + "notice/";
    helper.reloadSettings();

    StartUp& s = startUp();
    s.transport = nullptr;
    s.signing = RequestSigning{[this](const std::string& i, const std::string& j) {
                                 return helper.getHTTPRequestSignature(i, j);
                               },
                               [this](const std::string& v) { return helper.getURLEncode(v); }};
    fillUiSeams(s.seams, requestUi);
    s.builders = RunBuilders{};
    // The app's own wiring, so the road walks the client a player gets.
    s.builders.screens.clear();
    addUiBuilders(s.builders);
    addLoginBuilders(s.builders);
    addItemsBuilders(s.builders);
    addBattleBuilders(s.builders);
    addCompanionsBuilders(s.builders);
    addWorkshopBuilders(s.builders);
    addGuildBuilders(s.builders);
    addShopsBuilders(s.builders);
    addEventsBuilders(s.builders);
    s.openLogin = openLoginScreen;
    connectNativeCallbacks();
    engine::setScriptErrorHandler(
        [this](const std::string& message, const std::string&) { errors.push_back(message); });
  }

  void TearDown() override {
    shutDownGame();
    engine::httpClient().cancelAll();
    engine::director().reset();
    setUiContext(nullptr);
    StartUp& s = startUp();
    s.seams = UiSeams{};
    s.builders = RunBuilders{};
    s.openLogin = nullptr;
    s.signing = RequestSigning{};
    native::client() = native::ClientCallbacks{};
    native::clearPosts();
    engine::setScreenShownHandler({});
    engine::setPopupShownHandler({});
    engine::setScriptErrorHandler({});
    engine::setLocalStorage(nullptr);
    engine::SpriteFrameCache::instance().clear();
    engine::clearSearchPaths();
    engine::setResourceRoot(originalRoot);
    engine::setClock(nullptr);
    fs::remove_all(resources);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // Frames of 1/60 s on the fake clock until cond holds. The wall-clock bound only keeps a broken server from
  // hanging the test; nothing here measures speed.
  bool until(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      engine::director().runFor(clock, 1.0 / 60);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void settle(double seconds) { engine::director().runFor(clock, seconds); }
  // A tap on the node where the player would put a finger, as the frame loop delivers it; like the player, after
  // the request path's touch blocker of a request in flight (the idle fights') has gone.
  void tap(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    engine::test_input::tapNode(*node);
    settle(1.0 / 60);
  }
  bool requestOut() { return hasRun() && run().requestPath().NetWorkLock; }
  // Whether a touch at the node's middle would reach it now.
  static bool reached(engine::Node* node) {
    return node && node->isVisibleUpToRoot() &&
           engine::director().events().reaches(*node, engine::test_input::centerOf(*node));
  }
  // A tap as the player gives it: as soon as a touch reaches the node, whatever stands in flight.
  void tapWhenReached(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(until([&] { return reached(node); })) << node->getName() << " never came within reach";
    engine::test_input::tapNode(*node);
    settle(1.0 / 60);
  }
  // The popups that show (a request's touch blocker is none).
  static size_t popupsShown() {
    engine::Layer* layer = existingPopupLayer();
    size_t n = 0;
    if (layer)
      for (const auto& c : layer->getChildren()) n += dynamic_cast<PopupRoot*>(c.get()) && c->isVisible();
    return n;
  }
  // The back key, at a step of the guide: the guide holds the screen, so it closes nothing and changes nothing.
  void backChangesNothing() {
    GameGuide* guide = currentGameGuide();
    ASSERT_NE(guide, nullptr);
    // Between two of the idle fights' requests: a slow one would bring its spinner.
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    const int step = guide->HandGuideStep;
    const size_t popupCount = popupsShown();
    const size_t guideCount = guideLayer() ? guideLayer()->getChildrenCount() : 0;
    engine::test_input::pressBack();
    settle(1.0 / 60);
    EXPECT_EQ(guide->HandGuideStep, step) << "the back key moved the guide";
    EXPECT_EQ(popupsShown(), popupCount) << "the back key opened or closed a popup at step " << step;
    EXPECT_EQ(guideLayer() ? guideLayer()->getChildrenCount() : 0, guideCount) << "at step " << step;
  }
  bool shown(const std::string& screen) {
    return std::find(screens.begin(), screens.end(), screen) != screens.end();
  }
  // The update layer hands over (no newer version) and the loading step opens the login screen.
  void startClient(bool first) {
    screens.clear();
    if (first) {
      runEntryStep();
    } else {
      gameEntrance();
    }
    fake.finishUpdateNoNewVersion();
    ASSERT_TRUE(until([&] { return currentLoginLayer() && currentLoginLayer()->screenAlive(); }));
  }
  // The login road's requests that reached the stand-in servers since the last call, in order.
  std::vector<std::string> roadRequests() {
    std::vector<std::string> out;
    const auto log = servers.servers().requestLog();
    for (std::size_t i = seenRequests; i < log.size(); ++i) {
      const auto& r = log[i];
      if (r.interfaceName == "game/login" || r.interfaceName == "game/main" || r.interfaceName == "user/info" ||
          r.interfaceName == "user/rolesex") {
        EXPECT_EQ(r.ret, 0) << r.interfaceName;
        EXPECT_EQ(r.server == devserver::ServerRole::Login, r.interfaceName == "game/login") << r.interfaceName;
        out.push_back(r.interfaceName);
      }
    }
    seenRequests = log.size();
    return out;
  }
  // The guest road to a new hero of the creation screen's slot (1 to 6: three sects, each as man and woman), to
  // the home tab.
  void newHero(int slot, const std::string& name) {
    startClient(true);
    closeNotice();
    LoginLayer* login = currentLoginLayer();
    tap(login->mLoginEnterGameBtn);
    tap(login->bt_GuestLogin);
    ASSERT_TRUE(until([&] { return login->road().RegionInfo.has_value() && !requestOut(); }));
    tap(login->mLoginEnterGameBtn);
    ASSERT_TRUE(until([&] { return currentRegisterLayer() && currentRegisterLayer()->shown() && !requestOut(); }));
    LoginRegisterLayer* create = currentRegisterLayer();
    tap(create->nodeAs<engine::Button>("btLoginRegister" + std::to_string(slot)));
    create->editbox->setText(name);
    tap(create->mCreateActor);
    ASSERT_TRUE(until([&] { return onHomeTab(); }));
    const nlohmann::json& self = *run().userInfo().userSelfInfo();
    EXPECT_EQ(self.at("role"), slotSect(slot));
    EXPECT_EQ(self.at("sex"), slotSelectedSex(slot) + 1);
    EXPECT_EQ(self.at("level"), 1);
  }
  // The login notice arrives from the stand-in login server over the login screen (a stored login that is still
  // out keeps its touch blocker beneath); the player closes it.
  void closeNotice() {
    MainFrame* frame = currentMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(until([&] { return frame->notice.UniqueNoticeData.has_value() && newsPopup.alive(); }));
    EXPECT_TRUE(frame->notice.UniqueNoticeData->is_array());
    engine::Button* close = nullptr;
    const std::string title = run().lan().MultiLan("button_close");
    std::function<void(engine::Node&)> find = [&](engine::Node& n) {
      if (auto* b = dynamic_cast<engine::Button*>(&n); b && b->getTitle() == title) close = b;
      for (const auto& c : n.getChildren()) find(*c);
    };
    find(*newsPopup.get());
    tap(close);
    settle(0.1);
    EXPECT_FALSE(newsPopup.alive());
  }
  bool onHomeTab() {
    MainFrame* frame = currentMainFrame();
    return frame && frame->built() && frame->UI_LAYER && frame->UI_LAYER->isVisible() &&
           frame->tabs.shownTab() == 1 && shown("frame");
  }

  engine::Layer* guideLayer() { return currentUiContext()->roots.GUILD_LAYER.get(); }
  bool guideClear() { return !guideLayer() || guideLayer()->getChildrenCount() == 0; }
  // A tap that the guide's mask lets through to the button the hand points at, and only there.
  void tapThroughMask(engine::Node* button, engine::Node* beside) {
    ASSERT_NE(button, nullptr);
    ASSERT_NE(guideLayer(), nullptr);
    ASSERT_NE(guideLayer()->getChildByTag(HAND_EFFECT_TAG), nullptr) << "no hand over " << button->getName();
    ASSERT_NE(button->getChildByTag(HAND_EFFECT_TAG), nullptr) << "the hand is not on " << button->getName();
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    const engine::Vec2 centre = engine::test_input::centerOf(*button);
    EXPECT_TRUE(engine::director().events().reaches(*button, centre)) << button->getName() << " under the mask";
    // Beside the hole the mask takes the touch.
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(beside->isVisibleUpToRoot()) << beside->getName();
    EXPECT_FALSE(engine::director().events().reaches(*beside, engine::test_input::centerOf(*beside)))
        << beside->getName() << " is not under the mask";
    tap(button);
  }
  // The equipment chain of the guide on the home tab of a new player: intro, the equipment tab's button, its first
  // slot, the lowest wear button of the wear picker; the item is worn and the map-and-boss chain comes next.
  void walkEquipmentChain() {
    GameGuide* guide = currentGameGuide();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(until([&] { return !guideClear(); })) << "no guide board over the new player's home tab";
    EXPECT_EQ(guide->HandGuideValue, 0);
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    backChangesNothing();
    engine::test_input::tap({320, 480});
    settle(0.5);
    EXPECT_EQ(guide->HandGuideStep, 11);
    backChangesNothing();
    MainFrame* frame = currentMainFrame();
    tapThroughMask(frame->node("mMainButton3"), frame->node("mHomeMailButton"));
    ASSERT_TRUE(until([&] { return frame->tabs.shownTab() == kTabEquip; }));
    EXPECT_EQ(guide->HandGuideStep, 12);
    backChangesNothing();
    ItemScreens* items = run().findPart<ItemScreens>();
    ASSERT_NE(items, nullptr);
    EquipLayer& tab = items->tab;
    tapThroughMask(tab.itemTable[1], frame->node("mMainButton2"));
    EquipFilterLayer& picker = items->wear;
    ASSERT_TRUE(until([&] { return picker.shown(); }));
    EXPECT_EQ(guide->HandGuideStep, 13);
    backChangesNothing();
    EXPECT_TRUE(picker.shown()) << "the back key closed the picker from under the hand";
    // The hand is on a row whose item the player can wear: its press succeeds.
    engine::Button* guided = nullptr;
    for (engine::Button* b : picker.wearButtons)
      if (b && b->getChildByTag(HAND_EFFECT_TAG)) guided = b;
    ASSERT_NE(guided, nullptr) << "no hand in the wear picker";
    tapThroughMask(guided, picker.mButtonClose);
    ASSERT_TRUE(until([&] { return !requestOut() && guide->HandGuideStep != 13; }));
    EXPECT_FALSE(picker.shown());
    EXPECT_EQ(guide->HandGuideValue & 1, 1);
    ASSERT_NE(run().userInfo().holderList(HOLDER_PLAYER), nullptr);
    EXPECT_EQ(run().userInfo().holderList(HOLDER_PLAYER)->size(), 1u) << "the guided item is worn";
  }
  // The map-and-boss chain of the guide on the home tab of a new player: intro, map tab, boss button.
  void walkMapAndBossChain() {
    GameGuide* guide = currentGameGuide();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(until([&] { return !guideClear(); })) << "no guide board over the new player's home tab";
    EXPECT_EQ(guide->HandGuideValue, 1);
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    backChangesNothing();
    engine::test_input::tap({320, 480});
    settle(0.5);
    EXPECT_EQ(guide->HandGuideStep, 21);
    backChangesNothing();
    MainFrame* frame = currentMainFrame();
    tapThroughMask(frame->node("mMainButton2"), frame->node("mMainButton1"));
    ASSERT_TRUE(until([&] { return frame->tabs.shownTab() == kTabMap; }));
    EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisibleUpToRoot());
    EXPECT_EQ(guide->HandGuideStep, 22);
    backChangesNothing();
    tapThroughMask(frame->node("mFightBossButton"), frame->node("mBattleMapButton"));
    ASSERT_TRUE(until([&] { return !requestOut(); }));
    EXPECT_EQ(guide->HandGuideStep, 0);
    // The equipment chain and this one are done; the arena's chain is built and waits for the arena to open (its
    // gate), so the hand guide as a whole is not over yet.
    EXPECT_EQ(guide->HandGuideValue, 3);
    EXPECT_FALSE(guide->IsHandGuideEnd);
    EXPECT_TRUE(guideClear()) << "a guide mask or board left over the battle view";
  }

  testsupport::DevServerLauncher servers;
  std::string originalRoot;
  fs::path resources;
  std::unique_ptr<engine::LocalStorage> storage;
  engine::FakeClock clock;
  engine::Lifetime life;
  native::FakeNative fake;
  native::DesktopHelper helper;
  PopupRequestUi requestUi;
  std::vector<std::string> screens;
  engine::WeakHandle<engine::Node> newsPopup;
  bool guideHeldAtNews = false;
  std::vector<int> enteringSteps;
  // The steps seen, with the opening 0 put back when the first reply came in the frame that showed the screen:
  // the hook looks once a frame, after the replies of that frame are in.
  std::vector<int> stepsSeen() const {
    std::vector<int> seen = enteringSteps;
    if (!seen.empty() && seen.front() != 0) seen.insert(seen.begin(), 0);
    return seen;
  }
  std::size_t seenRequests = 0;
  std::vector<std::string> errors;
};

TEST_F(LoginRoad, ANewGuestCreatesACharacterAndASecondRunGoesStraightIn) {
  startClient(true);
  LoginLayer* login = currentLoginLayer();
  EXPECT_TRUE(shown("login"));
  closeNotice();
  // A new device: nothing stored, so the developer build waits with no server named; the start button opens the
  // chooser.
  EXPECT_TRUE(login->lbSelectRegion->getString().empty());
  EXPECT_FALSE(login->layer_denglu->isVisible());
  tap(login->mLoginEnterGameBtn);
  ASSERT_TRUE(login->layer_denglu->isVisible());

  // Guest login: the stand-in login server hands out a token and its one server, which is chosen by default.
  tap(login->bt_GuestLogin);
  ASSERT_TRUE(until([&] { return login->road().RegionInfo.has_value() && !requestOut(); }));
  EXPECT_FALSE(login->layer_denglu->isVisible());
  EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeGuest);
  EXPECT_EQ(login->mLoginUsrAcountId->getString(), "road-device-1");
  EXPECT_FALSE(run().requestPath().USER_TOKEN.empty());
  ASSERT_EQ(login->road().RegionInfo->size(), 1u);
  EXPECT_EQ(login->road().choice.LOGIN_SERVER_ID, 1);
  EXPECT_EQ(login->lbSelectRegion->getString(), login->regions.regionTitle((*login->road().RegionInfo)[0]));
  EXPECT_FALSE(login->lbSelectRegion->getString().empty());
  EXPECT_EQ(roadRequests(), std::vector<std::string>{"game/login"});

  // Entering: the game and chat addresses of the reply, the stored server, then a new account's creation screen
  // in place of the entering screen.
  tap(login->mLoginEnterGameBtn);
  EXPECT_TRUE(shown("entering"));
  EXPECT_FALSE(login->topNode->isVisible());
  ASSERT_TRUE(until([&] { return currentRegisterLayer() && currentRegisterLayer()->shown() && !requestOut(); }));
  EXPECT_EQ(run().requestPath().SERVER_ADDRESS, servers.gameAddress());
  EXPECT_EQ(run().config().GetChatAddress(), "127.0.0.1");
  EXPECT_EQ(run().config().GetChatPort(), std::to_string(servers.chatPort()));
  EXPECT_EQ(storage->getInteger(kServerIdKey), 1);
  EXPECT_FALSE(currentEnteringLayer()->topNode->isVisible());
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("role"), 0);
  EXPECT_EQ(roadRequests(), (std::vector<std::string>{"game/main", "user/info"}));
  EXPECT_EQ(stepsSeen(), (std::vector<int>{0, GameEnteringLayer::REQUEST_USER_INFO}));

  // Character creation: the hunter man, a typed name; the main frame follows on the home tab and the login,
  // creation and entering screens are gone.
  LoginRegisterLayer* create = currentRegisterLayer();
  tap(create->nodeAs<engine::Button>("btLoginRegister5"));
  create->editbox->setText("Road Runner");
  tap(create->mCreateActor);
  ASSERT_TRUE(until([&] { return onHomeTab(); }));
  EXPECT_EQ(roadRequests(), std::vector<std::string>{"user/rolesex"});
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("role"), 3);
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("sex"), 2);
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("name"), "Road Runner");
  EXPECT_FALSE(currentLoginLayer()->screenAlive());
  EXPECT_FALSE(create->shown());
  EXPECT_FALSE(currentEnteringLayer()->shown());
  EXPECT_EQ(stepsSeen(), (std::vector<int>{0, GameEnteringLayer::REQUEST_USER_INFO}))
      << "the entering screen stays hidden after the creation";

  // The guide's map-and-boss chain, as the new player follows the hand: its intro board, closed by a touch; the
  // hand on the map tab's button and a mask with a hole that lets that one tap through; the hand on the battle
  // view's boss button; the boss button ends the chain, the server is told, and nothing stands over the screen.
  // The equipment chain comes first: the equipment tab, its first slot and the wear picker.
  walkEquipmentChain();
  walkMapAndBossChain();
  const nlohmann::json guideOnServer = servers.servers().state().with(
      [](devserver::DevState& st) { return st.byLoginId("road-device-1")->document["info"]["guide"]; });
  EXPECT_TRUE(guideBitSet(guideOnServer.get<double>(), GUIDE_OFFSET + 2)) << guideOnServer;
  // Chat that waits unread marks the battle view's chat button as well as the home tab's.
  {
    BattleView* view = currentBattleView(run());
    ASSERT_TRUE(view && view->talkButton());
    currentGameGuide()->setTalkNote(true);
    EXPECT_TRUE(hasAttentionMark(*view->talkButton()));
    currentGameGuide()->setTalkNote(false);
    EXPECT_FALSE(hasAttentionMark(*view->talkButton()));
  }
  // The tasks tab's chest rewards are the bag's reward icons, with their picture and count.
  {
    TasksTab* tasks = run().findPart<TasksTab>();
    ASSERT_TRUE(tasks && tasks->deps().rewardIcon);
    std::unique_ptr<engine::Node> icon = tasks->deps().rewardIcon({{"prop_id", 100801}, {"amount", 3}});
    auto* item = dynamic_cast<BagItem*>(icon.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemType, BAG_ITEM_TYPE_GET_AWARD);
    ASSERT_NE(item->itemSprite, nullptr);
    EXPECT_FALSE(item->itemSprite->isPlaceholder());
  }
  tap(currentMainFrame()->node("mMainButton1"));
  ASSERT_TRUE(until([&] { return onHomeTab(); }));
  // The mailbox is the account's: a claimed and a deleted mail stay gone when the list is opened again.
  auto openMail = [&] {
    tap(currentMainFrame()->node("mHomeMailButton"));
    return until([&] { return currentMailLayer()->isOpen() && !requestOut(); });
  };
  auto mailIds = [&] {
    std::vector<double> ids;
    for (const auto& m : currentMailLayer()->userMailInfoList) ids.push_back(m["id"].get<double>());
    return ids;
  };
  ASSERT_TRUE(openMail());
  const std::vector<double> before = mailIds();
  ASSERT_EQ(before, (std::vector<double>{501, 502, 503, 504}));
  currentMailLayer()->claimMail(501);
  ASSERT_TRUE(until([&] { return !requestOut() && mailIds().size() == 3; }));
  currentMailLayer()->deleteMail(503);
  ASSERT_TRUE(until([&] { return !requestOut() && mailIds().size() == 2; }));
  tap(currentMailLayer()->mButtonClose);
  ASSERT_FALSE(currentMailLayer()->isOpen());
  ASSERT_TRUE(openMail());
  EXPECT_EQ(mailIds(), (std::vector<double>{502, 504}));
  tap(currentMailLayer()->mButtonClose);

  // The next run: the stored guest login starts by itself, the stored server is chosen, and the account has its
  // character, so the start button leads through the entering screen's steps straight to the home tab.
  enteringSteps.clear();
  startClient(false);
  login = currentLoginLayer();
  closeNotice();
  ASSERT_TRUE(until([&] { return login->road().RegionInfo.has_value() && !requestOut(); }));
  EXPECT_FALSE(login->layer_denglu->isVisible());
  EXPECT_EQ(login->road().choice.LOGIN_SERVER_ID, 1);
  EXPECT_EQ(roadRequests(), std::vector<std::string>{"game/login"});
  tap(login->mLoginEnterGameBtn);
  ASSERT_TRUE(until([&] { return onHomeTab(); }));
  EXPECT_TRUE(shown("entering"));
  EXPECT_FALSE(shown("create"));
  EXPECT_EQ(roadRequests(), (std::vector<std::string>{"game/main", "user/info"}));
  EXPECT_EQ(stepsSeen(), (std::vector<int>{0, GameEnteringLayer::REQUEST_USER_INFO,
                                             GameEnteringLayer::PREPARE_USER_INFO,
                                             GameEnteringLayer::GENERATE_BAG_INFO, GameEnteringLayer::FINISH}));
  EXPECT_FALSE(currentEnteringLayer()->shown());
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("name"), "Road Runner");
}

// Each restart ends the run before it with every timer, listener and frame hook its builders made, so the app's
// builders leave as many behind on the home tab after five restarts as after one.
// From the home tab on, the chat window stands hidden and its connection is authenticated on the stand-in chat
// server, whose lines are stored while nobody looks and whose broadcasts reach the marquee's queue.
TEST_F(LoginRoad, TheChatConnectsAtLoginAndStoresWhatComesWhileHidden) {
  newHero(3, "Chat Walker");
  if (HasFatalFailure()) return;
  ChatLayer* chat = currentChatLayer();
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->isCreated);
  EXPECT_FALSE(chat->shown());
  ASSERT_TRUE(until([&] { return run().chat().TcpNetworkStatus == TCP_NETWORK_CONNECTED; }));
  servers.servers().chat().sendSystemLine("Maintenance at <r>noon</r>");
  ASSERT_TRUE(until([&] { return !chat->store.lines(CHAT_CHANNEL_WORLD).empty(); }));
  EXPECT_EQ(chat->store.lines(CHAT_CHANNEL_WORLD).back().info, "Maintenance at <r>noon</r>");
  servers.servers().chat().sendBroadcast({{"id", 301}, {"name", "Chat Walker"}});
  MainFrame* frame = run().findPart<MainFrame>();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(until([&] { return !frame->marquee.showedBroadStr().empty(); }));
  EXPECT_EQ(frame->marquee.showedBroadStr().back()["name"], "Chat Walker");
}

TEST_F(LoginRoad, FiveRestartsLeaveAsManyTimersAndListenersAsOne) {
  newHero(3, "Loop Runner");
  if (HasFatalFailure()) return;

  std::vector<Subscriptions> afterRestart;
  LoginLayer* login = nullptr;
  for (int restart = 1; restart <= 5; ++restart) {
    startClient(false);
    closeNotice();
    login = currentLoginLayer();
    ASSERT_TRUE(until([&] { return login->road().RegionInfo.has_value() && !requestOut(); }));
    tap(login->mLoginEnterGameBtn);
    ASSERT_TRUE(until([&] { return onHomeTab(); }));
    settle(15);  // past the home tab's first marquee strips and delayed calls
    // Counted between two of the idle fights' requests: a request in flight holds the request path's touch
    // blocker and its timers, which go with its reply.
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    Subscriptions counted = subscriptions();
    // Every bag icon listens for its own taps, and the bag grows with the loot of the idle fights.
    if (BagLayer* bag = currentBagLayer(run())) counted.listeners -= bag->iconCount();
    afterRestart.push_back(counted);
  }
  // The home tab's clocks, the frame's buttons and the run's native listeners are all counted.
  EXPECT_GT(afterRestart[0].timers, 0u);
  EXPECT_GT(afterRestart[0].listeners, 0u);
  EXPECT_EQ(afterRestart[4], afterRestart[0]) << "after restarts 1..5: " << ::testing::PrintToString(afterRestart);
}

// The idle battle loop against the stand-in game server: a new character on the battle tab fights for ten
// minutes of game time; the fights come at the rest the server sets, and what the client holds afterwards is
// what the server holds.
TEST_F(LoginRoad, TheBattleLoopFightsAtItsCadenceAndKeepsTheServersState) {
  newHero(3, "Idle Hero");
  if (HasFatalFailure()) return;

  MainFrame* frame = currentMainFrame();
  frame->ShowNew(2);
  BattleView* view = currentBattleView(run());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());

  // The level-up effect shows over the screens (under the popups) when a won fight raises the level.
  bool levelUpShown = false;
  engine::director().addFrameHook(
      [&] {
        for (const auto& child : frame->UI_LAYER->getChildren())
          levelUpShown = levelUpShown || child->getName() == "levelUpEffect";
      },
      life.token());
  auto fights = [&] {
    int n = 0;
    for (const auto& r : servers.servers().requestLog()) {
      if (r.interfaceName == "pve/fight") {
        EXPECT_EQ(r.ret, 0);
        ++n;
      }
    }
    return n;
  };
  // Ten minutes of game time in quarter seconds. While a request is out the game clock stands and frames of no
  // time poll for the reply, so the loopback's speed never shows in the game's time. The wall-clock bound only
  // keeps a broken server from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (double played = 0; played < 600 && std::chrono::steady_clock::now() < deadline;) {
    if (requestOut()) {
      engine::director().stepFrame(0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    engine::director().runFor(clock, 0.25, 0.25);
    played += 0.25;
  }
  ASSERT_TRUE(until([&] { return !requestOut(); }));
  // The first fight at the first tick, then one every 31 ticks (a 30 s cycle and the tick that asks), or every
  // P + 2 ticks after a record whose playback takes P >= 30 ticks (the battle loop's cadence test pins both).
  const int fought = fights();
  EXPECT_GE(fought, 15);
  EXPECT_LE(fought, 20);
  EXPECT_LE(view->ShowedRichTex().size(), kBattleLogKept);

  const nlohmann::json server = servers.servers().state().with(
      [](devserver::DevState& st) { return st.byLoginId("road-device-1")->document; });
  const nlohmann::json& mine = *run().userInfo().userSelfInfo();
  for (const char* key : {"level", "exp", "gold"}) EXPECT_EQ(mine.at(key), server["info"].at(key)) << key;
  EXPECT_GT(server["pve"]["id"].get<int>(), 1001);  // stages were won on the way
  ASSERT_GT(server["info"]["level"].get<int>(), 1);
  EXPECT_TRUE(levelUpShown);
  EXPECT_EQ(run().userInfo().data()->at("pve")["id"], server["pve"]["id"]);
  EXPECT_EQ(view->loop().targets.NextPvepassId, server["pve"]["id"]);

  // The battle view goes with its tab.
  engine::Node* battle = frame->layers.CommonBattleLayer;
  EXPECT_TRUE(battle->isVisibleUpToRoot());
  frame->ShowNew(4);
  EXPECT_FALSE(battle->isVisibleUpToRoot());
  frame->ShowNew(2);
  EXPECT_TRUE(battle->isVisibleUpToRoot());
  EXPECT_EQ(run().userInfo().data()->at("bag_prop").size(), server["bag_prop"].size());
  EXPECT_EQ(run().userInfo().data()->at("bag_equip").size(), server["bag_equip"].size());
  // The bag, built during the entering screen, shows the fights' equipment at once: every record has its icon,
  // laid out in the grid rather than waiting outside it.
  BagLayer* bag = currentBagLayer(run());
  ASSERT_NE(bag, nullptr);
  EXPECT_TRUE(bag->isCreated);
  for (const nlohmann::json& record : run().userInfo().data()->at("bag_equip")) {
    BagItem* icon = bag->iconOf(record);
    ASSERT_NE(icon, nullptr) << record.dump();
    EXPECT_GT(icon->getPositionX(), 0) << record.dump();
  }
  for (const nlohmann::json& record : run().userInfo().data()->at("bag_prop")) EXPECT_NE(bag->iconOf(record), nullptr);
}

// ---- the guide's first chains for every class

class GuideRoad : public LoginRoad {
 protected:
  using LoginRoad::LoginRoad;
  // The guest road from the login screen to a new hero's home tab, each press given as soon as a touch reaches
  // its button: while the login is out, nothing on the screen takes a press.
  void guestRoadPressingAtOnce(const std::string& name) {
    LoginLayer* login = currentLoginLayer();
    ASSERT_NE(login, nullptr);
    tapWhenReached(login->mLoginEnterGameBtn);
    ASSERT_TRUE(login->layer_denglu->isVisible());
    engine::test_input::tapNode(*login->bt_GuestLogin);
    ASSERT_TRUE(requestOut());
    EXPECT_FALSE(reached(login->mLoginEnterGameBtn)) << "a press on the start button while the login is out";
    tapWhenReached(login->mLoginEnterGameBtn);
    ASSERT_TRUE(until([&] { return currentRegisterLayer() && currentRegisterLayer()->shown(); }))
        << "the start button did not lead on";
    LoginRegisterLayer* create = currentRegisterLayer();
    create->editbox->setText(name);
    tapWhenReached(create->mCreateActor);
    ASSERT_TRUE(until([&] { return onHomeTab(); }));
  }
  // Back on the home tab, nothing of the guide is left and its buttons take presses.
  void homeIsFree() {
    MainFrame* frame = currentMainFrame();
    tap(frame->node("mMainButton1"));
    ASSERT_TRUE(until([&] { return onHomeTab(); }));
    EXPECT_TRUE(guideClear());
    // Between two of the idle fights' requests, whose touch blocker would cover everything.
    if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
    for (const char* name : {"mHomeMailButton", "mMainButton3", "mMainButton4", "mHomeTaskButton"})
      EXPECT_TRUE(reached(frame->node(name))) << name << " is covered";
  }
  // The chains' completions the stand-in server was told of (bits 20 to 22 of the guide progress).
  std::vector<bool> chainsReported() {
    const double progress = servers.servers().state().with(
        [](devserver::DevState& st) { return st.byLoginId("road-device-1")->document["info"]["guide"].get<double>(); });
    return {guideBitSet(progress, GUIDE_OFFSET + 1), guideBitSet(progress, GUIDE_OFFSET + 2),
            guideBitSet(progress, GUIDE_OFFSET + 3)};
  }
};

// A level-1 hero of every class the creation screen offers finds in the wear picker an item of its own that it
// can wear, so the equipment chain ends with it worn, the map-and-boss chain follows, and the home tab is free.
class EveryClass : public GuideRoad, public ::testing::WithParamInterface<int> {};

TEST_P(EveryClass, ANewHeroWalksTheGuidesFirstChainsToTheFreeHomeTab) {
  const int slot = GetParam();
  newHero(slot, "Class Slot " + std::to_string(slot));
  if (HasFatalFailure()) return;
  walkEquipmentChain();
  if (HasFatalFailure()) return;
  const nlohmann::json* worn = run().userInfo().holderList(HOLDER_PLAYER);
  ASSERT_TRUE(worn && worn->size() == 1u);
  const nlohmann::json* row = run().gameData().getPropDataTable(jsonx::numberOr((*worn)[0], "prop_id", 0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(jsonx::numberOr(*row, "place", 0), 1);
  EXPECT_TRUE(jsonx::numberOr(*row, "role", -1) == 0 || jsonx::numberOr(*row, "role", -1) == slotSect(slot));
  walkMapAndBossChain();
  if (HasFatalFailure()) return;
  homeIsFree();
  EXPECT_EQ(chainsReported(), (std::vector<bool>{true, true, false}));
}

INSTANTIATE_TEST_SUITE_P(CreationSlots, EveryClass, ::testing::Range(1, kRoleSlotCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Slot" + std::to_string(info.param); });

// A hand-made account whose bag holds, at place 1, only weapons far above a new hero's level (one of every sect)
// and nothing else to wear: the stand-in game server adds no starter bag to a bag that holds equipment.
struct HandMadeBagFixtures {
  HandMadeBagFixtures() : dir("hand-made-bag") {
    fs::copy(testing_support::sourceDir() / "devserver" / "fixtures", dir.path(), fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    nlohmann::json bag = nlohmann::json::array();
    for (int sect = 1; sect <= 3; ++sect) {
      bag.push_back({{"id", 900000 + sect}, {"prop_id", 200004 + sect * 100}, {"obj", 0},
                     {"attr", {{"damage", 216}}}, {"extra", nullptr}, {"strengthen", 0}, {"slots", 0},
                     {"stone", nullptr}, {"locked", 0}, {"master", nullptr}, {"glyph", nullptr}});
    }
    doc["bag_equip"] = bag;
    std::ofstream(player) << doc.dump(1);
    options = roadServerOptions();
    options.fixturesDir = dir.path().string();
  }
  testing_support::TempDir dir;
  devserver::DevServerOptions options;
};

class HandMadeBag : private HandMadeBagFixtures, public GuideRoad {
 protected:
  HandMadeBag() : HandMadeBagFixtures(), GuideRoad(options) {}
};

// Nothing the wear picker lists can be worn: no hand is put on a press that can only answer "level too low", the
// picker can be left (here by the back key), and the equipment chain ends there, skipped for this login without a
// report, as a chain whose screens are missing is; the map-and-boss chain follows and the home tab is free.
TEST_F(HandMadeBag, AWearPickerWithNothingWearableEndsTheEquipmentChainInsteadOfTrapping) {
  newHero(3, "Mage Walker");  // the slot the creation screen preselects
  if (HasFatalFailure()) return;
  GameGuide* guide = currentGameGuide();
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(until([&] { return !guideClear(); }));
  if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
  engine::test_input::tap({320, 480});
  settle(0.5);
  MainFrame* frame = currentMainFrame();
  tapThroughMask(frame->node("mMainButton3"), frame->node("mHomeMailButton"));
  ASSERT_TRUE(until([&] { return frame->tabs.shownTab() == kTabEquip; }));
  ItemScreens* items = run().findPart<ItemScreens>();
  ASSERT_NE(items, nullptr);
  tapThroughMask(items->tab.itemTable[1], frame->node("mMainButton2"));
  EquipFilterLayer& picker = items->wear;
  ASSERT_TRUE(until([&] { return picker.shown(); }));
  EXPECT_EQ(guide->HandGuideStep, 13);
  ASSERT_EQ(picker.wearButtons.size(), 1u) << "the mage's level-40 staff";
  EXPECT_TRUE(guideClear()) << "a hand or mask over a press that cannot succeed";
  // Its wear is refused on the device and the picker stays, the close and the back key within reach.
  tap(picker.wearButtons[0]);
  EXPECT_TRUE(picker.shown());
  EXPECT_EQ(run().userInfo().holderList(HOLDER_PLAYER)->size(), 0u);
  // Between two of the idle fights' requests (while one is out, its blocker takes touches and the back key).
  if (requestOut()) { ASSERT_TRUE(until([&] { return !requestOut(); })); }
  EXPECT_TRUE(reached(picker.mButtonClose));
  engine::test_input::pressBack();
  settle(1.0 / 60);
  EXPECT_FALSE(picker.shown()) << "the back key leaves the picker";
  // The map-and-boss chain's intro follows at once over the equipment tab.
  EXPECT_EQ(guide->HandGuideValue, 1);
  EXPECT_EQ(guide->HandGuideStep, 0);
  walkMapAndBossChain();
  if (HasFatalFailure()) return;
  homeIsFree();
  EXPECT_EQ(chainsReported(), (std::vector<bool>{false, true, false})) << "the skipped chain runs at the next login";
  // A new reading of the progress keeps the chain skipped for this login.
  guide->initHandGuide();
  EXPECT_EQ(guide->HandGuideValue, 3);
  EXPECT_TRUE(guideClear());
}

// ---- the login notice that cannot be fetched

struct NoticeCase {
  const char* name;
  devserver::NoticeFault fault;
  bool hostDown;  // the notice address names a port that nobody listens on
  friend void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }
};

class NoticeRoad : public GuideRoad, public ::testing::WithParamInterface<NoticeCase> {
 protected:
  NoticeRoad() : GuideRoad(options(GetParam())) {}
  static devserver::DevServerOptions options(const NoticeCase& c) {
    devserver::DevServerOptions o = roadServerOptions();
    o.noticeFault = c.fault;
    return o;
  }
  void SetUp() override {
    GuideRoad::SetUp();
    if (GetParam().hostDown) fake.noticeUrl = "http://127.0.0.1:1/notice/";
  }
};

// Whatever becomes of the notice (not found, its host down or refusing, a page that is not JSON), the guest road
// leads from the login screen to the home tab as with the news: the screen shows no news and keeps nothing of
// the fetch, and while the login is out no press gets through to the screen under it.
TEST_P(NoticeRoad, TheGuestRoadLeadsToTheHomeTabWithoutNews) {
  startClient(true);
  LoginLayer* login = currentLoginLayer();
  MainFrame* frame = currentMainFrame();
  ASSERT_TRUE(login && frame);
  ASSERT_TRUE(until([] { return engine::httpClient().pending() == 0; })) << "the notice's fetch did not end";
  EXPECT_FALSE(frame->notice.UniqueNoticeData.has_value());
  engine::Layer* popups = existingPopupLayer();
  EXPECT_TRUE(!popups || popups->getChildrenCount() == 0) << "something stands over the login screen";

  guestRoadPressingAtOnce("Newsless");
  if (HasFatalFailure()) return;
  EXPECT_FALSE(frame->notice.UniqueNoticeData.has_value());
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("name"), "Newsless");
}

INSTANTIATE_TEST_SUITE_P(Faults, NoticeRoad,
                         ::testing::Values(NoticeCase{"NotFound", devserver::NoticeFault::NotFound, false},
                                           NoticeCase{"Refused", devserver::NoticeFault::Refuse, false},
                                           NoticeCase{"HostDown", devserver::NoticeFault::None, true},
                                           NoticeCase{"NotJson", devserver::NoticeFault::Garbage, false}),
                         [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// A notice that comes only after the player has entered the game waits while the guide holds the screen (its
// board, or its hand with the mask, would stand over the news popup and leave no press that gets anywhere): the
// new player walks the guide's first chains, then the news opens over the frame and closes, and the home tab is
// free.
class LateNoticeRoad : public GuideRoad {
 protected:
  LateNoticeRoad() : GuideRoad(options()) {}
  static devserver::DevServerOptions options() {
    devserver::DevServerOptions o = roadServerOptions();
    o.noticeFault = devserver::NoticeFault::Late;
    return o;
  }
};

TEST_F(LateNoticeRoad, TheNewsWaitsForTheGuideThenOpensOverTheFrame) {
  startClient(true);
  LoginLayer* login = currentLoginLayer();
  MainFrame* frame = currentMainFrame();
  ASSERT_TRUE(login && frame);
  guestRoadPressingAtOnce("Late Reader");
  if (HasFatalFailure()) return;
  // The notice arrives after the first fight, while the guide's board stands.
  ASSERT_TRUE(until([&] { return frame->notice.UniqueNoticeData.has_value(); }));
  EXPECT_FALSE(newsPopup.alive()) << "the news opened under the guide";
  walkEquipmentChain();
  if (HasFatalFailure()) return;
  walkMapAndBossChain();
  if (HasFatalFailure()) return;
  // The guide is done for now: the news opens over the battle view, and its close leaves it.
  closeNotice();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(guideHeldAtNews);
  homeIsFree();
}

}  // namespace
