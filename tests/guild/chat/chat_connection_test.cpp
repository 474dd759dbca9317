// The connection cycle on the fake clock, without a server: the dispatch of every message id, the replay after
// the first accepted authentication, the 10 s tick's reconnects and heartbeats, and the timers' end.
#include "guild/chat/chat_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/chat_socket.h"
#include "guild/chat/chat_store.h"
#include "ui/frame/broadcast.h"
#include "engine/scene/log.h"
#include "support/fresh_director.h"

namespace {

using nlohmann::json;

// A loopback port that takes connections into its backlog and never says a word: a link that stays up.
class SilentListener {
 public:
  // The port is left at 0, so the system picks a free one, and getsockname reads it back after the
  // bind. Connections complete in the listen backlog without an accept, so the client sees an open
  // link that brings no data.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Runs a real ChatConnection and ChatSocket against the silent listener on a fake clock. Server
// messages are not read from the socket: the tests hand them to ChatLayerReceiveInfo. The members'
// order matters, since the socket and the listener are declared before the connection and so
// outlive it.
class ChatConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The director is renewed on this test's clock first, so that timers started later are
    // scheduled there.
    testing_support::freshDirector(clock);
    engine::setLogSink([](const std::string&) {});
    runLife = std::make_unique<engine::Lifetime>();
    ChatConnectionDeps deps;
    deps.socket = [this] { return &socket; };
    deps.token = [] { return std::string("tok"); };
    deps.host = [] { return std::optional<std::string>("127.0.0.1"); };
    deps.port = [this] { return std::optional<std::string>(std::to_string(listener.port())); };
    deps.addChannelString = [this](const json& m) { lines.push_back(m); };
    deps.AddServerBoardcast = [this](const json& m) { broadcasts.push_back(m); };
    // The connection's timers are tied to this lifetime. Resetting runLife is how a test ends the
    // run.
    deps.runToken = runLife->token();
    connection.configure(std::move(deps));
  }
  // The connection is stopped before its members go away and while the log is still silenced.
  void TearDown() override {
    connection.stop();
    engine::setLogSink({});
  }
  // Steps of 0.05 s let polling and the 10 s tick fire in their natural order, without a single
  // jump over them.
  void run(double seconds) { engine::director().runFor(clock, seconds, 0.05); }

  engine::FakeClock clock;
  SilentListener listener;
  std::unique_ptr<engine::Lifetime> runLife;
  ChatSocket socket;
  ChatConnection connection;
  std::vector<json> lines;
  std::vector<json> broadcasts;
};

TEST_F(ChatConnectionTest, EachIdGoesWhereItBelongs) {
  struct Row {
    json message;
    int line;
    int broadcast;
  };
  // Ids 102, 103 and 201 become chat lines, while 100, 101 and 202 produce no output. Other ids go
  // to the broadcast, and so do an id given as a string and an object without an id. A message
  // that is not an object is dropped.
  const std::vector<Row> rows = {{{{"id", 100}}, 0, 0},
                                 {{{"id", 101}, {"ret", 3}}, 0, 0},
                                 {{{"id", 102}, {"clid", 1}}, 1, 0},
                                 {{{"id", 103}, {"clid", 3}}, 1, 0},
                                 {{{"id", 201}, {"clid", 1}}, 1, 0},
                                 {{{"id", 202}}, 0, 0},
                                 {{{"id", 301}, {"name", "Ann"}}, 0, 1},
                                 {{{"id", 305}}, 0, 1},
                                 {{{"id", 250}}, 0, 1},
                                 {{{"id", "102"}}, 0, 1},
                                 {json::object(), 0, 1},
                                 {json::array({1, 2}), 0, 0}};
  for (const Row& row : rows) {
    lines.clear();
    broadcasts.clear();
    connection.ChatLayerReceiveInfo(row.message);
    EXPECT_EQ(static_cast<int>(lines.size()), row.line) << row.message.dump();
    EXPECT_EQ(static_cast<int>(broadcasts.size()), row.broadcast) << row.message.dump();
  }
  EXPECT_EQ(socket.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED) << "a refused authentication connects nothing";
}

TEST_F(ChatConnectionTest, TheFirstAcceptedAuthenticationReplaysItsHistoryOnce) {
  // One chat line, one broadcast and a nested authentication reply. The nested reply must not
  // start a replay of its own, or its inner line would make two lines where one is expected.
  const json history = json::array({{{"id", 102}, {"clid", 1}, {"s", "old"}},
                                    {{"id", 304}, {"rank", 1}},
                                    {{"id", 101}, {"ret", 0}, {"history", {{{"id", 102}, {"clid", 1}}}}}});
  connection.ChatLayerReceiveInfo({{"id", 101}, {"ret", 0}, {"history", history}});
  EXPECT_EQ(socket.TcpNetworkStatus, TCP_NETWORK_CONNECTED);
  EXPECT_TRUE(connection.isShowedRecent());
  ASSERT_EQ(lines.size(), 1u) << "an authentication reply inside the history replays nothing";
  EXPECT_EQ(lines[0]["s"], "old");
  EXPECT_EQ(broadcasts.size(), 1u);
  // The same history again: the flag set by the first replay holds it back, so a reconnection does
  // not double the window's lines.
  connection.ChatLayerReceiveInfo({{"id", 101}, {"ret", 0}, {"history", history}});
  EXPECT_EQ(lines.size(), 1u) << "a second accepted reply replays nothing";
}

TEST_F(ChatConnectionTest, PhisIsReplayedOnlyWithoutAHistoryList) {
  const json phis = json::array({{{"id", 103}, {"clid", 3}, {"s", "p"}}});
  struct Row {
    json reply;
    std::vector<std::string> replayed;
  };
  // A missing or null history falls back to phis. An empty array is still a history list, so it
  // wins and nothing is replayed.
  const std::vector<Row> rows = {
      {{{"id", 101}, {"ret", 0}, {"phis", phis}}, {"p"}},
      {{{"id", 101}, {"ret", 0}, {"history", nullptr}, {"phis", phis}}, {"p"}},
      {{{"id", 101}, {"ret", 0}, {"history", json::array()}, {"phis", phis}}, {}},
      {{{"id", 101}, {"ret", 0}}, {}},
  };
  for (const Row& row : rows) {
    // Each row needs its own connection, because a connection replays once and the fixture's would
    // be used up after the first row.
    ChatConnection fresh;
    std::vector<std::string> replayed;
    ChatConnectionDeps deps;
    deps.socket = [this] { return &socket; };
    deps.addChannelString = [&](const json& m) { replayed.push_back(m["s"]); };
    fresh.configure(std::move(deps));
    fresh.ChatLayerReceiveInfo(row.reply);
    EXPECT_EQ(replayed, row.replayed) << row.reply.dump();
  }
}

// A replay keeps what the window can still show: the newest 30 lines of each channel and the newest broadcasts the
// marquee holds, so a busy world channel does not push the guild's lines out of the history.
TEST_F(ChatConnectionTest, TheReplayKeepsTheNewestLinesOfEachChannel) {
  json history = json::array();
  // The guild's 40 lines come first, so they are the oldest entries. A limit on the whole history
  // would lose them all behind the 5000 world lines.
  for (int i = 0; i < 40; ++i) history.push_back({{"id", 102}, {"clid", 2}, {"s", "g" + std::to_string(i)}});
  for (int i = 0; i < 5000; ++i) {
    history.push_back({{"id", 102}, {"clid", 1}, {"s", "w" + std::to_string(i)}});
    // Adds 50 broadcasts between the world lines, from b0 to b4900.
    if (i % 100 == 0) history.push_back({{"id", 301}, {"name", "b" + std::to_string(i)}});
  }
  connection.ChatLayerReceiveInfo({{"id", 101}, {"ret", 0}, {"history", history}});
  std::vector<std::string> guild, world;
  for (const json& line : lines) (line["clid"] == 2 ? guild : world).push_back(line["s"]);
  // The newest 30 of 40 guild lines are g10 to g39, and the newest 30 of 5000 world lines are
  // w4970 to w4999, both still in their original order.
  ASSERT_EQ(guild.size(), CHAT_MAX_LINE);
  EXPECT_EQ(guild.front(), "g10");
  EXPECT_EQ(guild.back(), "g39");
  ASSERT_EQ(world.size(), CHAT_MAX_LINE);
  EXPECT_EQ(world.front(), "w4970");
  EXPECT_EQ(world.back(), "w4999");
  ASSERT_EQ(broadcasts.size(), kMaxWaitingBroadcasts);
  EXPECT_EQ(broadcasts.back()["name"], "b4900");
}

TEST_F(ChatConnectionTest, TheTickReconnectsUntilAcceptedThenSendsHeartbeats) {
  connection.start();
  EXPECT_EQ(connection.connects(), 1);
  // The extra 0.01 s puts this check and the later ones just after a tick: at 10.01, 20.01, 30.01
  // s and so on.
  run(10.01);
  EXPECT_EQ(connection.connects(), 2) << "not connected: a new connection at the tick";
  connection.ChatLayerReceiveInfo({{"id", 101}, {"ret", 1}});
  run(10);
  EXPECT_EQ(connection.connects(), 3) << "a refused authentication is tried again";
  // Acceptance changes what the tick does. The tick at 30 s sends a heartbeat, the answer with id
  // 100 clears it, and the tick at 40 s sends the next. That one stays unanswered, so the tick at
  // 50 s makes the fourth connection.
  connection.ChatLayerReceiveInfo({{"id", 101}, {"ret", 0}});
  run(10);
  EXPECT_EQ(connection.connects(), 3) << "connected: a heartbeat instead";
  EXPECT_EQ(socket.TcpNetworkStatus, TCP_NETWORK_CONNECTED);
  connection.ChatLayerReceiveInfo({{"id", 100}});
  run(10);
  EXPECT_EQ(connection.connects(), 3) << "an answered heartbeat keeps the link";
  run(10);
  EXPECT_EQ(connection.connects(), 4) << "an unanswered heartbeat: the link is given up and made anew";
  EXPECT_EQ(socket.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED);
}

TEST_F(ChatConnectionTest, TheTimersEndWithTheRunAndStartOnlyOnce) {
  // The second start must not connect again or add a second pair of timers.
  connection.start();
  connection.start();
  EXPECT_EQ(connection.connects(), 1);
  const engine::TimerId poll = connection.pollTimer();
  const engine::TimerId breath = connection.breathTimer();
  EXPECT_TRUE(engine::director().scheduler().isScheduled(poll));
  EXPECT_TRUE(engine::director().scheduler().isScheduled(breath));
  // Ends the run without calling stop. The timers notice the expired lifetime and are off the
  // schedule within 0.2 s. The 20 s that follow would hold two ticks, each a reconnection if the
  // timer were still alive.
  runLife.reset();
  run(0.2);
  EXPECT_FALSE(engine::director().scheduler().isScheduled(poll));
  EXPECT_FALSE(engine::director().scheduler().isScheduled(breath));
  run(20);
  EXPECT_EQ(connection.connects(), 1) << "nothing ticks once the run has ended";
}

}  // namespace
