/*
 * Keeps the chat lists in memory and picks the heads of the recent panel from them. Speakers and
 * partners are linked by one rule: a uid among the private speakers is not also a partner, since
 * AddToChatPlayer refuses it and addSpeaker takes a newly added speaker out of the partners. The
 * private panel can therefore join both lists without showing anyone twice.
 */
#include "guild/chat/chat_store.h"

#include <algorithm>

#include "core/net/json_access.h"

using nlohmann::json;

int64_t ChatSpeaker::uid() const { return jsonx::integerOr<int64_t>(message, "uid", 0); }
int64_t ChatPartner::uid() const { return jsonx::integerOr<int64_t>(entry, "uid", 0); }

void ChatStore::addLine(int channel, ChatLine line) {
  auto& lines = talkInfo_[index(channel)];
  lines.push_back(std::move(line));
  while (lines.size() > CHAT_MAX_LINE) lines.pop_front();
}

bool ChatStore::addSpeaker(int channel, const json& message) {
  const int64_t uid = jsonx::integerOr<int64_t>(message, "uid", 0);
  if (uid == 0) return false;
  auto& list = speakers_[index(channel)];
  auto same = std::find_if(list.begin(), list.end(), [uid](const ChatSpeaker& s) { return s.uid() == uid; });
  // Erasing and appending keeps the list ordered by last line, which the eviction below and
  // recentHeads rely on. A uid new to this channel leaves the partners, whichever channel it is.
  if (same != list.end())
    list.erase(same);
  else
    RemoveToChatPlayer(uid);
  list.push_back({message, true});
  if (list.size() > kChatMaxSpeakers) list.erase(list.begin());
  return true;
}

void ChatStore::AddToChatPlayer(const json& entry) {
  const int64_t uid = jsonx::integerOr<int64_t>(entry, "uid", 0);
  const auto& privateSpeakers = speakers_[index(CHAT_CHANNEL_LOCAL)];
  if (std::any_of(privateSpeakers.begin(), privateSpeakers.end(), [uid](const ChatSpeaker& s) { return s.uid() == uid; }))
    return;
  // A known partner keeps his old place and his old entry; the new one is not merged in.
  if (std::any_of(partners_.begin(), partners_.end(), [uid](const ChatPartner& p) { return p.uid() == uid; })) return;
  partners_.push_back({entry});
  if (partners_.size() > kChatMaxPartners) partners_.erase(partners_.begin());
}

void ChatStore::RemoveToChatPlayer(int64_t uid) {
  auto it = std::find_if(partners_.begin(), partners_.end(), [uid](const ChatPartner& p) { return p.uid() == uid; });
  if (it != partners_.end()) partners_.erase(it);
}

void ChatStore::markRead(int channel, int64_t uid) {
  for (ChatSpeaker& s : speakers_[index(channel)])
    if (s.uid() == uid) s.unread = false;
}

std::vector<ChatHead> recentHeads(const ChatStore& store, int channel) {
  std::vector<ChatHead> heads;
  // The newest speakers, in their list order: a panel of the first sixteen would never show anyone new once
  // sixteen had spoken.
  const std::vector<ChatSpeaker>& speakers = store.speakers(channel);
  // With 20 speakers first is 4, so entries 4 to 19 are shown; with 16 or fewer it is 0, and the
  // test keeps the unsigned subtraction from wrapping.
  const size_t first = speakers.size() > CHAT_RECENT_MAX ? speakers.size() - CHAT_RECENT_MAX : 0;
  for (size_t i = first; i < speakers.size(); ++i)
    heads.push_back({speakers[i].message, true, speakers[i].unread, speakers[i].uid()});
  if (channel != CHAT_CHANNEL_LOCAL) return heads;
  for (const ChatPartner& p : store.partners()) {
    // After 10 private speakers 6 partners still fit, taken from the oldest on.
    if (heads.size() >= CHAT_RECENT_MAX) break;
    heads.push_back({p.entry, false, false, p.uid()});
  }
  return heads;
}
