#include "core/net/chat_socket.h"

#include <charconv>

#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"
#include "engine/net/msgpack_codec.h"
#include "engine/net/server_data.h"
#include "engine/net/tcp_client.h"

ChatFrameBuffer::Status ChatFrameBuffer::take(std::string& body) {
  auto length = engine::readFrameLength(bytes_);
  if (!length) return Status::Incomplete;
  if (*length < 0 || static_cast<std::size_t>(*length) > engine::kMaxFrameBody) return Status::Broken;
  const std::size_t total = 2 + static_cast<std::size_t>(*length);
  if (bytes_.size() < total) return Status::Incomplete;
  body.assign(bytes_, 2, static_cast<std::size_t>(*length));
  bytes_.erase(0, total);
  return Status::Frame;
}

ChatSocket::ChatSocket() = default;
ChatSocket::~ChatSocket() = default;

namespace {
std::optional<int> parsePort(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int port = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || port <= 0 || port > 65535) return std::nullopt;
  return port;
}
}  // namespace

void ChatSocket::socketInit(const std::optional<std::string>& host, const std::optional<std::string>& port) {
  // A new connection starts a new byte stream: what the old one left half-received means nothing to it.
  buffer_.clear();
  if (!tcp_) tcp_ = std::make_unique<engine::TcpClient>();
  tcp_->close();
  tcp_->setConnectTimeout(kConnectTimeoutSeconds);
  auto portNumber = parsePort(port);
  if (!host || host->empty() || !portNumber) {
    engine::logLine("chat: no usable chat server address");
    return;  // the connection stays closed; the next poll reports it
  }
  if (!tcp_->connect(*host, *portNumber)) engine::logLine("chat: connection to the chat server could not start");
}

void ChatSocket::socketSend(std::string_view bytes) {
  if (tcp_) tcp_->send(bytes);
}

void ChatSocket::socketClose() {
  if (tcp_) tcp_->close();
  buffer_.clear();
}

void ChatSocket::dropBrokenStream(const char* why) {
  engine::logLine(std::string("chat: ") + why + "; closing the connection");
  socketClose();
  TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
}

void ChatSocket::socketReceive() {
  if (!tcp_) {
    TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
    return;
  }
  auto status = tcp_->receive(buffer_.bytes());
  if (status == engine::RecvStatus::Closed || status == engine::RecvStatus::NotConnected) {
    TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
    return;
  }
  // Every frame that has arrived is handed on, up to a cap that keeps one poll short; the rest wait in the
  // buffer for the next poll. One frame a poll would let a replayed history or a busy world channel fall ever
  // further behind.
  for (int handed = 0; handed < kMaxFramesPerPoll; ++handed) {
    std::string body;
    switch (buffer_.take(body)) {
      case ChatFrameBuffer::Status::Incomplete:
        return;
      case ChatFrameBuffer::Status::Broken:
        dropBrokenStream("frame with an impossible length");
        return;
      case ChatFrameBuffer::Status::Frame:
        break;
    }
    auto message = engine::decodeServerData(body, engine::ServerDataFormat::MessagePack);
    if (!message) {
      dropBrokenStream("frame body is not one MessagePack value");
      return;
    }
    if (receiver_) engine::guard("chat receive", [&] { receiver_(*message); });
  }
}
