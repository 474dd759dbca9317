#pragma once
// The player's guild record `UserFamilyInfo` (the last "union/info" reply, replaced whole by a join or a
// founding, changed field by field by every other guild reply), the flag `bUserHasFamily`, and the rules that the
// guild screens share: the lookups on the member list, the member order, the position rights, the online state,
// the display width of typed texts, the guild level rows and the boss's opening price.
//
// Names, guild names and announcements in the record are other players' text: the screens show them as plain
// label text, never as markup.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/types.h"

class GameData;
namespace engine {
class Node;
}

// Member positions: the smaller number is the higher position.
inline constexpr int kPositionLeader = 0;
inline constexpr int kPositionViceLeader = 10;
inline constexpr int kPositionMember = 100;

// Boss states (`status` of the boss record).
inline constexpr int STATE_NOT_OPEN = 0;
inline constexpr int STATE_NOT_JOIN = 1;
inline constexpr int STATE_IS_JOIN = 2;

inline constexpr double kFoundGuildCash = 300;
inline constexpr int kGuildNameMinWidth = 4;
inline constexpr int kGuildNameMaxWidth = 14;
inline constexpr int kAnnouncementMaxWidth = 80;
inline constexpr double kJoinPowerMax = 999999;
inline constexpr double INSPIRE_CASH = 20;
inline constexpr double kInspireCap = 200;
inline constexpr double kBossRetreatSeconds = 7200;
// The most rows a guild list drawn from server data has (the members, the boss's damage list, the guilds offered
// to join): a guild holds at most 40 members (the largest `num_max` of the level table) and the server offers a
// handful of guilds, so no real list comes near it.
inline constexpr size_t kMaxGuildMembersShown = 200;
inline constexpr size_t kMaxGuildsListed = 100;
// The guild ranking's rows: a ranking shows the leading guilds, never more than this many.
inline constexpr size_t kMaxGuildsRanked = 200;

struct FamilyRecord {
  nlohmann::json UserFamilyInfo;  // null until the first "union/info" reply
  bool bUserHasFamily = false;

  // Stores a whole record ("union/info", join, found) and sets the flag from its `info`.
  void store(nlohmann::json record);
  // `info`, or null when the record has none.
  nlohmann::json* info();
  const nlohmann::json* info() const;
  // `member` (made an empty list when it is missing or not a list, so callers can write into it).
  nlohmann::json& members();
};

// The entry of `member` whose uid is `uid` (searched from the first); null when the record is none, has no
// member list or no entry matches. The stored entry itself: callers write into it.
nlohmann::json* getMyMemberInfo(FamilyRecord& record, const nlohmann::json& uid);
const nlohmann::json* getMyMemberInfo(const FamilyRecord& record, const nlohmann::json& uid);
// The member order: position ascending, then power descending, then uid ascending.
bool sortMember(const nlohmann::json& a, const nlohmann::json& b);
void sortMembers(nlohmann::json& members);
// The number of vice leaders.
int getSecondHostCount(const nlohmann::json& members);

// The online state of a member `online` seconds after they were last seen: the text (built from the key's text)
// and its colour. Exactly 24 h still reads in hours and exactly 72 h with the text below 72 h.
struct OnlineState {
  std::string text;
  engine::Color3 colour;
};
OnlineState GetStateByOnlineTime(double seconds, const std::function<std::string(const std::string&)>& text);

// The display width of a text: the lead byte decides how many bytes a character takes; an ASCII character counts
// 1, every other 2. A character cut short at the end still counts 2 and ends the walk at the text's end.
int utfstrlen(std::string_view text);

// The text key and colour of a position (an unknown one reads as a member).
std::string positionKey(int position);
engine::Color3 positionColour(int position);

// The buttons a member card carries for "me" looking at "them", by caption key; empty: "button_close" only.
enum class MemberAction { RemoveVice, Transfer, Expel, Appoint };
std::vector<MemberAction> memberCardActions(int myPosition, int theirPosition, bool self);
std::string memberActionKey(MemberAction action);

// Why appointing a vice leader is refused on the device: none when it may go.
enum class AppointRefusal { NotLeader, ViceLimit };
std::optional<AppointRefusal> appointRefusal(int myPosition, int viceLeaders, int guildLevel);
// Whether leaving is refused: the leader while anyone else is in the guild.
bool leaveRefused(int myPosition, size_t memberCount);
// The typed join requirement: a number in 0..999999 (text that is not a number counts as 0); none out of range.
std::optional<int64_t> joinRequirementOf(const std::string& typed);
// A typed guild id: digits only (leading zeros dropped); none for anything else.
std::optional<int64_t> guildIdOf(const std::string& typed);

// The row of guild level `level` in the game data's `union` table; null when there is none.
const nlohmann::json* guildLevelRow(const GameData* data, double level);
// `a * 100 / b` for a bar, 0 when b is not above 0, capped to 0..100.
double barPercent(double value, double span);

// The premium-currency price of the next boss opening after `num` openings (the first is free), and the free
// openings left.
double bossOpenCost(double num);
double bossFreeOpenings(double num);
// Whether the damage list may be asked for: not before the boss is open, nor while joined and not started.
bool damageListRefused(int status, int type);
// A boss damage as a share of the full HP, in tenths of a per cent rounded up, written with one decimal.
std::string damageShare(double damage, double fullHp);
