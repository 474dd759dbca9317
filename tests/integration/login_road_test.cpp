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
#include <string>
#include <thread>
#include <vector>

#include "core/http_request.h"
#include "core/start_up.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/error_boundary.h"
#include "engine/http_client.h"
#include "engine/local_storage.h"
#include "engine/resources.h"
#include "engine/screen_events.h"
#include "engine/sprite_frames.h"
#include "engine/test_input.h"
#include "login/entering_layer.h"
#include "login/login_builders.h"
#include "login/login_layer.h"
#include "login/role_create.h"
#include "native/desktop_helper.h"
#include "native/fake_native.h"
#include "support/devserver_launcher.h"
#include "ui/main_frame.h"
#include "ui/request_ui.h"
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

// The client's resources with the login address pointing at the stand-in login server.
fs::path resourcesFor(const std::string& loginAddress) {
  fs::path from = engine::resourceRoot();
  fs::path to = fs::temp_directory_path() / ("login_road_resources_" + std::to_string(::getpid()));
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  std::ifstream in(to / "GameConfig.json");
  nlohmann::json config = nlohmann::json::parse(in);
  in.close();
  config["LoginAddress"] = loginAddress;
  std::ofstream(to / "GameConfig.json") << config.dump(1);
  return to;
}

class LoginRoad : public ::testing::Test {
 protected:
  LoginRoad() : servers(roadServerOptions()) {}

  void SetUp() override {
    ASSERT_TRUE(servers.ok()) << servers.error();
    originalRoot = engine::resourceRoot();
    resources = resourcesFor(servers.loginAddress());
    engine::setResourceRoot(resources.string());
    engine::SpriteFrameCache::instance().clear();
    engine::clearSearchPaths();
    storage = std::make_unique<engine::LocalStorage>((resources / "storage.json").string());
    engine::setLocalStorage(storage.get());

    engine::setClock(&clock);
    engine::director().reset();
    engine::director().setWindowSize(640, 960);
    engine::director().setRenderer(nullptr);
    engine::httpClient().setTimeout(kRequestTimeoutSeconds);
    engine::director().addFrameHook([] { engine::httpClient().poll(); }, life.token());
    engine::director().addFrameHook([] { native::pump(); }, life.token());
    engine::setScreenShownHandler([this](const std::string& name) { screens.push_back(name); });

    fake.sdkPlatform = native::kSdkNone;
    fake.deviceId = "road-device-1";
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
    s.builders.screens = {buildUiContext};
    addLoginBuilders(s.builders);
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
  // A tap on the node where the player would put a finger, as the frame loop delivers it.
  void tap(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    engine::test_input::tapNode(*node);
    settle(1.0 / 60);
  }
  bool requestOut() { return hasRun() && run().requestPath().NetWorkLock; }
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
  bool onHomeTab() {
    MainFrame* frame = currentMainFrame();
    return frame && frame->built() && frame->UI_LAYER && frame->UI_LAYER->isVisible() &&
           frame->tabs.shownTab() == 1 && shown("frame");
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
  std::vector<std::string> errors;
};

TEST_F(LoginRoad, ANewGuestCreatesACharacterAndASecondRunGoesStraightIn) {
  startClient(true);
  LoginLayer* login = currentLoginLayer();
  EXPECT_TRUE(shown("login"));
  // A new device: nothing stored, so the developer build waits; the start button opens the chooser.
  tap(login->mLoginEnterGameBtn);
  ASSERT_TRUE(login->layer_denglu->isVisible());
  tap(login->bt_GuestLogin);
  ASSERT_TRUE(until([&] { return login->RegionInfo.has_value() && !requestOut(); }));
  ASSERT_EQ(login->RegionInfo->size(), 1u);
  EXPECT_FALSE(login->lbSelectRegion->getString().empty());
  EXPECT_FALSE(run().requestPath().USER_TOKEN.empty());

  tap(login->mLoginEnterGameBtn);
  EXPECT_TRUE(shown("entering"));
  ASSERT_TRUE(until([&] { return currentRegisterLayer() && currentRegisterLayer()->shown() && !requestOut(); }));
  EXPECT_EQ(run().requestPath().SERVER_ADDRESS, servers.gameAddress());
  EXPECT_EQ(run().config().GetChatPort(), std::to_string(servers.chatPort()));
  EXPECT_EQ(storage->getInteger(kServerIdKey), 1);
  EXPECT_FALSE(currentEnteringLayer()->topNode->isVisible());

  LoginRegisterLayer* create = currentRegisterLayer();
  tap(create->nodeAs<engine::Button>("btLoginRegister5"));
  create->editbox->setText("Road Runner");
  tap(create->mCreateActor);
  ASSERT_TRUE(until([&] { return onHomeTab(); }));
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("role"), 3);
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("name"), "Road Runner");
  EXPECT_FALSE(currentLoginLayer()->screenAlive());
  EXPECT_FALSE(create->shown());
  EXPECT_FALSE(currentEnteringLayer()->shown());

  // The next run: the stored guest login starts by itself and the account has its character.
  startClient(false);
  login = currentLoginLayer();
  ASSERT_TRUE(until([&] { return login->RegionInfo.has_value() && !requestOut(); }));
  EXPECT_EQ(login->regions.choice.LOGIN_SERVER_ID, 1);
  tap(login->mLoginEnterGameBtn);
  ASSERT_TRUE(until([&] { return onHomeTab(); }));
  EXPECT_FALSE(shown("create"));
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("name"), "Road Runner");
}

}  // namespace
