#include "guild/chat/chat_connection.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/net/chat_socket.h"
#include "core/net/json_access.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "guild/chat/chat_message.h"
#include "guild/chat/chat_store.h"
#include "ui/frame/broadcast.h"

using nlohmann::json;

namespace {

// What of a replayed list can still show: the newest 30 lines of each channel (what its store keeps) and the newest
// broadcasts the marquee's queue holds. Older entries could only be stored to be dropped again, and counted by
// channel a busy world channel cannot crowd the guild's lines out of the replay.
std::vector<size_t> replayedEntries(const json& list) {
  size_t lines[CHAT_CHANNEL_MAX] = {};
  size_t others = 0;
  std::vector<size_t> kept;
  for (size_t i = list.size(); i-- > 0;) {
    const json& message = list[i];
    const int64_t id = jsonx::integerOr<int64_t>(message, "id", 0);
    if (id == CHAT_MSG_HEARTBEAT || id == CHAT_MSG_AUTH || id == CHAT_MSG_IGNORED) continue;  // nothing to replay
    if (id == CHAT_MSG_CHANNEL || id == CHAT_MSG_PRIVATE || id == CHAT_MSG_SYSTEM) {
      const std::optional<int> channel = lineChannel(message);
      if (!channel || lines[*channel - 1] >= CHAT_MAX_LINE) continue;
      ++lines[*channel - 1];
    } else {
      if (others >= kMaxWaitingBroadcasts) continue;
      ++others;
    }
    kept.push_back(i);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace

ChatConnection::~ChatConnection() { stop(); }

void ChatConnection::start() {
  if (started()) return;
  ChatLayerConnect();
  engine::LifetimeToken alive = life_.token();
  engine::LifetimeToken owner = deps_.runToken ? *deps_.runToken : life_.token();
  auto& scheduler = engine::director().scheduler();
  pollTimer_ = scheduler.schedule(
      [this, alive](float) {
        if (!alive) return;
        if (ChatSocket* s = socket()) s->socketReceive();
      },
      owner, kChatPollSeconds);
  breathTimer_ = scheduler.schedule(
      [this, alive](float) {
        if (alive) ChatLayerBreath();
      },
      owner, kChatBreathSeconds);
}

void ChatConnection::stop() {
  if (engine::directorAlive()) {
    auto& scheduler = engine::director().scheduler();
    if (pollTimer_) scheduler.unschedule(pollTimer_);
    if (breathTimer_) scheduler.unschedule(breathTimer_);
  }
  pollTimer_ = breathTimer_ = 0;
  if (ChatSocket* s = socket()) {
    s->setReceiver({});
    s->socketClose();
    s->TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
  }
}

void ChatConnection::ChatLayerConnect() {
  ChatSocket* s = socket();
  if (!s) return;
  engine::LifetimeToken alive = life_.token();
  s->setReceiver([this, alive](const json& message) {
    if (alive) ChatLayerReceiveInfo(message);
  });
  s->socketInit(deps_.host ? deps_.host() : std::nullopt, deps_.port ? deps_.port() : std::nullopt);
  s->TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
  awaitingHeartbeat_ = false;
  ++connects_;
  ChatLayerSendInfo(authMessage(deps_.token ? deps_.token() : std::string()));
}

void ChatConnection::ChatLayerBreath() {
  ChatSocket* s = socket();
  if (!s) return;
  if (s->TcpNetworkStatus == TCP_NETWORK_CONNECTED && awaitingHeartbeat_) {
    // The last heartbeat went a whole tick without an answer: the server or the path to it has stalled.
    engine::logLine("chat: the heartbeat went unanswered; reconnecting");
    s->TcpNetworkStatus = TCP_NETWORK_NOT_CONNECTED;
  }
  if (s->TcpNetworkStatus == TCP_NETWORK_NOT_CONNECTED) {
    ChatLayerConnect();
  } else if (s->TcpNetworkStatus == TCP_NETWORK_CONNECTED) {
    awaitingHeartbeat_ = true;
    ChatLayerSendInfo(heartbeatMessage());
  }
}

void ChatConnection::ChatLayerSendInfo(const json& message) {
  ChatSocket* s = socket();
  if (!s) return;
  auto frame = chatFrameOf(message);
  if (!frame) {
    engine::logLine("chat: a message too long for one frame was not sent");
    return;
  }
  s->socketSend(*frame);
}

void ChatConnection::replay(const json& list) {
  if (!list.is_array() || isShowedRecent_) return;
  isShowedRecent_ = true;
  ++replayDepth_;
  for (size_t i : replayedEntries(list)) ChatLayerReceiveInfo(list[i]);
  --replayDepth_;
}

void ChatConnection::ChatLayerReceiveInfo(const json& message) {
  if (!message.is_object()) return;
  // Whatever arrives shows that the link carries; the heartbeat's answer is only the usual case.
  if (replayDepth_ == 0) awaitingHeartbeat_ = false;
  auto idNumber = jsonx::number(message, "id");
  const int64_t id = idNumber && jsonx::wholeNumber(*idNumber) ? jsonx::integerOr<int64_t>(*idNumber, 0) : 0;
  switch (id) {
    case CHAT_MSG_HEARTBEAT:
    case CHAT_MSG_IGNORED:
      return;
    case CHAT_MSG_AUTH: {
      // A reply inside a replayed list is no reply to us, and its own lists are not replayed.
      if (replayDepth_ > 0) return;
      if (jsonx::integerOr<int64_t>(message, "ret", -1) != 0) return;
      if (ChatSocket* s = socket()) s->TcpNetworkStatus = TCP_NETWORK_CONNECTED;
      // One flag guards both lists, so `phis` is replayed only when no `history` list came.
      const json* history = jsonx::member(message, "history");
      const json* phis = jsonx::member(message, "phis");
      if (history && history->is_array())
        replay(*history);
      else if (phis && phis->is_array())
        replay(*phis);
      return;
    }
    case CHAT_MSG_CHANNEL:
    case CHAT_MSG_PRIVATE:
    case CHAT_MSG_SYSTEM:
      if (deps_.addChannelString) deps_.addChannelString(message);
      return;
    default:
      if (deps_.AddServerBoardcast) deps_.AddServerBoardcast(message);
      return;
  }
}
