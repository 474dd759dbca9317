// The request path against the stand-in servers over real HTTP on loopback: a signed round trip, and the
// failures that the servers' fault mode and a fixture produce.
#include "support/test_paths.h"
#include "core/net/http_request.h"
#include "core/net/request_items.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "core/net/request_path_fakes.h"
#include "engine/net/http_client.h"
#include "engine/scene/scheduler.h"
#include "native/desktop_helper.h"
#include "support/devserver_launcher.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSignKey = "integration-signing-key";

// The servers' reply fixtures, plus one that ends the game.
std::string fixturesWithQuit() {
  fs::path from = testing_support::sourceDir() / "devserver" / "fixtures";
  fs::path to = fs::temp_directory_path() / ("request_path_fixtures_" + std::to_string(::getpid()));
  fs::remove_all(to);
  fs::create_directories(to);
  if (fs::exists(from)) fs::copy(from, to, fs::copy_options::recursive);
  fs::create_directories(to / "dev");
  std::ofstream(to / "dev" / "quit.json") << R"({"ret":501,"msg":"closed","data":null})";
  return to.string();
}

devserver::DevServerOptions serverOptions(const std::string& fixturesDir) {
  ::setenv("CLIENT_SIGN_KEY", kSignKey, 1);  // the client's desktop signature reads the same setting
  auto options = testsupport::DevServerLauncher::testOptions();
  options.fixturesDir = fixturesDir;
  options.signKey = kSignKey;
  return options;
}

class RequestPathIntegration : public ::testing::Test {
 protected:
  RequestPathIntegration() : fixturesDir(fixturesWithQuit()), servers(serverOptions(fixturesDir)) {
    http.setTimeout(kRequestTimeoutSeconds);
    HttpRequestPathDeps deps{
        http,
        RequestSigning{[this](const std::string& i, const std::string& j) { return helper.getHTTPRequestSignature(i, j); },
                       [this](const std::string& v) { return helper.getURLEncode(v); }},
        &uiSlot,
        scheduler,
        RequestPathSettings{[this] { return servers.loginAddress(); },
                            [] { return true; },
                            [] { return false; },
                            [](const std::string& key) { return key; },
                            [this] { ++exits; }},
    };
    path = std::make_unique<HttpRequestPath>(std::move(deps));
  }
  ~RequestPathIntegration() override {
    path.reset();
    http.cancelAll();
    fs::remove_all(fixturesDir);
  }

  // Frames until cond holds: the HTTP client and the timers are polled as the frame loop would. Bounded in
  // wall time only so that a broken server cannot hang the test; nothing here measures speed.
  bool frames(const std::function<bool()>& cond) {
    for (int i = 0; i < 3000; ++i) {
      http.poll();
      scheduler.update(0.01f);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Sends and waits for the callback or a popup of the path.
  std::optional<nlohmann::json> roundTrip(const std::string& interfaceName, std::vector<std::string> items,
                                          RequestOptions options = {}) {
    std::optional<nlohmann::json> reply;
    const size_t popups = ui.popups.size();
    path->send(interfaceName, items, [&](const nlohmann::json& r) { reply = r; }, options);
    frames([&] { return reply || ui.popups.size() > popups; });
    return reply;
  }

  void login() {
    auto reply = roundTrip("game/login", {"token=integration-account", "game=tavul"}, request_options::kGameLogin);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->value("ret", -1), 0) << reply->dump();
    path->USER_TOKEN = reply->at("data").at("token").get<std::string>();
    path->SERVER_ADDRESS = "http://" + reply->at("data").at("server_list").at(0).at("game_server1").get<std::string>() + "/";
  }

  std::string fixturesDir;
  testsupport::DevServerLauncher servers;
  engine::HttpClient http;
  reqtest::RecordingUi ui;
  RequestUi* uiSlot = &ui;
  engine::Scheduler scheduler;
  native::DesktopHelper helper;
  int exits = 0;
  std::unique_ptr<HttpRequestPath> path;
};

TEST_F(RequestPathIntegration, SignedRoundTrip) {
  ASSERT_TRUE(servers.ok());
  login();
  auto info = roundTrip("user/info", {});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->value("ret", -1), 0) << info->dump();
  EXPECT_TRUE(info->contains("data"));
  // A typed text full of the form's own characters still verifies against the signature.
  auto typed = roundTrip("feedback/addmsg", {"msg=a&b=c+d %41 é"});
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->value("ret", -1), 0) << typed->dump();
  EXPECT_EQ(path->GameRequestNum, 3);
  EXPECT_FALSE(path->NetWorkLock);
  EXPECT_TRUE(ui.popups.empty());
  EXPECT_TRUE(ui.blockers.empty());
}

// Two guide reports made in one tap, the second while the first is out: both reach the server, which records both
// bits.
TEST_F(RequestPathIntegration, TwoReportsOfOneTapBothReachTheServer) {
  ASSERT_TRUE(servers.ok());
  login();
  ASSERT_TRUE(roundTrip("user/info", {}));
  std::vector<std::string> chain{"guide=4194304"}, fastFight{"guide=512"};
  path->send("user/guide", chain, nullptr, request_options::kGuideReport);
  path->send("user/guide", fastFight, nullptr, request_options::kGuideReport);
  EXPECT_EQ(path->waitingCount(), 1u);
  ASSERT_TRUE(frames([&] { return !path->NetWorkLock && path->waitingCount() == 0; }));
  const double guide = servers.servers().state().with([](devserver::DevState& st) {
    const nlohmann::json info = st.accounts().begin()->second.document.value("info", nlohmann::json::object());
    return info.value("guide", 0.0);
  });
  EXPECT_EQ(static_cast<long long>(guide) & (4194304 | 512), 4194304 | 512) << guide;
}

// A 19-digit instance id, written from the record the client holds, reaches the server digit for digit: the server
// locks that very item, not its neighbour that a double could not tell apart from it.
TEST_F(RequestPathIntegration, ANineteenDigitIdReachesTheServerExactly) {
  ASSERT_TRUE(servers.ok());
  login();
  ASSERT_TRUE(roundTrip("user/info", {}));
  const nlohmann::json mine =
      nlohmann::json::parse(R"({"id":1234567890123456789,"prop_id":200100,"obj":0,"locked":0})");
  const nlohmann::json neighbour =
      nlohmann::json::parse(R"({"id":1234567890123456788,"prop_id":200100,"obj":0,"locked":0})");
  servers.servers().state().with([&](devserver::DevState& st) {
    const int64_t uid = st.accounts().begin()->second.uid;
    st.byUid(uid)->document["bag_equip"] = nlohmann::json::array({neighbour, mine});
  });
  auto reply = roundTrip("equip/lock", {requestItem("id", mine, "id")});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->value("ret", -1), 0) << reply->dump();
  const nlohmann::json bag = servers.servers().state().with([](devserver::DevState& st) {
    return st.accounts().begin()->second.document.value("bag_equip", nlohmann::json::array());
  });
  ASSERT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag[0]["locked"], 0) << "the neighbour stays as it was";
  EXPECT_EQ(bag[1]["locked"], 1);
  EXPECT_EQ(bag[1]["id"].dump(), "1234567890123456789");
}

struct FaultRow {
  const char* name;
  const char* fault;
  bool shortTimeout;
  bool tapFirst;  // an undecodable reply waits for a tap on the blocker
};

class RequestPathFaults : public RequestPathIntegration, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(RequestPathFaults, RetryAfterTheFaultReachesTheCallbackOnce) {
  ASSERT_TRUE(servers.ok());
  login();
  const FaultRow& row = GetParam();
  if (row.shortTimeout) http.setTimeout(0.3);
  ASSERT_TRUE(servers.setFault(row.fault));
  int calls = 0;
  nlohmann::json last;
  path->LastRequestBackData.clear();
  std::vector<std::string> items{"id=3"};
  path->send("mail/list", items, [&](const nlohmann::json& r) {
    ++calls;
    last = r;
  });
  if (row.tapFirst) {
    ASSERT_TRUE(frames([&] { return !path->LastRequestBackData.empty(); }));
    EXPECT_TRUE(ui.popups.empty());
    EXPECT_TRUE(path->NetWorkLock);
    ui.tapBlockers();
  }
  ASSERT_TRUE(frames([&] { return ui.count("retry") == 1; }));
  EXPECT_TRUE(path->NetWorkLock);
  EXPECT_EQ(calls, 0);

  ASSERT_TRUE(servers.setFault("none"));
  http.setTimeout(kRequestTimeoutSeconds);
  ui.pressRetry();
  ASSERT_TRUE(frames([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last.value("ret", -1), 0) << last.dump();
  EXPECT_FALSE(path->NetWorkLock);
  EXPECT_EQ(ui.count("retry"), 1u);
  for (int i = 0; i < 50; ++i) frames([] { return true; });  // nothing more arrives
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Devserver, RequestPathFaults,
                         ::testing::Values(FaultRow{"Http500", "http500", false, false},
                                           FaultRow{"TimeOut", "delay:ms=1500", true, false},
                                           FaultRow{"NotJson", "notjson", false, true}),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

TEST_F(RequestPathIntegration, QuitCodeEndsTheGame) {
  ASSERT_TRUE(servers.ok());
  login();
  int calls = 0;
  std::vector<std::string> items;
  path->send("dev/quit", items, [&](const nlohmann::json&) { ++calls; });
  ASSERT_TRUE(frames([&] { return ui.count("quit") == 1; }));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(path->NetWorkLock);
  EXPECT_EQ(ui.blockers.size(), 1u) << "the blocker stays under the quit popup";
  ui.popups.back().action();
  EXPECT_EQ(exits, 1);
}

}  // namespace
