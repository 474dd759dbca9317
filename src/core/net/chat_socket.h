#pragma once
// The chat server connection and the receiving side of its framing: each frame is a 2-byte big-endian signed
// length and that many bytes of MessagePack holding one map. The chat client polls every 0.1 s; each poll reads
// what has arrived without waiting and hands on every complete frame, at most kMaxFramesPerPoll of them.
// A stream that cannot be framed (a negative length, a body that is not one MessagePack value) cannot be
// resynchronised: the connection is closed and logged, the status drops to 0 and the heartbeat reconnects.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class TcpClient;
}

inline constexpr int TCP_NETWORK_NOT_CONNECTED = 0;
inline constexpr int TCP_NETWORK_CONNECTED = 1;

// Bytes of frames that have begun to arrive, and the frames cut from them.
class ChatFrameBuffer {
 public:
  enum class Status { Incomplete, Frame, Broken };

  void append(std::string_view bytes) { bytes_.append(bytes); }
  std::string& bytes() { return bytes_; }
  // Cuts the first complete frame out and puts its body in `body`. Broken when the announced length is negative
  // or above the largest body; the bytes are then left as they are.
  Status take(std::string& body);
  void clear() { bytes_.clear(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

class ChatSocket {
 public:
  using Receiver = std::function<void(const nlohmann::json& message)>;

  ChatSocket();
  ~ChatSocket();
  ChatSocket(const ChatSocket&) = delete;
  ChatSocket& operator=(const ChatSocket&) = delete;

  // Where each decoded frame goes (the chat window's ChatLayerReceiveInfo).
  void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

  // Opens a new connection, closing the previous one; never waits. A host or port that is missing or unusable
  // reads as a closed connection at the next poll.
  void socketInit(const std::optional<std::string>& host, const std::optional<std::string>& port);
  // Writes a complete frame as the chat client built it; bytes for a connection that is not open are lost.
  void socketSend(std::string_view bytes);
  // One poll.
  void socketReceive();
  void socketClose();

  // TCP_NETWORK_NOT_CONNECTED until the chat client sees its authentication accepted and sets
  // TCP_NETWORK_CONNECTED; back to not connected when a poll finds the connection closed.
  int TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;

  // Bytes of a frame that has begun to arrive and not yet been handed on.
  std::size_t bufferedBytes() const { return buffer_.size(); }

  // Frames handed on by one poll at most; more wait for the next poll.
  static constexpr int kMaxFramesPerPoll = 64;
  // How long opening a connection may take before it counts as failed.
  static constexpr double kConnectTimeoutSeconds = 10;

 private:
  void dropBrokenStream(const char* why);

  std::unique_ptr<engine::TcpClient> tcp_;  // G_SOCKETTCP: none until the first socketInit
  ChatFrameBuffer buffer_;
  Receiver receiver_;
};
