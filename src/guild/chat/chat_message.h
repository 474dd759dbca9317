#pragma once
// The chat server's messages (`ChatMessage`): MessagePack maps whose integer `id` gives the kind, each carried
// in one frame. This file holds what can be decided without a connection or a screen: the outgoing messages,
// the checks a line must pass before it is sent, the chat switch-off rule, one stored line (`ChatLine`) made
// from an incoming line message, and the pieces a line's text is shown as.
//
// Everything a server or another player wrote stays plain text: a name, a line or a value filled into a system
// text is never read as colour markup, as a placeholder or as a format. A system text is filled by our own
// substitution, never by printf.
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/types.h"

// Message ids.
inline constexpr int CHAT_MSG_HEARTBEAT = 100;
inline constexpr int CHAT_MSG_AUTH = 101;
inline constexpr int CHAT_MSG_CHANNEL = 102;
inline constexpr int CHAT_MSG_PRIVATE = 103;
inline constexpr int CHAT_MSG_SYSTEM = 201;
inline constexpr int CHAT_MSG_IGNORED = 202;

// Channels.
inline constexpr int CHAT_CHANNEL_WORLD = 1;
inline constexpr int CHAT_CHANNEL_BANGPAI = 2;
inline constexpr int CHAT_CHANNEL_LOCAL = 3;
inline constexpr int CHAT_CHANNEL_MAX = 3;

inline constexpr int kChatLevelLimit = 5;
inline constexpr int kChatMaxWidth = 40;
inline constexpr int64_t kChatStartInterval = 3;
// The interval doubles on every repeated text; past this it stops growing (one repeat a day is still refused).
inline constexpr int64_t kChatMaxInterval = 3 * (int64_t{1} << 20);
// The setting toggle that switches chat off.
inline constexpr int kChatOffSetting = 201;

// ---- outgoing

nlohmann::json authMessage(const std::string& token);
nlohmann::json heartbeatMessage();
// A line on the world or guild channel ({102, clid, s}) or on the private one ({103, 3, s, toUid}).
nlohmann::json lineMessage(int channel, const std::string& text, int64_t toUid);
// The frame of one message (2-byte length, MessagePack body); none when the body would not fit.
std::optional<std::string> chatFrameOf(const nlohmann::json& message);

// ---- the sending checks

enum class SendVerdict { Send, LevelLimit, TooFast, BadWidth };

// `CHAT_INTERVAL`, `LAST_SEND_TEXT` and `recentChatTime`: what the checks remember between sends.
struct ChatSendState {
  int64_t CHAT_INTERVAL = kChatStartInterval;
  std::string LAST_SEND_TEXT;
  std::array<int64_t, CHAT_CHANNEL_MAX + 1> recentChatTime{};  // by channel 1..3; 0: not used yet

  // The checks of one send on `channel` at `now` (device seconds) by a player of `level`: the level, the
  // interval, then (after the interval adapts and the send is counted) the display width 1 to 40. A refusal
  // for level or interval changes nothing; a refused width still counts as a send.
  SendVerdict check(int level, int64_t now, int channel, const std::string& text);
};

// `getCanTalk`: false when the player record's `setting` list holds the switch-off toggle.
bool getCanTalk(const nlohmann::json* userSelfInfo);

// ---- a stored line

struct ChatLine {
  int clid = 0;
  std::string channel;          // the tag, in square brackets
  engine::Color3 channelColor;  // green for a player's line, red for a system line
  std::string title;            // empty, or the title's text in square brackets
  engine::Color3 titleColor;
  std::string name;
  std::string info;
  int64_t uid = 0;
  bool isServer = false;
  std::string key;
  nlohmann::json params;  // null when none
  int64_t toUid = 0;
};

// The channel of a line message, or none when its `clid` is not 1 to 3 (such a line has no store).
std::optional<int> lineChannel(const nlohmann::json& message);

// Fills a `ChatLine` from a line message. `text` is MultiLan; `ownUid` and `ownTitle` are the player's, whose
// own lines show his current title whatever the message says.
ChatLine chatLineOf(const nlohmann::json& message, int channel, const std::function<std::string(const std::string&)>& text,
                    int64_t ownUid, int64_t ownTitle);

// The colour of a title id: the grade colours for 101 to 112, white otherwise.
engine::Color3 chatTitleColor(int64_t title);

// A system text filled with its values: each conversion ("%s", "%d", "%5.2f", ...) takes the next value as plain
// text (a number written as a number), a conversion without a value becomes empty, values left over are
// ignored, "%%" is a percent sign and a "%" that starts no conversion stays as it is.
std::string fillChatText(std::string_view format, const nlohmann::json& params);

// The shown text of a system line: "chat_key_" + key filled from params when that text exists, the key itself
// otherwise; `info` when the line is not a keyed one.
std::string systemLineText(const ChatLine& line, const std::function<std::string(const std::string&)>& text);

// One piece of a player's text: plain text, or a face (its number 1..65 and the two digits as written).
struct ChatPiece {
  bool face = false;
  std::string text;  // the text, or the face's frame name "face_NN.png"
  bool operator==(const ChatPiece&) const = default;
};
// The text cut at its face tokens ("[" two digits 01..65 "]"); the part before each face is a piece even when
// empty, and the rest after the last face is one.
std::vector<ChatPiece> splitFaces(std::string_view text);
// The token a face button appends: "[NN]".
std::string faceToken(int number);
std::string faceFrame(int number);
