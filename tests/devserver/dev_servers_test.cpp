#include "devserver/dev_servers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/devserver_launcher.h"
#include "test_clients.h"

namespace devserver {
namespace {

using nlohmann::json;
using testing::HttpResult;
using testing::postRaw;
using testing::postSigned;

constexpr const char* kKey = "http-test-key";

DevServerOptions keyed(const char* fault = "none") {
  DevServerOptions options = testsupport::DevServerLauncher::testOptions();
  options.signKey = std::string(kKey);
  options.fault = *parseFaultSettings(fault);
  return options;
}

TEST(DevServers, StartOnFreePortsServeTheMainRoadAndStop) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok()) << servers.error();
  EXPECT_NE(servers.loginPort(), servers.gamePort());
  EXPECT_NE(servers.gamePort(), servers.chatPort());
  EXPECT_EQ(servers.loginAddress(), "http://127.0.0.1:" + std::to_string(servers.loginPort()) + "/");

  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "road", "Roadrunner");
  ASSERT_FALSE(player.token.empty());
  EXPECT_EQ(player.gamePort, servers.gamePort());
  HttpResult info = player.call("user/info");
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.json["data"]["info"]["role"], 1);
  HttpResult fight = player.call("pve/fight", {"id=1001", "boss=0"});
  ASSERT_EQ(fight.status, 200);
  EXPECT_TRUE(fight.json["data"].contains("log"));

  // Every request went to the server it belongs to.
  for (const RequestRecord& r : servers.servers().requestLog()) {
    EXPECT_EQ(r.server == ServerRole::Login, r.interfaceName == "game/login") << r.interfaceName;
  }
  servers.stop();
  EXPECT_FALSE(servers.ok());
  EXPECT_EQ(postSigned(servers.gamePort(), kKey, "user/info", {"request_num=9"}, 1).status, 0);
}

TEST(DevServers, HttpRefusals) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  EXPECT_EQ(postRaw(servers.gamePort(), "user/info", "no signature here").status, 400);
  std::string login = buildSignedBody(kKey, "game/login", {"game=tavul", "token=x", "request_num=1"});
  EXPECT_EQ(postRaw(servers.gamePort(), "game/login", login).status, 404);
  HttpResult badKey =
      postSigned(servers.loginPort(), "wrong", "game/login", {"game=tavul", "token=x", "request_num=1"});
  EXPECT_EQ(badKey.status, 200);
  EXPECT_EQ(badKey.json["ret"], codes::kLoginBadSignature);
}

// A client at a time scale says in each request when it sent it on its own game clock; the record keeps that, and
// nothing for a request without it or with one that is not a number.
TEST(DevServers, ARequestsRecordKeepsTheGameClockItsClientSentItAt) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  httplib::Client client("127.0.0.1", servers.loginPort());
  const std::string body = buildSignedBody(kKey, "game/login", {"game=tavul", "token=clock", "request_num=1"});
  for (const char* stamp : {"1234.5", "", "soon"}) {
    httplib::Headers headers;
    if (*stamp) headers.emplace("X-Client-Game-Clock", stamp);
    auto reply = client.Post("/game/login", headers, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply) << stamp;
  }
  const std::vector<RequestRecord> log = servers.servers().requestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].clientAt, std::optional<double>(1234.5));
  EXPECT_EQ(log[1].clientAt, std::nullopt);
  EXPECT_EQ(log[2].clientAt, std::nullopt);
}

TEST(DevServers, TheLoginServerPublishesTheLoginNotices) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  HttpResult notice = testing::getRaw(servers.loginPort(), "/notice/NOTICE_1.json");
  ASSERT_EQ(notice.status, 200);
  ASSERT_TRUE(notice.json.is_array());
  ASSERT_FALSE(notice.json.empty());
  for (const json& line : notice.json) {
    EXPECT_TRUE(line.contains("t") && line["t"].is_number_integer()) << line.dump();
    EXPECT_TRUE(line.contains("d") && line["d"].is_string()) << line.dump();
  }
  EXPECT_EQ(notice.json[0]["t"], 1) << "the notice opens with a heading";
  // An id without a file, a name of another form and the game server have no notice.
  EXPECT_EQ(testing::getRaw(servers.loginPort(), "/notice/NOTICE_999.json").status, 404);
  EXPECT_EQ(testing::getRaw(servers.loginPort(), "/notice/../player/new_player.json").status, 404);
  EXPECT_EQ(testing::getRaw(servers.loginPort(), "/notice/new_player.json").status, 404);
  EXPECT_EQ(testing::getRaw(servers.gamePort(), "/notice/NOTICE_1.json").status, 404);
}

// The notice faults: the notice host answers 404, closes the connection without an answer, or sends a page that
// is not JSON; the game server's requests are not touched.
TEST(DevServers, EachNoticeFaultBreaksTheNoticeAsAHostMay) {
  struct Case {
    const char* name;
    int status;
  };
  for (const Case c : {Case{"404", 404}, Case{"refuse", 0}, Case{"garbage", 200}, Case{"none", 200}}) {
    DevServerOptions options = keyed();
    const std::optional<NoticeFault> fault = parseNoticeFault(c.name);
    ASSERT_TRUE(fault) << c.name;
    options.noticeFault = *fault;
    testsupport::DevServerLauncher servers(options);
    ASSERT_TRUE(servers.ok()) << servers.error();
    HttpResult notice = testing::getRaw(servers.loginPort(), "/notice/NOTICE_1.json");
    EXPECT_EQ(notice.status, c.status) << c.name;
    EXPECT_EQ(notice.json.is_array(), std::string(c.name) == "none") << c.name << ": " << notice.body;
    testing::Player player = testing::enterGame(servers.loginPort(), kKey, "noticed", "Noticed");
    EXPECT_EQ(player.call("user/info").status, 200) << c.name;
  }
  EXPECT_FALSE(parseNoticeFault("500"));
}

// The late notice waits, request by request, for the game server's next fight: the player is in the game by then.
TEST(DevServers, ALateNoticeComesAfterTheNextFight) {
  DevServerOptions options = keyed();
  options.noticeFault = NoticeFault::Late;
  testsupport::DevServerLauncher servers(options);
  ASSERT_TRUE(servers.ok()) << servers.error();
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "late", "Latecomer");
  ASSERT_EQ(player.call("pve/fight", {"id=1001", "boss=0"}).status, 200) << "a fight before the notice's request";
  const int port = servers.loginPort();
  HttpResult notice;
  std::atomic<bool> answered{false};
  std::thread fetch([&] {
    notice = testing::getRaw(port, "/notice/NOTICE_1.json", 60);
    answered = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (servers.servers().noticesHeld() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(servers.servers().noticesHeld(), 1) << "the notice is held";
  EXPECT_FALSE(answered);
  EXPECT_EQ(player.call("pve/fight", {"id=1001", "boss=0"}).status, 200);
  fetch.join();
  EXPECT_EQ(notice.status, 200);
  EXPECT_TRUE(notice.json.is_array()) << notice.body;
  EXPECT_EQ(servers.servers().noticesHeld(), 0);
}

TEST(DevServers, TheLoginServerPublishesThePrivacyPage) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  HttpResult page = testing::getRaw(servers.loginPort(), "/en/privacypolicy.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<h1>Privacy policy</h1>"), std::string::npos);
  EXPECT_EQ(testing::getRaw(servers.gamePort(), "/en/privacypolicy.html").status, 404);
}

TEST(DevServers, TheTimeScaleRunsTheServersClockFaster) {
  struct Case {
    double scale;
    double after;  // game seconds after 2 machine seconds
  };
  for (Case c : {Case{1, 2}, Case{100, 200}, Case{0.5, 1}}) {
    double machine = 1'700'000'000;
    DevServers servers;
    DevServerOptions options = keyed();
    options.now = [&machine] { return machine; };
    options.timeScale = c.scale;
    std::string error;
    ASSERT_TRUE(servers.start(options, &error)) << error;
    double start = servers.service().now();
    machine += 2;
    EXPECT_DOUBLE_EQ(servers.service().now() - start, c.after) << c.scale;
    servers.stop();
  }
}

// The servers' clock never goes back behind a state it loads: servers that ran faster saved a clock ahead of the
// machine's, and the next ones go on from there (so no account's last fight lies in their future); a clock offset
// puts it further ahead, as time away.
TEST(DevServers, TheClockGoesOnFromTheSavedStateAndAnOffsetPutsItAhead) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("devserver_clock_" + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(file);
  double machine = 1'700'000'000;
  struct Case {
    double scale, offset;
    double startsAt;  // the servers' clock at their start, against the machine's then
    double after;     // and 10 machine seconds later
  };
  // First at 20 times: 10 machine seconds are 200. Then at 1 from there, not from the machine's clock; then an
  // hour ahead of that.
  const Case cases[] = {{20, 0, 0, 200}, {1, 0, 190, 200}, {1, 3600, 3600 + 190, 3600 + 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    DevServers servers;
    DevServerOptions options = keyed();
    options.stateFile = file.string();
    options.now = [&machine] { return machine; };
    options.timeScale = c.scale;
    options.clockOffset = c.offset;
    std::string error;
    ASSERT_TRUE(servers.start(options, &error)) << error;
    EXPECT_DOUBLE_EQ(servers.service().now() - machine, c.startsAt);
    machine += 10;
    EXPECT_DOUBLE_EQ(servers.service().now() - machine, c.after - 10);
    servers.stop();
  }
  std::filesystem::remove(file);
}

// A play's starting account: the player document's fields over the new player fixture's, for every account made.
TEST(DevServers, ANewAccountStartsFromTheGivenPlayerDocument) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("devserver_player_" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << R"({"info": {"level": 30, "cash": 777, "vip": null}, "pve": {"id": 1005}})";
  DevServerOptions options = keyed();
  options.newPlayerFile = file.string();
  testsupport::DevServerLauncher servers(options);
  ASSERT_TRUE(servers.ok());
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "starter", "Starter");
  HttpResult info = player.call("user/info");
  ASSERT_EQ(info.status, 200);
  const json& self = info.json["data"]["info"];
  EXPECT_EQ(self["level"], 30);
  EXPECT_EQ(self["cash"], 777);
  EXPECT_FALSE(self.contains("vip")) << "a null removes the fixture's field";
  EXPECT_EQ(info.json["data"]["pve"]["id"], 1005);
  EXPECT_FALSE(info.json["data"]["quest"].empty()) << "what the document does not name is the fixture's";
  servers.stop();

  std::ofstream(file) << "[1, 2]";
  DevServers refused;
  std::string error;
  EXPECT_FALSE(refused.start(options, &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  std::filesystem::remove(file);
}

// Two runs of the launch script in one build folder each start servers on the same default port: the second set
// must fail to start (and the script take a free port), never bind beside the first and take a share of its
// connections.
TEST(DevServers, ALoginPortAlreadyTakenIsRefused) {
  testsupport::DevServerLauncher first(keyed());
  ASSERT_TRUE(first.ok()) << first.error();
  DevServers second;
  DevServerOptions options = keyed();
  options.loginPort = first.loginPort();
  std::string error;
  EXPECT_FALSE(second.start(options, &error));
  EXPECT_NE(error.find(std::to_string(first.loginPort())), std::string::npos) << error;
}

TEST(DevServers, OnlyLoopbackAddressesAreBound) {
  DevServers servers;
  DevServerOptions options = keyed();
  options.bindHost = "0.0.0.0";
  std::string error;
  EXPECT_FALSE(servers.start(options, &error));
  EXPECT_NE(error.find("loopback"), std::string::npos);
  EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
  EXPECT_TRUE(isLoopbackAddress("127.1.2.3"));
  EXPECT_FALSE(isLoopbackAddress("10.0.0.1"));
  EXPECT_FALSE(isLoopbackAddress("localhost"));
}

TEST(DevServerFaults, EachHttpModeBreaksTheReplyItsWay) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "faulty", "Faulty");
  ASSERT_FALSE(player.token.empty());

  ASSERT_TRUE(servers.setFault("http500"));
  EXPECT_EQ(player.call("user/info").status, 500);

  ASSERT_TRUE(servers.setFault("notjson"));
  HttpResult notJson = player.call("user/info");
  EXPECT_EQ(notJson.status, 200);
  EXPECT_TRUE(notJson.json.is_discarded());

  ASSERT_TRUE(servers.setFault("drop"));
  EXPECT_EQ(player.call("user/info").status, 0);

  ASSERT_TRUE(servers.setFault("delay:ms=3000"));
  EXPECT_EQ(player.call("user/info", {}, 0.3).status, 0);  // the client gives up before the reply
  ASSERT_TRUE(servers.setFault("delay:ms=20"));
  EXPECT_EQ(player.call("user/info").status, 200);  // a short delay still answers

  ASSERT_TRUE(servers.setFault("http500:every=2,iface=user/info"));
  EXPECT_EQ(player.call("user/info").status, 200);
  EXPECT_EQ(player.call("pve/fight", {"id=1001", "boss=0"}).status, 200);  // not counted
  EXPECT_EQ(player.call("user/info").status, 500);
  EXPECT_EQ(player.call("user/info").status, 200);

  ASSERT_TRUE(servers.setFault("none"));
  EXPECT_EQ(player.call("user/info").status, 200);
  EXPECT_FALSE(servers.setFault("bogus"));
}

// Each successful reply loses one member of its payload; the request itself has run, and a failure passes whole.
TEST(DevServerFaults, DropFieldLeavesOneMemberOutOfEachSuccessfulReply) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "fielded", "Fielded");
  ASSERT_FALSE(player.token.empty());
  const json whole = player.call("user/info").json;
  ASSERT_TRUE(servers.setFault("dropfield:seed=5"));
  for (int i = 0; i < 3; ++i) {
    const json broken = player.call("user/info").json;
    ASSERT_EQ(servers.servers().droppedFields().size(), static_cast<size_t>(i + 1));
    const DroppedField dropped = servers.servers().droppedFields().back();
    EXPECT_EQ(dropped.interfaceName, "user/info");
    const json::json_pointer at(dropped.pointer);
    EXPECT_TRUE(whole.contains(at)) << dropped.pointer;
    EXPECT_FALSE(broken.contains(at)) << dropped.pointer;
    EXPECT_EQ(broken["ret"], 0);
  }
  const json refused = player.call("pve/fight", {"id=999999", "boss=1"}).json;
  EXPECT_NE(refused.value("ret", 0), 0) << refused.dump();
  EXPECT_EQ(servers.servers().droppedFields().size(), 3u) << "a refusal passes whole";
}

TEST(DevServerFaults, ARetryAfterADroppedReplyGetsTheAnswerOfTheFirstTry) {
  testsupport::DevServerLauncher servers(keyed());
  ASSERT_TRUE(servers.ok());
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "dropped", "Dropped");
  ASSERT_FALSE(player.token.empty());
  std::string body = buildSignedBody(
      kKey, "pve/fight", {"id=1001", "boss=0", "request_num=" + std::to_string(player.next), "token=" + player.token});
  ASSERT_TRUE(servers.setFault("drop"));
  EXPECT_EQ(postRaw(player.gamePort, "pve/fight", body).status, 0);
  ASSERT_TRUE(servers.setFault("none"));
  HttpResult retry = postRaw(player.gamePort, "pve/fight", body);
  ASSERT_EQ(retry.status, 200);
  EXPECT_TRUE(retry.json["data"].contains("log"));  // the fight that was already fought, not a wait
  HttpResult again = postRaw(player.gamePort, "pve/fight", body);
  EXPECT_EQ(again.body, retry.body);
}

TEST(DevServerFaults, StopDoesNotWaitOutADelay) {
  testsupport::DevServerLauncher servers(keyed("delay:ms=600000"));
  ASSERT_TRUE(servers.ok());
  int port = servers.loginPort();
  HttpResult result;
  std::thread request([&] {
    result = postSigned(port, kKey, "game/login", {"game=tavul", "token=slow", "request_num=1"}, 120);
  });
  // The request is in the server once its account exists.
  while (!servers.servers().state().with([](DevState& s) { return s.byLoginId("slow") != nullptr; })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  servers.stop();
  request.join();
  EXPECT_EQ(result.status, 0);
}

TEST(DevServers, StateFileKeepsAccountsAcrossRestarts) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("devserver_restart_" + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(file);
  DevServerOptions options = keyed();
  options.stateFile = file.string();
  std::string token;
  {
    testsupport::DevServerLauncher servers(options);
    ASSERT_TRUE(servers.ok());
    testing::Player player = testing::enterGame(servers.loginPort(), kKey, "keeper", "Keeper");
    ASSERT_FALSE(player.token.empty());
    token = player.token;
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  testsupport::DevServerLauncher servers(options);
  ASSERT_TRUE(servers.ok());
  testing::Player player{kKey, servers.gamePort(), token, 50};
  HttpResult info = player.call("user/info");
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.json["data"]["info"]["name"], "Keeper");
  servers.stop();

  std::ofstream(file) << "{broken";
  DevServers broken;
  std::string error;
  EXPECT_FALSE(broken.start(options, &error));
  EXPECT_NE(error.find("state file"), std::string::npos);
  std::filesystem::remove(file);
}

// A loopback socket listening on port, or -1 when the port cannot be had.
int holdPort(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

TEST(DevServers, ARepeatedLoginOnALaterStartNamesTheAddressesListenedOnNow) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("devserver_addresses_" + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(file);
  DevServerOptions options = keyed();
  options.stateFile = file.string();
  // A client that starts afresh sends the very same first login each time.
  const std::string login = buildSignedBody(kKey, "game/login", {"game=tavul", "token=again", "request_num=1"});
  std::vector<std::pair<int, int>> offered, listened;
  std::vector<int> held;  // the first start's ports stay taken, so the second start listens elsewhere
  for (int start = 0; start < 2; ++start) {
    if (start == 1) {
      held = {holdPort(listened[0].first), holdPort(listened[0].second)};
    }
    testsupport::DevServerLauncher servers(options);
    ASSERT_TRUE(servers.ok()) << servers.error();
    listened.emplace_back(servers.gamePort(), servers.chatPort());
    HttpResult reply = postRaw(servers.loginPort(), "game/login", login);
    ASSERT_EQ(reply.status, 200);
    const json& list = reply.json["data"]["server_list"];
    ASSERT_TRUE(list.is_array() && !list.empty()) << reply.body;
    auto portOf = [](const json& address) {
      std::string text = address.get<std::string>();
      return std::stoi(text.substr(text.rfind(':') + 1));
    };
    offered.emplace_back(portOf(list[0]["game_server1"]), portOf(list[0]["game_server2"]));
  }
  for (int fd : held)
    if (fd >= 0) ::close(fd);
  ASSERT_NE(listened[0], listened[1]);
  EXPECT_EQ(offered, listened);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace devserver
