/*
 * Drives the chat server through client connections and checks which of them receives each
 * message. A connection first sends id 101 with a player's token; after that, 102 carries channel
 * lines, 103 private lines and 100 a heartbeat that is answered with the same id. To show that a
 * message was not delivered, the tests provoke a later one and require it to be the very next
 * frame read. The fixture gives each of its tests fresh servers with two players, while the timer
 * and fault tests start their own because they need other options or a fault.
 */
#include "devserver/chat_server.h"

#include <gtest/gtest.h>

#include <set>

#include "devserver/dev_servers.h"
#include "support/devserver_launcher.h"
#include "test_clients.h"

namespace devserver {
namespace {

using nlohmann::json;
using testing::ChatClient;

constexpr const char* kKey = "chat-test-key";

// Two players in the game, each with an authenticated chat connection.
class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DevServerOptions options = testsupport::DevServerLauncher::testOptions();
    // enterGame below is given the same key, so the options must carry it before the launcher is
    // built from them.
    options.signKey = std::string(kKey);
    servers_ = std::make_unique<testsupport::DevServerLauncher>(options);
    ASSERT_TRUE(servers_->ok());
    ann_ = testing::enterGame(servers_->loginPort(), kKey, "ann-device", "Ann");
    bob_ = testing::enterGame(servers_->loginPort(), kKey, "bob-device", "Bob");
    ASSERT_FALSE(ann_.token.empty());
    ASSERT_FALSE(bob_.token.empty());
  }

  int64_t uidOf(const testing::Player& p) {
    // The lookup is dereferenced without a check, so p must hold a token that the server gave out;
    // SetUp asserts that the tokens of both players are not empty.
    return servers_->servers().state().with([&](DevState& s) { return s.byToken(p.token)->uid; });
  }

  // Opens a connection and authenticates it. The 101 reply is consumed here, so a test's next
  // read() starts with whatever came afterwards. The checks are EXPECT because gtest's fatal
  // assertions need a function returning void; that is why the reply is tested again before it is
  // dereferenced.
  std::unique_ptr<ChatClient> join(const testing::Player& p) {
    auto client = std::make_unique<ChatClient>(servers_->chatPort());
    EXPECT_TRUE(client->connected());
    client->send({{"id", 101}, {"token", p.token}});
    auto reply = client->readId(101);
    EXPECT_TRUE(reply);
    if (reply) {
      EXPECT_EQ((*reply)["ret"], 0);
    }
    return client;
  }

  std::unique_ptr<testsupport::DevServerLauncher> servers_;
  testing::Player ann_;
  testing::Player bob_;
};

TEST_F(ChatTest, WorldLinesReachEveryConnectionTheSenderIncluded) {
  auto ann = join(ann_);
  auto bob = join(bob_);
  ann->send({{"id", 102}, {"clid", 1}, {"s", "hello all"}});
  for (ChatClient* client : {ann.get(), bob.get()}) {
    auto line = client->readId(102);
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["clid"], 1);
    EXPECT_EQ((*line)["uid"], uidOf(ann_));
    EXPECT_EQ((*line)["name"], "Ann");
    EXPECT_EQ((*line)["role"], 1);
    EXPECT_EQ((*line)["level"], 1);
    EXPECT_EQ((*line)["s"], "hello all");
  }
  // A later authentication replays the recent world lines.
  ChatClient late(servers_->chatPort());
  // Authenticated by hand because join() swallows the reply, and here its history is what matters.
  // Bob's first connection is still open, so one token serves two connections at once.
  late.send({{"id", 101}, {"token", bob_.token}});
  auto reply = late.readId(101);
  ASSERT_TRUE(reply);
  ASSERT_TRUE((*reply)["history"].is_array());
  ASSERT_FALSE((*reply)["history"].empty());
  EXPECT_EQ((*reply)["history"].back()["s"], "hello all");
}

TEST_F(ChatTest, PrivateLinesGoToTheReceiverAndBackToTheSenderOnly) {
  testing::Player cid = testing::enterGame(servers_->loginPort(), kKey, "cid-device", "Cid");
  ASSERT_FALSE(cid.token.empty());
  auto ann = join(ann_);
  auto bob = join(bob_);
  auto third = join(cid);
  ann->send({{"id", 103}, {"clid", 3}, {"s", "psst"}, {"toUid", uidOf(bob_)}});
  for (ChatClient* client : {bob.get(), ann.get()}) {
    auto line = client->readId(103);
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["uid"], uidOf(ann_));
    EXPECT_EQ((*line)["toUid"], uidOf(bob_));
    EXPECT_EQ((*line)["toRole"], 1);
    EXPECT_EQ((*line)["toSex"], 2);
    EXPECT_EQ((*line)["s"], "psst");
  }
  // The third connection's next line is the world line that follows, not the private one.
  ann->send({{"id", 102}, {"clid", 1}, {"s", "public"}});
  // read() rather than readId(), so that a leaked 103 would turn up here with the wrong id.
  auto next = third->read();
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["id"], 102);
  EXPECT_EQ((*next)["s"], "public");
  // It has to be drained, or the read() after the heartbeat below would return this 102 instead of
  // the 100.
  ASSERT_TRUE(ann->readId(102));  // the sender's own copy of the world line
  // A private line without a partner goes nowhere.
  ann->send({{"id", 103}, {"clid", 3}, {"s", "to nobody"}, {"toUid", 0}});
  // The heartbeat is a marker: had the line to uid 0 been echoed to its sender, that 103 would be
  // read before this answer.
  ann->send({{"id", 100}});
  auto afterNobody = ann->read();
  ASSERT_TRUE(afterNobody);
  EXPECT_EQ((*afterNobody)["id"], 100);
}

TEST_F(ChatTest, GuildLinesStayInTheGuild) {
  // A player's guild is the union number in the account's info. It is written straight into the
  // state before either player connects, so both are in different guilds from their first chat
  // message on.
  servers_->servers().state().with([&](DevState& s) {
    s.byToken(ann_.token)->document["info"]["union"] = 7;
    s.byToken(bob_.token)->document["info"]["union"] = 8;
  });
  auto ann = join(ann_);
  auto bob = join(bob_);
  ann->send({{"id", 102}, {"clid", 2}, {"s", "guild only"}});
  // Waiting for the sender's copy first means the guild line has been handled before Bob's
  // heartbeat goes out, so a copy wrongly sent to him should precede the answer he reads.
  auto own = ann->readId(102);
  ASSERT_TRUE(own);
  EXPECT_EQ((*own)["clid"], 2);
  bob->send({{"id", 100}});
  auto bobNext = bob->read();
  ASSERT_TRUE(bobNext);
  EXPECT_EQ((*bobNext)["id"], 100);  // the guild line of another guild never came
}

TEST_F(ChatTest, AuthenticationHeartbeatAndRefusals) {
  ChatClient stranger(servers_->chatPort());
  // Nothing but authentication counts before it.
  stranger.send({{"id", 102}, {"clid", 1}, {"s", "too early"}});
  stranger.send({{"id", 100}});
  stranger.send({{"id", 101}, {"token", "not-a-token"}});
  // The first frame to arrive is the answer to the third message, which shows that the early line
  // and the early heartbeat got none. A refusal is sent before the connection is closed, so it can
  // still be read.
  auto refused = stranger.read();
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["id"], 101);
  EXPECT_NE((*refused)["ret"], 0);
  EXPECT_TRUE(stranger.closedByServer());

  auto ann = join(ann_);
  ann->send({{"id", 100}});
  auto beat = ann->read();
  ASSERT_TRUE(beat);
  EXPECT_EQ((*beat)["id"], 100);

  // Lines that are empty, too long or not text are dropped; the connection goes on.
  ann->send({{"id", 102}, {"clid", 1}, {"s", ""}});
  ann->send({{"id", 102}, {"clid", 1}, {"s", std::string(300, 'x')}});
  ann->send({{"id", 102}, {"clid", 1}, {"s", 5}});
  ann->send({{"id", 102}, {"clid", 9}, {"s", "no such channel"}});
  // One heartbeat settles all four lines above: its answer being next shows that none of them was
  // echoed and that the connection survived them.
  ann->send({{"id", 100}});
  auto after = ann->read();
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["id"], 100);
}

TEST_F(ChatTest, ABrokenIncomingFrameEndsTheConnection) {
  auto ann = join(ann_);
  // The explicit length 5 is needed because the literal starts with a zero byte; without it
  // std::string would stop there and nothing would be sent as the frame.
  ann->sendRaw(std::string("\x00\x03\xc1\xc1\xc1", 5));
  EXPECT_TRUE(ann->closedByServer());
  auto bob = join(bob_);  // the server itself goes on
  bob->send({{"id", 100}});
  EXPECT_TRUE(bob->readId(100));
}

TEST_F(ChatTest, SystemLinesAndBroadcastsReachEveryAuthenticatedConnection) {
  auto ann = join(ann_);
  auto bob = join(bob_);
  ChatClient stranger(servers_->chatPort());
  // Both joins have already read their 101 replies, so the two connections count as authenticated
  // when the server is told to send. The loop then expects the two messages in the order of these
  // calls.
  servers_->servers().chat().sendSystemLine("maintenance at noon");
  servers_->servers().chat().sendBroadcast({{"id", 304}, {"name", "Ann"}, {"rank", 2}});
  for (ChatClient* client : {ann.get(), bob.get()}) {
    auto line = client->read();
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["id"], 201);
    EXPECT_EQ((*line)["uid"], 0);
    EXPECT_EQ((*line)["s"], "maintenance at noon");
    auto broadcast = client->read();
    ASSERT_TRUE(broadcast);
    EXPECT_EQ((*broadcast)["id"], 304);
    EXPECT_EQ((*broadcast)["rank"], 2);
  }
  // Read last, when both other clients already have both messages, so a copy for this one would be
  // due by now.
  EXPECT_FALSE(stranger.read(200));  // an unauthenticated connection hears nothing
}

TEST(ChatTimers, TimedLinesAndBroadcastsComeByThemselves) {
  DevServerOptions options = testsupport::DevServerLauncher::testOptions();
  options.signKey = std::string(kKey);
  // Both intervals are a twentieth of a second, so the timers fire many times within the test
  // without anything being asked of the server.
  options.systemLineSeconds = 0.05;
  options.broadcastSeconds = 0.05;
  testsupport::DevServerLauncher servers(options);
  ASSERT_TRUE(servers.ok());
  testing::Player player = testing::enterGame(servers.loginPort(), kKey, "timer-device", "Timer");
  ASSERT_FALSE(player.token.empty());
  ChatClient client(servers.chatPort());
  client.send({{"id", 101}, {"token", player.token}});
  ASSERT_TRUE(client.readId(101));
  auto system = client.readId(201);
  ASSERT_TRUE(system);
  EXPECT_TRUE((*system)["s"].is_string());
  std::set<int> kinds;
  // Stops as soon as all five ids from 301 to 305 have been seen. System lines arrive in between
  // and use up turns too: if the two timers alternate, 30 messages hold about 15 broadcasts,
  // enough for each kind even with some repeats, which the set ignores.
  for (int i = 0; i < 30 && kinds.size() < 5; ++i) {
    auto message = client.read();
    ASSERT_TRUE(message);
    int id = (*message)["id"].get<int>();
    if (id >= 301 && id <= 305) {
      kinds.insert(id);
      EXPECT_EQ((*message)["name"], "Timer");  // the fixtures' templates name a connected player
    }
  }
  EXPECT_EQ(kinds.size(), 5u);
}

TEST(ChatFaults, BrokenFramesOfEachKind) {
  for (const char* kind : {"badbody", "negative", "truncated"}) {
    DevServerOptions options = testsupport::DevServerLauncher::testOptions();
    options.signKey = std::string(kKey);
    testsupport::DevServerLauncher servers(options);
    ASSERT_TRUE(servers.ok());
    testing::Player player = testing::enterGame(servers.loginPort(), kKey, "broken-device", "Broken");
    ASSERT_FALSE(player.token.empty());
    // Set only after the player has entered the game, so the fault meets nothing but the chat
    // connection. Each kind gets servers of its own, and the first frame it can spoil is the 101
    // reply.
    ASSERT_TRUE(servers.setFault(std::string("chatframe:kind=") + kind));
    ChatClient client(servers.chatPort());
    client.send({{"id", 101}, {"token", player.token}});
    auto reply = client.read();
    EXPECT_FALSE(reply) << kind;
    // A truncated frame shows as the server closing the connection, whereas the other two kinds
    // arrive and are recognised as broken by the client's own reader.
    if (std::string(kind) == "truncated") {
      EXPECT_TRUE(client.closedByServer()) << kind;
    } else {
      EXPECT_TRUE(client.brokenFrameSeen()) << kind;
    }
  }
}

}  // namespace
}  // namespace devserver
