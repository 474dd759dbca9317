/*
 * Converts between chat messages as JSON and what the window sends or shows. On the way out a text
 * passes ChatSendState::check, lineMessage builds its map and chatFrameOf packs it. On the way in
 * lineChannel picks the channel, chatLineOf flattens the message into a ChatLine, and
 * systemLineText or splitFaces produces the text to draw. Only the sending checks keep state
 * between calls.
 */
#include "guild/chat/chat_message.h"

#include <algorithm>
#include <cctype>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/net/msgpack_codec.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

json authMessage(const std::string& token) { return {{"id", CHAT_MSG_AUTH}, {"token", token}}; }

json heartbeatMessage() { return {{"id", CHAT_MSG_HEARTBEAT}}; }

json lineMessage(int channel, const std::string& text, int64_t toUid) {
  if (channel == CHAT_CHANNEL_LOCAL)
    return {{"id", CHAT_MSG_PRIVATE}, {"clid", CHAT_CHANNEL_LOCAL}, {"s", text}, {"toUid", toUid}};
  return {{"id", CHAT_MSG_CHANNEL}, {"clid", channel}, {"s", text}};
}

std::optional<std::string> chatFrameOf(const json& message) {
  return engine::frameWithLength(engine::msgpackEncode(message));
}

SendVerdict ChatSendState::check(int level, int64_t now, int channel, const std::string& text) {
  if (level < kChatLevelLimit) return SendVerdict::LevelLimit;
  // An unknown channel is counted as world, which also keeps the index inside the array; slot 0
  // exists only so that channel numbers can index directly.
  if (channel < 1 || channel > CHAT_CHANNEL_MAX) channel = CHAT_CHANNEL_WORLD;
  int64_t& last = recentChatTime[static_cast<size_t>(channel)];
  if (last != 0 && now - last < CHAT_INTERVAL) return SendVerdict::TooFast;
  // One interval serves all channels, while the time of the last send is kept per channel. The new
  // interval applies from the next send: from a fresh state "hi" at 100 leaves it at 3, "hi" again
  // at 103 passes and doubles it to 6, so a third at 108 is refused and one at 109 passes and
  // makes it 12. A different text then halves it to 6, never below 3.
  if (text == LAST_SEND_TEXT)
    CHAT_INTERVAL = std::min(CHAT_INTERVAL * 2, kChatMaxInterval);
  else
    CHAT_INTERVAL = std::max(kChatStartInterval, CHAT_INTERVAL / 2);
  LAST_SEND_TEXT = text;
  last = now;
  const int width = GetUTF8LogicStrLen(text);
  if (width < 1 || width > kChatMaxWidth) return SendVerdict::BadWidth;
  return SendVerdict::Send;
}

bool getCanTalk(const json* userSelfInfo) {
  if (!userSelfInfo) return true;
  const json* setting = jsonx::member(*userSelfInfo, "setting");
  if (!setting || !setting->is_array()) return true;
  for (const json& id : *setting)
    if (jsonx::integerOr<int64_t>(id, 0) == kChatOffSetting) return false;
  return true;
}

std::optional<int> lineChannel(const json& message) {
  auto clid = jsonx::number(message, "clid");
  // The range is tested on the number before the cast, so 2.5, 0 or a huge value yields no channel
  // instead of a truncated one.
  if (!clid || !jsonx::wholeNumber(*clid) || *clid < 1 || *clid > CHAT_CHANNEL_MAX) return std::nullopt;
  return static_cast<int>(*clid);
}

engine::Color3 chatTitleColor(int64_t title) {
  if (title < 101 || title > 112) return COLOR_WHITE;
  // Titles 101 to 112 map to slots 0 to 11, and the grade found there counts from 1: title 103
  // reads slot 2, and a grade of 4 there would pick the colour at index 3.
  const int grade = TITLE_COLOR_TAG[static_cast<size_t>(title - 101)];
  return EQUIP_COLOR_ARR[static_cast<size_t>(grade - 1)];
}

namespace {

const char* channelKey(int channel) {
  switch (channel) {
    case CHAT_CHANNEL_BANGPAI: return "lan_union";
    case CHAT_CHANNEL_LOCAL: return "word_Personal";
    default: return "lan_world";
  }
}

std::string valueText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return jsonx::numberText(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return "";
}

}  // namespace

ChatLine chatLineOf(const json& message, int channel, const std::function<std::string(const std::string&)>& text,
                    int64_t ownUid, int64_t ownTitle) {
  auto lan = [&](const std::string& key) { return text ? text(key) : key; };
  ChatLine line;
  line.clid = channel;
  line.uid = jsonx::integerOr<int64_t>(message, "uid", 0);
  const bool system = line.uid == 0;
  line.channel = "[" + lan(system ? "lan_system" : channelKey(channel)) + "]";
  line.channelColor = system ? COLOR_RED : COLOR_GREEN;
  // The test for 0 matters while the player's own uid is unknown: a system line also has uid 0 and
  // would otherwise take his title.
  const int64_t title = ownUid != 0 && line.uid == ownUid ? ownTitle : jsonx::integerOr<int64_t>(message, "title", 0);
  if (title != 0) line.title = "[" + lan("description_" + std::to_string(title)) + "]";
  line.titleColor = chatTitleColor(title);
  line.name = jsonx::textOrNumber(message, "name");
  line.info = jsonx::textOrNumber(message, "s");
  line.isServer = jsonx::integerOr<int64_t>(message, "iss", 0) == 1;
  line.key = jsonx::textOrNumber(message, "key");
  const json* params = jsonx::member(message, "params");
  line.params = params && params->is_array() ? *params : json();
  line.toUid = jsonx::integerOr<int64_t>(message, "toUid", 0);
  return line;
}

std::string fillChatText(std::string_view format, const json& params) {
  static constexpr std::string_view kConversions = "diufFeEgGsxXc";
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // flags, width, precision, then one conversion letter
    size_t j = i + 1;
    while (j < format.size() && std::string_view("-+0#").find(format[j]) != std::string_view::npos) ++j;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
    }
    // For "%5.2f" j has stepped over 5, the point and 2 and stands on f, so the whole run is
    // replaced. In "50% off" it stops at the space, which is no conversion, and only the percent
    // sign is copied.
    if (j < format.size() && kConversions.find(format[j]) != std::string_view::npos) {
      if (params.is_array() && next < params.size()) out += valueText(params[next]);
      ++next;
      i = j + 1;
      continue;
    }
    out += format[i++];
  }
  return out;
}

std::string systemLineText(const ChatLine& line, const std::function<std::string(const std::string&)>& text) {
  if (!line.isServer) return line.info;
  const std::string key = "chat_key_" + line.key;
  const std::string found = text ? text(key) : key;
  // MultiLan answers a missing key with the key itself: then the line shows its bare key, never server text
  // read as a format.
  if (found == key) return line.key;
  return fillChatText(found, line.params);
}

std::string faceFrame(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits = "0" + digits;
  return "face_" + digits + ".png";
}

// Padding to two digits is required because splitFaces accepts exactly two: 7 gives "[07]", which
// it turns into the same frame name as faceFrame(7).
std::string faceToken(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits = "0" + digits;
  return "[" + digits + "]";
}

std::vector<ChatPiece> splitFaces(std::string_view text) {
  std::vector<ChatPiece> pieces;
  size_t start = 0;
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (text[i] != '[' || text[i + 3] != ']') continue;
    const char a = text[i + 1];
    const char b = text[i + 2];
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b))) continue;
    const int n = (a - '0') * 10 + (b - '0');
    if (n < 1 || n > 65) continue;
    // For "hi[07]!" the bracket is at 2: "hi" is cut, then face_07.png, and start moves to 6; i
    // gains 3 here and 1 from the loop, so the scan resumes there too. "[66]" is out of range and
    // stays in the text.
    pieces.push_back({false, std::string(text.substr(start, i - start))});
    pieces.push_back({true, "face_" + std::string(text.substr(i + 1, 2)) + ".png"});
    start = i + 4;
    i += 3;
  }
  // An empty text still yields one empty piece, while a text ending in a face gets no empty tail.
  if (pieces.empty() || start < text.size()) pieces.push_back({false, std::string(text.substr(start))});
  return pieces;
}
