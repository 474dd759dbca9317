// Two chat clients against the stand-in chat server over real loopback sockets: world and private lines, the
// replay after the first authentication, a dropped, a stalled and a garbled connection each made anew by the
// 10 s tick with nothing sent afterwards lost. The client's timers are stood in for by calling the poll and the
// tick directly, so only the network runs in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/net/chat_socket.h"
#include "devserver/dev_servers.h"
#include "engine/scene/log.h"
#include "guild/chat/chat_connection.h"
#include "guild/chat/chat_message.h"
#include "support/devserver_launcher.h"
#include "support/fresh_director.h"

namespace {

using nlohmann::json;

struct Client {
  ChatSocket socket;
  ChatConnection connection;
  std::vector<json> lines;
  std::vector<json> broadcasts;
};

class ChatLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::freshDirector(clock);
    engine::setLogSilenced(true);
    servers = std::make_unique<testsupport::DevServerLauncher>();
    ASSERT_TRUE(servers->ok());
    annUid = account("ann", "tok-ann", "Ann");
    bobUid = account("bob", "tok-bob", "Bob");
  }
  void TearDown() override {
    ann.reset();
    bob.reset();
    servers.reset();
    engine::setLogSilenced(false);
  }

  int64_t account(const std::string& id, const std::string& token, const std::string& name) {
    return servers->servers().state().with([&](devserver::DevState& s) {
      devserver::Account& a = s.create(id, 7);
      s.setToken(a, token);
      a.document = {{"info", {{"uid", a.uid}, {"name", name}, {"level", 20}, {"role", 1}, {"sex", 1}}}};
      return a.uid;
    });
  }

  std::unique_ptr<Client> connect(const std::string& token) {
    auto c = std::make_unique<Client>();
    Client* raw = c.get();
    ChatConnectionDeps deps;
    deps.socket = [raw] { return &raw->socket; };
    deps.token = [token] { return token; };
    deps.host = [] { return std::optional<std::string>("127.0.0.1"); };
    const int port = servers->chatPort();
    deps.port = [port] { return std::optional<std::string>(std::to_string(port)); };
    deps.addChannelString = [raw](const json& m) { raw->lines.push_back(m); };
    deps.AddServerBoardcast = [raw](const json& m) { raw->broadcasts.push_back(m); };
    c->connection.configure(std::move(deps));
    c->connection.ChatLayerConnect();
    return c;
  }

  // Polls both clients (as the 0.1 s timer would) until the condition holds; false after about 5 s.
  bool until(const std::function<bool()>& cond) {
    for (int i = 0; i < 2500; ++i) {
      for (Client* c : {ann.get(), bob.get()})
        if (c) c->socket.socketReceive();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static bool connected(const Client& c) { return c.socket.TcpNetworkStatus == TCP_NETWORK_CONNECTED; }
  static bool heard(const Client& c, const std::string& text) {
    for (const json& m : c.lines)
      if (m.value("s", std::string()) == text) return true;
    return false;
  }

  engine::FakeClock clock;
  std::unique_ptr<testsupport::DevServerLauncher> servers;
  std::unique_ptr<Client> ann;
  std::unique_ptr<Client> bob;
  int64_t annUid = 0;
  int64_t bobUid = 0;
};

TEST_F(ChatLoopback, WorldAndPrivateLinesBetweenTwoClients) {
  ann = connect("tok-ann");
  bob = connect("tok-bob");
  ASSERT_TRUE(until([&] { return connected(*ann) && connected(*bob); }));
  ann->connection.ChatLayerSendInfo(lineMessage(CHAT_CHANNEL_WORLD, "hello world", 0));
  ASSERT_TRUE(until([&] { return heard(*ann, "hello world") && heard(*bob, "hello world"); }));
  EXPECT_EQ(bob->lines.back()["uid"], annUid);
  EXPECT_EQ(bob->lines.back()["name"], "Ann");
  bob->connection.ChatLayerSendInfo(lineMessage(CHAT_CHANNEL_LOCAL, "psst", annUid));
  ASSERT_TRUE(until([&] { return heard(*ann, "psst") && heard(*bob, "psst"); }));
  EXPECT_EQ(ann->lines.back()["id"], 103);
  EXPECT_EQ(ann->lines.back()["toUid"], annUid);
}

TEST_F(ChatLoopback, TheFirstAuthenticationReplaysTheHistoryAndAReconnectionDoesNot) {
  ann = connect("tok-ann");
  ASSERT_TRUE(until([&] { return connected(*ann); }));
  ann->connection.ChatLayerSendInfo(lineMessage(CHAT_CHANNEL_WORLD, "before bob", 0));
  ASSERT_TRUE(until([&] { return heard(*ann, "before bob"); }));
  bob = connect("tok-bob");
  ASSERT_TRUE(until([&] { return connected(*bob) && heard(*bob, "before bob"); }));
  EXPECT_TRUE(bob->connection.isShowedRecent());
  const size_t heardBefore = bob->lines.size();
  bob->socket.TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
  bob->connection.ChatLayerBreath();
  ASSERT_TRUE(until([&] { return connected(*bob); }));
  EXPECT_EQ(bob->lines.size(), heardBefore) << "the history is not replayed again";
}

TEST_F(ChatLoopback, ADroppedStalledOrGarbledLinkIsMadeAnewAndLosesNothingSentAfter) {
  for (const char* kind : {"drop", "stall", "badbody", "negative"}) {
    SCOPED_TRACE(kind);
    ann = connect("tok-ann");
    bob = connect("tok-bob");
    ASSERT_TRUE(until([&] { return connected(*ann) && connected(*bob); }));
    // The next frame the server writes to anybody breaks: it is Bob's heartbeat answer.
    ASSERT_TRUE(servers->setFault(std::string("chatframe:kind=") + kind));
    bob->connection.ChatLayerBreath();  // a heartbeat
    const bool stall = std::string(kind) == "stall";
    if (!stall) {
      ASSERT_TRUE(until([&] { return !connected(*bob); })) << "the link is seen down";
    } else {
      until([] { return false; });  // a stalled server says nothing; the heartbeat stays unanswered
      ASSERT_TRUE(connected(*bob));
    }
    ASSERT_TRUE(servers->setFault("none"));
    // The next 10 s tick: a new connection, a new authentication (and for the stall, the missed answer noticed).
    bob->connection.ChatLayerBreath();
    EXPECT_FALSE(connected(*bob));
    // A line sent at once, before the new authentication is answered, still arrives.
    bob->connection.ChatLayerSendInfo(lineMessage(CHAT_CHANNEL_WORLD, std::string("after ") + kind, 0));
    ASSERT_TRUE(until([&] { return connected(*bob) && heard(*ann, std::string("after ") + kind); }));
    ann.reset();
    bob.reset();
  }
}

}  // namespace
