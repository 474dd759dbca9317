#pragma once
// A TCP client for the script thread: the connect never waits (a host name is resolved off the thread, the
// connect itself is non-blocking), and receive() reads only what has already arrived. Bytes sent while the
// connection is still being opened are kept and written as soon as it is up; bytes sent to a connection that is
// not open are lost, as the chat expects.
//
// What receive() appends is bounded: once the caller's buffer holds the receive limit, nothing more is read until
// the caller has taken bytes out of it. The rest stays in the socket, where the transport's own flow control holds
// the sender back, so a peer that sends faster than the caller consumes costs no memory here and loses nothing.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class RecvStatus {
  Data,          // bytes were appended to the buffer
  NothingYet,    // open (or still opening) and nothing has arrived, or the buffer is at the receive limit
  Closed,        // the peer closed the connection, or it could not be opened or failed
  NotConnected,  // no connection was started, or close() was called
};

// The default receive limit: 64 chat frames of the largest size (2 + 32767 bytes each), what one poll of the chat
// hands on, with room to spare.
inline constexpr std::size_t kDefaultReceiveLimit = std::size_t{4} << 20;

class TcpClient {
 public:
  enum class State { Idle, Connecting, Connected, Closed };

  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts a new connection (closing the previous one) and returns at once. A failure shows up as Closed at a
  // later receive(); false only when the connection could not even be started (e.g. a bad port).
  bool connect(const std::string& host, int port);
  // Appends what has arrived to `buffer`, without waiting, until the buffer holds the receive limit; reaching the
  // limit is logged once each time it is reached.
  RecvStatus receive(std::string& buffer);
  // Writes the bytes (queued while connecting, or when the socket cannot take them all at once). False when
  // there is no open or opening connection, in which case the bytes are lost.
  bool send(std::string_view bytes);
  void close();

  State state() const;
  bool connected() const { return state() == State::Connected; }
  // How long an attempt to open the connection may take before it counts as failed (default 10 s).
  void setConnectTimeout(double seconds);
  // Bytes queued but not yet accepted by the socket.
  std::size_t pendingSendBytes() const;
  // The most bytes receive() lets the caller's buffer hold (at least 1; default kDefaultReceiveLimit).
  void setReceiveLimit(std::size_t bytes);
  std::size_t receiveLimit() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
