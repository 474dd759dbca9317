#pragma once
// What the chat window keeps of the lines it has heard: per channel the newest 30 lines (`talkInfo`), the
// recent speakers (for each uid its last line message on that channel, oldest first, with an unread flag) and
// the private partners chosen from other players' detail popups. Every list that others can grow is bounded.
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <vector>

#include "guild/chat/chat_message.h"

inline constexpr size_t CHAT_MAX_LINE = 30;
inline constexpr size_t CHAT_RECENT_MAX = 16;
// Speakers kept per channel and partners kept: far more than the panel shows, few enough to stay small.
inline constexpr size_t kChatMaxSpeakers = 64;
inline constexpr size_t kChatMaxPartners = 64;

struct ChatSpeaker {
  nlohmann::json message;  // the speaker's last line message on that channel
  bool unread = true;
  int64_t uid() const;
};

// A partner entry {uid, level, role, name, sex}.
struct ChatPartner {
  nlohmann::json entry;
  int64_t uid() const;
};

class ChatStore {
 public:
  // Stores a line on its channel: the 31st drops the oldest.
  void addLine(int channel, ChatLine line);
  // Records the speaker of a line message (uid not 0): an entry of the same uid moves to the end and is unread
  // again; a new uid first leaves the partner list. Returns false for a system line.
  bool addSpeaker(int channel, const nlohmann::json& message);
  // `AddToChatPlayer`: nothing when the uid is among the private speakers or the partners.
  void AddToChatPlayer(const nlohmann::json& entry);
  // `RemoveToChatPlayer`.
  void RemoveToChatPlayer(int64_t uid);
  // Marks the speaker entry of uid on channel read.
  void markRead(int channel, int64_t uid);

  const std::deque<ChatLine>& lines(int channel) const { return talkInfo_[index(channel)]; }
  const std::vector<ChatSpeaker>& speakers(int channel) const { return speakers_[index(channel)]; }
  const std::vector<ChatPartner>& partners() const { return partners_; }

 private:
  static size_t index(int channel) { return channel >= 1 && channel <= CHAT_CHANNEL_MAX ? channel - 1 : 0; }

  std::deque<ChatLine> talkInfo_[CHAT_CHANNEL_MAX];
  std::vector<ChatSpeaker> speakers_[CHAT_CHANNEL_MAX];
  std::vector<ChatPartner> partners_;
};

// The heads of the recent panel for a channel, at most 16: on the private channel the private speakers first,
// then the partners in the places left; on the others the speakers. Of more than 16 speakers the newest 16 (those
// whose last line came last), in list order. Each is {speaker or partner entry, whether
// it came from the speaker list}.
struct ChatHead {
  nlohmann::json entry;
  bool speaker = false;
  bool unread = false;
  int64_t uid = 0;
};
std::vector<ChatHead> recentHeads(const ChatStore& store, int channel);
