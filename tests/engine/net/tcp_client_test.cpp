/*
 * Runs TcpClient against real loopback sockets, with the test itself as the peer. connect() merely
 * starts the opening, so a test moves the client along by calling receive() again and again; that
 * also brings out bytes queued by send(). receive() appends to the caller's buffer and tells by
 * its status whether data came, nothing is there yet, or the connection is closed. Descriptors
 * from accept() belong to the test, which closes them.
 */
#include "engine/net/tcp_client.h"

#include <gtest/gtest.h>

#include <string>

#include "loopback_server.h"

namespace {

using engine::RecvStatus;
using engine::TcpClient;

// Receives until something other than NothingYet comes, within a bounded wait.
RecvStatus receiveSettled(TcpClient& c, std::string& buf) {
  RecvStatus s = RecvStatus::NothingYet;
  testnet::pollUntil([&] { s = c.receive(buf); }, [&] { return s != RecvStatus::NothingYet; });
  // If the wait runs out this is still NothingYet, so the caller's check fails and the test does
  // not hang.
  return s;
}

// want is just the least to wait for: a read may bring more, and a wait that runs out returns
// less. Comparing the result with the full text catches both.
std::string readFromPeer(int fd, size_t want) {
  std::string got;
  testnet::pollUntil(
      [&] {
        char b[256];
        // MSG_DONTWAIT keeps a read with no data from blocking, which would defeat the bounded
        // wait. It returns -1 then, and got stays as it is.
        ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n > 0) got.append(b, static_cast<size_t>(n));
      },
      [&] { return got.size() >= want; });
  return got;
}

TEST(TcpClient, NotConnectedBeforeConnectAndAfterClose) {
  TcpClient c;
  std::string buf;
  EXPECT_EQ(c.receive(buf), RecvStatus::NotConnected);
  EXPECT_FALSE(c.send("lost"));

  testnet::Listener l;
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  // Nothing has polled the client since connect(), so this also covers closing before the opening
  // was followed through.
  c.close();
  EXPECT_EQ(c.receive(buf), RecvStatus::NotConnected);
  EXPECT_FALSE(c.send("lost"));
}

TEST(TcpClient, ClosedPortReadsAsClosed) {
  TcpClient c;
  ASSERT_TRUE(c.connect("127.0.0.1", testnet::closedPort()));  // starts, returns at once
  std::string buf;
  // The refusal arrives here and not from connect(), whose true just means that the attempt began.
  EXPECT_EQ(receiveSettled(c, buf), RecvStatus::Closed);
  EXPECT_EQ(c.state(), TcpClient::State::Closed);
  EXPECT_FALSE(c.send("x")) << "writes to a connection that is not open are lost";
}

TEST(TcpClient, BadPortFailsAtOnce) {
  TcpClient c;
  EXPECT_FALSE(c.connect("127.0.0.1", 0));
  std::string buf;
  // A failed attempt reads as Closed, while a client that never tried reads as NotConnected.
  EXPECT_EQ(c.receive(buf), RecvStatus::Closed);
}

TEST(TcpClient, BytesSentWhileOpeningArriveOnceConnected) {
  testnet::Listener l;
  TcpClient c;
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  EXPECT_TRUE(c.send("auth"));  // the chat authenticates right after opening
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  std::string buf;
  // The queue has to be empty before the peer is read, because readFromPeer() does not poll the
  // client and bytes still queued would not leave.
  testnet::pollUntil([&] { c.receive(buf); }, [&] { return c.pendingSendBytes() == 0; });
  EXPECT_EQ(readFromPeer(peer, 4), "auth");
  ::close(peer);
}

TEST(TcpClient, DataSplitAcrossReadsAccumulatesInOrder) {
  testnet::Listener l;
  TcpClient c;
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  std::string buf;
  EXPECT_EQ(c.receive(buf), RecvStatus::NothingYet);

  // The explicit length is needed because the first byte is NUL; a plain literal would send
  // nothing.
  ASSERT_TRUE(testnet::sendAll(peer, std::string("\x00\x05", 2)));
  ASSERT_EQ(receiveSettled(c, buf), RecvStatus::Data);
  EXPECT_EQ(buf, std::string("\x00\x05", 2));
  EXPECT_EQ(c.receive(buf), RecvStatus::NothingYet);

  ASSERT_TRUE(testnet::sendAll(peer, "abc"));
  ASSERT_EQ(receiveSettled(c, buf), RecvStatus::Data);
  // Sent after "abc" has been received, so the two come in separate reads. The buffer is not
  // cleared in between and must end as 2 + 3 + 2 = 7 bytes.
  ASSERT_TRUE(testnet::sendAll(peer, "de"));
  ASSERT_EQ(receiveSettled(c, buf), RecvStatus::Data);
  // The literal is split because a hex escape takes in every hex digit that follows, and a to e
  // are hex digits.
  EXPECT_EQ(buf, std::string("\x00\x05"
                             "abcde",
                             7));
  ::close(peer);
}

TEST(TcpClient, PeerThatClosesHandsOutItsLastBytesThenReadsClosed) {
  testnet::Listener l;
  TcpClient c;
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(testnet::sendAll(peer, "bye"));
  ::close(peer);

  std::string buf;
  RecvStatus first = receiveSettled(c, buf);
  // The close may show up together with the bytes or one status later, so a second wait follows
  // just when the first gave Data.
  if (first == RecvStatus::Data) first = receiveSettled(c, buf);
  EXPECT_EQ(buf, "bye");
  EXPECT_EQ(first, RecvStatus::Closed);
  EXPECT_EQ(c.receive(buf), RecvStatus::Closed) << "stays closed until a new connect";
}

TEST(TcpClient, ReconnectAfterCloseWorks) {
  testnet::Listener l;
  TcpClient c;
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  int first = l.accept();
  ASSERT_GE(first, 0);
  ::close(first);
  std::string buf;
  EXPECT_EQ(receiveSettled(c, buf), RecvStatus::Closed);

  // The same client object is used again without a close() call. buf is still empty, as the first
  // peer sent nothing, so "hi" can come just from the second connection.
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  int second = l.accept();
  ASSERT_GE(second, 0);
  ASSERT_TRUE(testnet::sendAll(second, "hi"));
  EXPECT_EQ(receiveSettled(c, buf), RecvStatus::Data);
  EXPECT_EQ(buf, "hi");
  ::close(second);
}

TEST(TcpClient, HostNameIsResolvedWithoutWaiting) {
  testnet::Listener l;
  TcpClient c;
  ASSERT_TRUE(c.connect("localhost", l.port()));
  std::string buf;
  // Queued before the name need be resolved, so the byte must survive a move from one address to
  // the next.
  c.send("x");
  int peer = -1;
  // "localhost" may resolve to ::1 first, where nobody listens; the client then tries the next address.
  testnet::pollUntil([&] { c.receive(buf); }, [&] { return c.connected() || c.state() == TcpClient::State::Closed; });
  ASSERT_TRUE(c.connected());
  // Accepted after the client is connected, unlike in the tests with a numeric address, since
  // until then it may still be trying an address where nobody listens.
  peer = l.accept();
  ASSERT_GE(peer, 0);
  testnet::pollUntil([&] { c.receive(buf); }, [&] { return c.pendingSendBytes() == 0; });
  EXPECT_EQ(readFromPeer(peer, 1), "x");
  ::close(peer);
}

TEST(TcpClient, ReceiveStopsAtTheLimitAndResumesInOrderOnceDrained) {
  testnet::Listener l;
  TcpClient c;
  c.setReceiveLimit(1000);
  ASSERT_TRUE(c.connect("127.0.0.1", l.port()));
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  std::string sent;
  // The repeating alphabet shows up lost or swapped blocks: 1000 is no multiple of 26, so a
  // missing block of that size shifts the letters after it.
  for (int i = 0; i < 5000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  ASSERT_TRUE(testnet::sendAll(peer, sent));

  std::string buf;
  testnet::pollUntil([&] { c.receive(buf); }, [&] { return buf.size() >= 1000; });
  // The limit bounds what the buffer holds, not what one call adds, so repeated calls stop at
  // exactly 1000.
  ASSERT_EQ(buf.size(), 1000u);
  // A caller that takes nothing out gets nothing more: the rest waits in the socket.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(c.receive(buf), RecvStatus::NothingYet);
  EXPECT_EQ(buf.size(), 1000u);

  std::string got;
  testnet::pollUntil(
      [&] {
        // The buffer is emptied before each receive() to make room under the limit. The last read
        // is still in buf when the loop ends, so the stop condition counts it and the line after
        // the loop adds it.
        got += buf;
        buf.clear();
        c.receive(buf);
      },
      [&] { return got.size() + buf.size() >= sent.size(); });
  got += buf;
  EXPECT_EQ(got, sent) << "nothing is lost or reordered by the limit";
  ::close(peer);
}

}  // namespace
