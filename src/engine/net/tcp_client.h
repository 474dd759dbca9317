#pragma once
// A TCP client for the script thread: the connect never waits (a host name is resolved off the thread, the
// connect itself is non-blocking), and receive() reads only what has already arrived. Bytes sent while the
// connection is still being opened are kept and written as soon as it is up; bytes sent to a connection that is
// not open are lost, as the chat expects.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class RecvStatus {
  Data,          // bytes were appended to the buffer
  NothingYet,    // open (or still opening) and nothing has arrived
  Closed,        // the peer closed the connection, or it could not be opened or failed
  NotConnected,  // no connection was started, or close() was called
};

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
  // Appends whatever has arrived to `buffer`, without waiting.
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
