/*
 * Tests the chat connection in two stages: cutting length-prefixed MessagePack frames out of a
 * byte stream, then a ChatSocket talking to a small loopback server. Client and server share one
 * thread, so the tests alternate: the server accepts or writes, then the chat is polled until a
 * condition holds or the attempts run out. Decoded messages reach the fixture through the receiver
 * callback, while TcpNetworkStatus shows a lost connection. After a damaged frame the connection
 * is dropped, and a new socketInit must start with clean framing.
 */
#include "core/net/chat_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/scene/log.h"
#include "engine/net/msgpack_codec.h"

namespace {

// Builds the bytes as sent: a two-byte length, high byte first, then the encoded body. The result
// is dereferenced unchecked, so the message must be small enough to frame.
std::string frame(const nlohmann::json& message) { return *engine::frameWithLength(engine::msgpackEncode(message)); }

// ---- The framing alone ----

TEST(ChatFrameBuffer, CutsFramesAsTheyComplete) {
  ChatFrameBuffer buf;
  std::string body;
  const std::string f = frame({{"id", 102}, {"msg", "hi"}});
  // Half of the length field, so not even the size of the frame is known yet.
  buf.append(f.substr(0, 1));
  EXPECT_EQ(buf.take(body), ChatFrameBuffer::Status::Incomplete);
  // Now the length is complete, but only two bytes of the body are there.
  buf.append(f.substr(1, 3));
  EXPECT_EQ(buf.take(body), ChatFrameBuffer::Status::Incomplete);
  // The rest of the first frame arrives together with a whole second one; each take must hand out
  // just one.
  buf.append(f.substr(4) + f);
  ASSERT_EQ(buf.take(body), ChatFrameBuffer::Status::Frame);
  EXPECT_EQ(body, f.substr(2));
  ASSERT_EQ(buf.take(body), ChatFrameBuffer::Status::Frame);
  EXPECT_EQ(buf.take(body), ChatFrameBuffer::Status::Incomplete);
  EXPECT_EQ(buf.size(), 0u);
}

TEST(ChatFrameBuffer, NegativeLengthIsBroken) {
  ChatFrameBuffer buf;
  std::string body;
  // Read as a signed 16-bit number, FF FE is -2. The explicit count matters in the zero case
  // below, where a plain C string would end at its first byte.
  buf.append(std::string("\xFF\xFE", 2));
  EXPECT_EQ(buf.take(body), ChatFrameBuffer::Status::Broken);
  ChatFrameBuffer empty;
  empty.append(std::string("\x00\x00", 2));
  EXPECT_EQ(empty.take(body), ChatFrameBuffer::Status::Frame) << "an empty body is framed; decoding refuses it";
  EXPECT_EQ(body, "");
}

// ---- Over a real loopback socket ----

// A one-connection-at-a-time server on a free loopback port.
class LoopbackServer {
 public:
  LoopbackServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackServer() {
    closePeer();
    ::close(listen_);
  }
  std::string port() const { return std::to_string(port_); }
  // Blocks until a client connects, so the chat must have called socketInit first. The listening
  // socket stays open, which lets a test accept a second connection.
  void accept() {
    closePeer();
    peer_ = ::accept(listen_, nullptr, nullptr);
  }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that would
  // end the process. A failed ASSERT leaves only this method, not the calling test.
  void write(const std::string& bytes) { ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size()); }
  void closePeer() {
    if (peer_ >= 0) ::close(peer_);
    // The reset makes a second call harmless; accept and the destructor both rely on that.
    peer_ = -1;
  }
  // Reads until `n` bytes arrived or the peer closed; returns what arrived.
  std::string read(size_t n) {
    std::string out;
    char buf[4096];
    while (out.size() < n) {
      ssize_t r = ::recv(peer_, buf, sizeof buf, 0);
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  bool peerClosed() {
    char c;
    // recv returns 0 only for an orderly close. After two silent seconds it returns -1, so an open
    // connection gives false instead of hanging the test.
    timeval tv{2, 0};
    ::setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return ::recv(peer_, &c, 1, 0) == 0;
  }

 private:
  int listen_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

class ChatSocketLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    chat.setReceiver([this](const nlohmann::json& m) { received.push_back(m); });
    chat.socketInit(std::string("127.0.0.1"), server.port());
    server.accept();
  }
  // Polls (at most for a few seconds of wall time; never a speed assertion) until cond holds.
  bool pollUntil(const std::function<bool()>& cond) {
    // 2000 rounds with 2 ms of sleep allow at least four seconds before giving up.
    for (int i = 0; i < 2000; ++i) {
      chat.socketReceive();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  LoopbackServer server;
  ChatSocket chat;
  std::vector<nlohmann::json> received;
};

TEST_F(ChatSocketLoopback, SplitFrameIsDeliveredOnceWhole) {
  const nlohmann::json msg = {{"id", 102}, {"name", "Ann"}, {"msg", std::string(200, 'x')}};
  const std::string f = frame(msg);
  server.write(f.substr(0, 2));
  // Waiting for the exact count keeps the pieces apart; written back to back, they could arrive as
  // one. These two bytes are just the length field.
  ASSERT_TRUE(pollUntil([&] { return chat.bufferedBytes() == 2; }));
  server.write(f.substr(2, 50));
  ASSERT_TRUE(pollUntil([&] { return chat.bufferedBytes() == 52; }));
  EXPECT_TRUE(received.empty());
  server.write(f.substr(52));
  ASSERT_TRUE(pollUntil([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], msg);
  EXPECT_EQ(chat.bufferedBytes(), 0u);
}

TEST_F(ChatSocketLoopback, FramesThatHaveArrivedComeInOnePollInOrderUpToTheCap) {
  const int sent = ChatSocket::kMaxFramesPerPoll + 3;
  std::string bytes;
  for (int n = 1; n <= sent; ++n) bytes += frame({{"id", 201}, {"n", n}});
  // Loopback hands the bytes over within the write, so the first poll that sees any sees them all.
  server.write(bytes);
  ASSERT_TRUE(pollUntil([&] { return !received.empty(); }));
  // pollUntil stops at the first poll that delivers anything, so this counts the frames of a
  // single poll; three remain for the next.
  ASSERT_EQ(received.size(), static_cast<size_t>(ChatSocket::kMaxFramesPerPoll)) << "one poll drains up to the cap";
  chat.socketReceive();
  ASSERT_EQ(received.size(), static_cast<size_t>(sent)) << "the rest at the next poll";
  for (int n = 1; n <= sent; ++n) EXPECT_EQ(received[static_cast<size_t>(n - 1)]["n"], n);
  chat.socketReceive();
  EXPECT_EQ(received.size(), static_cast<size_t>(sent));
}

TEST_F(ChatSocketLoopback, SendWritesTheFrame) {
  const std::string f = frame({{"id", 101}, {"token", "T"}});
  chat.socketSend(f);
  // Polling comes before the read because the read blocks this thread, and the chat could not make
  // progress meanwhile.
  for (int i = 0; i < 5; ++i) chat.socketReceive();
  EXPECT_EQ(server.read(f.size()), f);
}

TEST_F(ChatSocketLoopback, ServerCloseDropsTheStatus) {
  // Set by hand so that the status seen below is a real change and not the starting value.
  chat.TcpNetworkStatus = TCP_NETWORK_CONNECTED;
  server.closePeer();
  ASSERT_TRUE(pollUntil([&] { return chat.TcpNetworkStatus == TCP_NETWORK_NOT_CONNECTED; }));
}

struct BrokenRow {
  const char* name;
  std::string bytes;
};

// The base fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ChatSocketBroken : public ChatSocketLoopback, public ::testing::WithParamInterface<BrokenRow> {};

TEST_P(ChatSocketBroken, ClosesLogsAndReconnects) {
  std::vector<std::string> lines;
  engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
  chat.TcpNetworkStatus = TCP_NETWORK_CONNECTED;
  // A good frame follows the broken one in the same write, to show that it is not delivered
  // either.
  server.write(GetParam().bytes + frame({{"id", 201}}));
  ASSERT_TRUE(pollUntil([&] { return chat.TcpNetworkStatus == TCP_NETWORK_NOT_CONNECTED; }));
  // The sink refers to the local vector, so it is removed before that vector goes away.
  engine::setLogSink(nullptr);
  EXPECT_TRUE(received.empty()) << "nothing after a broken frame is trusted";
  EXPECT_TRUE(server.peerClosed());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("chat:"), std::string::npos);
  chat.socketReceive();
  EXPECT_EQ(chat.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED);

  // What the heartbeat does next: a new connection, which frames afresh.
  chat.socketInit(std::string("127.0.0.1"), server.port());
  server.accept();
  server.write(frame({{"id", 101}, {"ret", 0}}));
  ASSERT_TRUE(pollUntil([&] { return !received.empty(); }));
  // Index 0 also proves that nothing from the first connection was delivered before this message.
  EXPECT_EQ(received[0]["id"], 101);
}

// Each row starts with the length. 80 00 is negative as a signed number; C1 is a byte MessagePack
// leaves unused; 92 announces two elements but one follows; 01 02 are two values where one is
// expected; 00 42 is 66, the 65 array bytes plus the nil. EmptyBody passes the framing and fails
// in decoding.
INSTANTIATE_TEST_SUITE_P(
    Chat, ChatSocketBroken,
    ::testing::Values(BrokenRow{"NegativeLength", std::string("\x80\x00", 2) + "abc"},
                      BrokenRow{"EmptyBody", std::string("\x00\x00", 2)},
                      BrokenRow{"NotMessagePack", std::string("\x00\x01\xC1", 3)},
                      BrokenRow{"TruncatedValue", std::string("\x00\x02\x92\x01", 4)},
                      BrokenRow{"TrailingBytes", std::string("\x00\x02\x01\x02", 4)},
                      // 65 arrays of one element around a nil: one level past the decoder's limit.
                      BrokenRow{"NestedTooDeep", std::string("\x00\x42", 2) + std::string(65, '\x91') + '\xc0'}),
    [](const ::testing::TestParamInfo<BrokenRow>& info) { return std::string(info.param.name); });

TEST(ChatSocket, NoServerOrNoAddressReadsAsClosed) {
  ChatSocket chat;
  chat.socketReceive();
  EXPECT_EQ(chat.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED) << "before any connection";

  chat.TcpNetworkStatus = TCP_NETWORK_CONNECTED;
  chat.socketInit(std::nullopt, std::nullopt);
  chat.socketReceive();
  EXPECT_EQ(chat.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED);
  chat.socketSend("lost");  // a write to a connection that is not open is lost without a report

  int freePort;
  {
    // Borrows a free port and closes its listener at the end of the scope, so the connection
    // attempt below finds nobody there.
    LoopbackServer gone;
    freePort = std::stoi(gone.port());
  }
  chat.TcpNetworkStatus = TCP_NETWORK_CONNECTED;
  chat.socketInit(std::string("127.0.0.1"), std::to_string(freePort));
  // The refusal may show up only in a later poll, hence the loop with the same limit as pollUntil.
  for (int i = 0; i < 2000 && chat.TcpNetworkStatus == TCP_NETWORK_CONNECTED; ++i) {
    chat.socketReceive();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(chat.TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED);
}

}  // namespace
