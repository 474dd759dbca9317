#pragma once
// The login road's screen tests: a real run (texts, configuration, game data and layouts from the resources)
// on a fake transport that the test answers, the recording native fake, a temporary local storage and a fake
// clock; the run's scene is the running scene, as after the loading step. Tests press named nodes, read the
// items of the requests that went out and feed replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/net/request_path_fakes.h"
#include "core/run.h"
#include "core/start/start_up.h"
#include "engine/widgets/button.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/label.h"
#include "engine/platform/local_storage.h"
#include "engine/layout/resources.h"
#include "engine/scene/screen_events.h"
#include "engine/scene/test_input.h"
#include "login/road/entering_layer.h"
#include "login/login_builders.h"
#include "login/road/login_layer.h"
#include "login/road/role_create.h"
#include "native/fake_native.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "support/temp_dir.h"

namespace logintest {

inline void collectNodes(engine::Node& n, const std::function<void(engine::Node&)>& f) {
  f(n);
  for (const auto& c : n.getChildren()) collectNodes(*c, f);
}

// Every label text under a node, in tree order.
inline std::vector<std::string> textsUnder(engine::Node* root) {
  std::vector<std::string> out;
  if (!root) return out;
  collectNodes(*root, [&](engine::Node& n) {
    if (auto* l = dynamic_cast<engine::Label*>(&n)) out.push_back(l->getString());
  });
  return out;
}

inline std::string urlDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// One request as it went out: the interface (the last two parts of the address) and its items.
struct SentRequest {
  std::string url;
  std::string interfaceName;
  std::map<std::string, std::string> items;
  bool has(const std::string& key) const { return items.count(key) != 0; }
  std::string at(const std::string& key) const {
    auto it = items.find(key);
    return it == items.end() ? std::string("<absent>") : it->second;
  }
};

inline SentRequest decodePost(const reqtest::FakeTransport::Post& post) {
  SentRequest r;
  r.url = post.url;
  auto slash = post.url.rfind('/');
  auto before = slash == std::string::npos ? std::string::npos : post.url.rfind('/', slash - 1);
  r.interfaceName = before == std::string::npos ? post.url : post.url.substr(before + 1);
  std::size_t start = 0;
  const std::string& body = post.body;
  while (start <= body.size()) {
    auto amp = body.find('&', start);
    std::string item = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    auto eq = item.find('=');
    if (eq != std::string::npos && item.substr(0, eq) != "sig") r.items[item.substr(0, eq)] = urlDecode(item.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return r;
}

// A login reply with the given servers.
inline nlohmann::json loginReply(const nlohmann::json& servers, const std::string& token = "login-token") {
  return {{"ret", 0},
          {"msg", "ok"},
          {"data", {{"token", token}, {"server_list", servers}, {"open_id", "open-42"}, {"access_token", "access-9"}}}};
}

inline nlohmann::json server(int id, const std::string& name, int state = 0,
                             const std::string& game = "game.test:8001", const std::string& chat = "chat.test:9001") {
  return {{"id", id}, {"name", name}, {"state", state}, {"game_server1", game}, {"game_server2", chat}};
}

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setClock(&clock);
    engine::director().reset();
    engine::director().setWindowSize(640, 960);
    engine::director().setRenderer(nullptr);
    storageDir = std::make_unique<testing_support::TempDir>("login-test");
    storage = std::make_unique<engine::LocalStorage>((*storageDir / "storage.json").string());
    engine::setLocalStorage(storage.get());
    engine::setScriptErrorHandler([this](const std::string& m, const std::string&) { errors.push_back(m); });
    fake.deviceId = "device-7";
    fake.deviceInfo = "device info; 7";
    fake.finalVersion = "2.3.4";
    seams.requestUi = &ui;
    // Native events reach the director's custom events, as the app wires them.
    connectNativeCallbacks();
  }

  void TearDown() override {
    shutDownGame();
    engine::director().reset();
    setUiContext(nullptr);
    native::client() = native::ClientCallbacks{};
    native::clearPosts();
    engine::setScriptErrorHandler({});
    engine::setLocalStorage(nullptr);
    storage.reset();
    storageDir.reset();
    engine::setClock(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // A run of the given channel build, its scene running and its game data loaded, as the loading step leaves it.
  void startRun(const std::string& platform = native::kSdkNone) {
    fake.sdkPlatform = platform;
    // The app's own list of builders: the main frame's layout binds handlers that the screens built on it serve.
    RunBuilders builders;
    builders.screens = {buildUiContext};
    addLoginBuilders(builders);
    ::Run& r = beginRun(RunServices{&transport, signing, &seams}, builders);
    engine::Scene* scene = engine::director().runScene(std::make_unique<engine::Scene>());
    r.scene = engine::WeakHandle<engine::Scene>(scene);
    auto text = engine::readResourceText("jsonconf");
    ASSERT_TRUE(text.has_value());
    r.gameData().setGameDataTable(GameData::decodeDocument(*text));
  }
  // The login screen of a fresh run, with a stored login type (none when empty).
  void openLogin(const std::string& platform = native::kSdkNone, const std::string& storedType = "") {
    if (!storedType.empty()) storage->setString(kLastLoginTypeKey, storedType);
    startRun(platform);
    openLoginScreen(run());
  }

  LoginLayer& login() { return *currentLoginLayer(); }
  GameEnteringLayer& entering() { return *currentEnteringLayer(); }
  LoginRegisterLayer& creation() { return *currentRegisterLayer(); }
  MainFrame& frame() { return *currentMainFrame(); }

  std::size_t posts() const { return transport.posts.size(); }
  SentRequest lastRequest() const { return decodePost(transport.posts.back()); }
  SentRequest request(std::size_t i) const { return decodePost(transport.posts.at(i)); }
  void answer(const nlohmann::json& reply) { transport.answerLast(200, reply.dump()); }

  // The labels of the popups on the popup layer, newest popup last.
  std::vector<std::string> popupTexts() const { return textsUnder(existingPopupLayer()); }
  std::size_t popupCount() const {
    engine::Layer* layer = existingPopupLayer();
    return layer ? layer->getChildrenCount() : 0;
  }
  // The button titled `title` in the newest popup.
  engine::Button* popupButton(const std::string& title) const {
    engine::Layer* layer = existingPopupLayer();
    if (!layer || layer->getChildren().empty()) return nullptr;
    engine::Button* found = nullptr;
    collectNodes(*layer->getChildren().back(), [&](engine::Node& n) {
      auto* b = dynamic_cast<engine::Button*>(&n);
      if (b && b->getTitle() == title) found = b;
    });
    return found;
  }
  void pressPopupButton(const std::string& title) {
    engine::Button* b = popupButton(title);
    ASSERT_NE(b, nullptr) << "no popup button " << title;
    b->activate();
    engine::director().collectGarbage();
  }
  void closePopups() {
    if (engine::Layer* layer = existingPopupLayer()) layer->removeAllChildren();
    engine::director().collectGarbage();
  }

  void press(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    auto* control = dynamic_cast<engine::Button*>(node);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->activate()) << "button without handler or disabled";
  }
  engine::Button* namedButton(engine::LayoutOwner& owner, const std::string& name) {
    return owner.nodeAs<engine::Button>(name);
  }
  void step(double seconds) { engine::director().runFor(clock, seconds); }
  std::string text(const std::string& key) const { return run().lan().MultiLan(key); }

  engine::FakeClock clock;
  native::FakeNative fake;
  // How the run signs its requests; a fixture that answers from the stand-in servers signs with their key.
  RequestSigning signing{reqtest::fakeSignature, native::rfc3986Encode};
  reqtest::FakeTransport transport;
  reqtest::RecordingUi ui;
  UiSeams seams;
  std::unique_ptr<testing_support::TempDir> storageDir;
  std::unique_ptr<engine::LocalStorage> storage;
  std::vector<std::string> errors;
};

}  // namespace logintest
