#pragma once
// The chat connection cycle: connect and authenticate, the 0.1 s poll, the 10 s tick that sends the heartbeat
// or reconnects, the dispatch of every incoming message to the line store or the marquee's broadcast queue,
// and the replay of earlier messages after the first accepted authentication of a login.
//
// A link counts as down when a read fails (anything but "nothing yet"), when a frame cannot be read, and when
// a heartbeat went unanswered for a whole tick: a server that stalls is left for a new connection. Both timers
// belong to the run and to this object, so a logout and a new login never leave a second pair running.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class ChatSocket;

inline constexpr float kChatPollSeconds = 0.1f;
inline constexpr float kChatBreathSeconds = 10;

struct ChatConnectionDeps {
  std::function<ChatSocket*()> socket;
  // `USER_TOKEN`.
  std::function<std::string()> token;
  // The chat server's host and port from the build configuration.
  std::function<std::optional<std::string>()> host;
  std::function<std::optional<std::string>()> port;
  // `addChannelString`: a line (102, 103, 201).
  std::function<void(const nlohmann::json& message)> addChannelString;
  // `AddServerBoardcast`: every message that is neither a line nor 100, 101 or 202.
  std::function<void(const nlohmann::json& message)> AddServerBoardcast;
  // The run the timers belong to; without one they belong to this object alone.
  std::optional<engine::LifetimeToken> runToken;
};

class ChatConnection {
 public:
  ChatConnection() = default;
  ~ChatConnection();
  ChatConnection(const ChatConnection&) = delete;
  ChatConnection& operator=(const ChatConnection&) = delete;

  void configure(ChatConnectionDeps deps) { deps_ = std::move(deps); }

  // Connects, authenticates and starts the two timers; a second call does nothing.
  void start();
  // Stops the timers and closes the link.
  void stop();

  // `ChatLayerConnect`: a new connection and its authentication.
  void ChatLayerConnect();
  // `ChatLayerBreath`: the 10 s tick.
  void ChatLayerBreath();
  // `ChatLayerSendInfo`: one message, framed and written.
  void ChatLayerSendInfo(const nlohmann::json& message);
  // `ChatLayerReceiveInfo`: one decoded incoming message.
  void ChatLayerReceiveInfo(const nlohmann::json& message);

  bool isShowedRecent() const { return isShowedRecent_; }
  bool started() const { return pollTimer_ != 0; }
  int connects() const { return connects_; }
  engine::TimerId pollTimer() const { return pollTimer_; }
  engine::TimerId breathTimer() const { return breathTimer_; }

 private:
  ChatSocket* socket() const { return deps_.socket ? deps_.socket() : nullptr; }
  void replay(const nlohmann::json& list);

  ChatConnectionDeps deps_;
  bool isShowedRecent_ = false;
  bool awaitingHeartbeat_ = false;
  int connects_ = 0;
  int replayDepth_ = 0;
  engine::TimerId pollTimer_ = 0;
  engine::TimerId breathTimer_ = 0;
  engine::Lifetime life_;
};
