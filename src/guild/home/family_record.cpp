/*
 * Holds the guild record and the rules that the guild screens share. `FamilyRecord` keeps the
 * server's JSON and hands out references into it, so changes made through a lookup land in the
 * record itself. The other functions keep no state: they order and count members, decide what a
 * position may do, check typed numbers, and work out bar, price and damage values. Missing or
 * mistyped fields fall back to defaults instead of failing.
 */
#include "guild/home/family_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"

using nlohmann::json;

void FamilyRecord::store(json record) {
  UserFamilyInfo = std::move(record);
  // The flag follows `info` only here. Code that writes `UserFamilyInfo` directly leaves it
  // unchanged.
  bUserHasFamily = info() != nullptr;
}

json* FamilyRecord::info() { return jsonx::objectAt(UserFamilyInfo, "info"); }

const json* FamilyRecord::info() const {
  const json* found = jsonx::member(UserFamilyInfo, "info");
  return found && found->is_object() ? found : nullptr;
}

// May change the record even for a caller that only reads: a record that is no object is replaced
// by an empty one. The reference is good until the next `store`.
json& FamilyRecord::members() {
  if (!UserFamilyInfo.is_object()) UserFamilyInfo = json::object();
  // Indexing adds a null entry when the key is missing, which the check below turns into an empty
  // list.
  json& list = UserFamilyInfo["member"];
  // A member list that is not a list holds nobody.
  if (!list.is_array()) list = json::array();
  return list;
}

namespace {

bool sameUid(const json& entry, const json& uid) {
  auto a = jsonx::integer<int64_t>(entry, "uid");
  auto b = jsonx::integer<int64_t>(uid);
  // Both uids must be readable as integers, so an entry without a uid never matches an unknown
  // player.
  return a && b && *a == *b;
}

}  // namespace

json* getMyMemberInfo(FamilyRecord& record, const json& uid) {
  // Unlike `members()`, this lookup does not create a missing list.
  json* list = jsonx::arrayAt(record.UserFamilyInfo, "member");
  if (!list) return nullptr;
  for (json& entry : *list)
    if (entry.is_object() && sameUid(entry, uid)) return &entry;
  return nullptr;
}

const json* getMyMemberInfo(const FamilyRecord& record, const json& uid) {
  // The shared lookup writes nothing itself and its result is returned as const, so the cast only
  // avoids a second copy of the loop.
  return getMyMemberInfo(const_cast<FamilyRecord&>(record), uid);
}

// Position 10 comes before 100; at equal positions power 900 before 500; at equal power uid 7
// before 9. Entries equal in all three compare false both ways, as the sort requires.
bool sortMember(const json& a, const json& b) {
  const double pa = jsonx::numberOr(a, "position", kPositionMember),
               pb = jsonx::numberOr(b, "position", kPositionMember);
  if (pa != pb) return pa < pb;
  const double wa = jsonx::numberOr(a, "power", 0), wb = jsonx::numberOr(b, "power", 0);
  if (wa != wb) return wa > wb;
  return jsonx::numberOr(a, "uid", 0) < jsonx::numberOr(b, "uid", 0);
}

void sortMembers(json& members) {
  if (members.is_array()) std::stable_sort(members.begin(), members.end(), sortMember);
}

int getSecondHostCount(const json& members) {
  if (!members.is_array()) return 0;
  return static_cast<int>(std::count_if(members.begin(), members.end(), [](const json& m) {
    return jsonx::numberOr(m, "position", kPositionMember) == kPositionViceLeader;
  }));
}

OnlineState GetStateByOnlineTime(double t, const std::function<std::string(const std::string&)>& text) {
  const engine::Color3 grey = EQUIP_COLOR_ARR[0];
  // Up to and including 3600 seconds counts as the first state. The negated test also catches a
  // NaN, which would otherwise fall through to the last text.
  if (!(t > 3600)) return {text("GFL_onlineTime_1"), COLOR_WHITE};
  // 5400 seconds is 1.5 hours and shows 1; 86400 shows 24.
  if (t <= 86400)
    return {std::to_string(static_cast<long long>(std::floor(t / 3600))) + text("GFL_onlineTime_2"), grey};
  if (t <= 3 * 86400) return {text("GFL_onlineTime_3"), grey};
  return {text("GFL_onlineTime_5"), grey};
}

int utfstrlen(std::string_view s) {
  int width = 0;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t take = 1;
    // The tests run from the highest lead byte down, because a byte that passes one also passes
    // those below it. Any byte under 0xC0 takes one byte and counts 1.
    if (c >= 0xFC)
      take = 6;
    else if (c >= 0xF8)
      take = 5;
    else if (c >= 0xF0)
      take = 4;
    else if (c >= 0xE0)
      take = 3;
    else if (c >= 0xC0)
      take = 2;
    // Two ASCII letters and one three-byte character give 1 + 1 + 2 = 4.
    width += take == 1 ? 1 : 2;
    i += std::min(take, s.size() - i);
  }
  return width;
}

std::string positionKey(int position) {
  if (position == kPositionLeader) return "GFL_unionMember_1";
  if (position == kPositionViceLeader) return "GFL_unionMember_2";
  return "GFL_unionMember_3";
}

engine::Color3 positionColour(int position) {
  if (position == kPositionLeader) return EQUIP_COLOR_ARR[4];
  if (position == kPositionViceLeader) return EQUIP_COLOR_ARR[3];
  return COLOR_WHITE;
}

std::vector<MemberAction> memberCardActions(int me, int them, bool self) {
  // The smaller number ranks higher, so equals and superiors get no buttons.
  if (self || me >= them) return {};
  if (me == kPositionLeader && them == kPositionViceLeader) return {MemberAction::RemoveVice, MemberAction::Transfer};
  // A vice leader is offered Appoint as well, although `appointRefusal` answers `NotLeader` for
  // anyone but the leader.
  if (them == kPositionMember && (me == kPositionLeader || me == kPositionViceLeader))
    return {MemberAction::Expel, MemberAction::Appoint};
  return {};
}

std::string memberActionKey(MemberAction action) {
  switch (action) {
    case MemberAction::RemoveVice:
      return "GFL_unionManger_9";
    case MemberAction::Transfer:
      return "GFL_unionManger_10";
    case MemberAction::Expel:
      return "GFL_unionManger_11";
    case MemberAction::Appoint:
      return "GFL_unionManger_12";
  }
  return "button_close";
}

std::optional<AppointRefusal> appointRefusal(int me, int viceLeaders, int guildLevel) {
  if (me != kPositionLeader) return AppointRefusal::NotLeader;
  // A guild has as many vice leader places as its level: at level 3 a third may be appointed, a
  // fourth not.
  if (viceLeaders >= guildLevel) return AppointRefusal::ViceLimit;
  return std::nullopt;
}

// The count includes the leader, so a leader who is alone may leave.
bool leaveRefused(int me, size_t memberCount) { return me == kPositionLeader && memberCount > 1; }

namespace {

// A whole decimal number with an optional minus sign, leading zeros dropped; none for anything else, and for a
// number too long for the requirement or the id (which then count as out of range).
struct Decimal {
  bool negative = false;
  std::optional<int64_t> value;  // none: more digits than any accepted value has
};
std::optional<Decimal> decimalOf(const std::string& typed) {
  std::string_view digits(typed);
  Decimal d;
  if (!digits.empty() && digits.front() == '-') {
    d.negative = true;
    digits.remove_prefix(1);
  }
  // The sign is already removed, so a lone "-" counts as empty and is no number.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // Fifteen digits always fit in 64 bits, so the conversion below cannot overflow. A longer number
  // is returned without a value, which keeps it apart from text that is no number.
  if (digits.size() > 15) return d;
  int64_t v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  d.value = d.negative ? -v : v;
  return d;
}

}  // namespace

std::optional<int64_t> joinRequirementOf(const std::string& typed) {
  std::optional<Decimal> d = decimalOf(typed);
  // "abc" and an empty text give 0 and "007" gives 7, but "-5" and "1000000" give none.
  if (!d) return 0;
  if (!d->value || *d->value < 0 || *d->value > kJoinPowerMax) return std::nullopt;
  return *d->value;
}

std::optional<int64_t> guildIdOf(const std::string& typed) {
  std::optional<Decimal> d = decimalOf(typed);
  // The sign is tested separately because "-0" has the value 0 and would otherwise pass as an id.
  if (!d || d->negative || !d->value) return std::nullopt;
  return *d->value;
}

const json* guildLevelRow(const GameData* data, double level) {
  return data ? data->getTableRow("union", level) : nullptr;
}

double barPercent(double value, double span) {
  // Written as a negation so that a NaN span gives 0 as well as a zero or negative one.
  if (!(span > 0) || !std::isfinite(value)) return 0;
  return std::clamp(value * 100 / span, 0.0, 100.0);
}

// After 0, 1 and 2 openings the price is 0, 500 and 1000.
double bossOpenCost(double num) { return num > 0 ? 500 * num : 0; }

double bossFreeOpenings(double num) { return std::max(0.0, 1 - num); }

bool damageListRefused(int status, int type) {
  // With `STATE_IS_JOIN` only type 1 is refused, and `STATE_NOT_JOIN` is never refused here.
  return status == STATE_NOT_OPEN || (status == STATE_IS_JOIN && type == 1);
}

std::string damageShare(double damage, double fullHp) {
  // Damage 1 of 3 HP gives 333.3, rounded up to 334 and shown as 33.4%. Rounding up keeps a tiny
  // positive hit from showing as 0.0%, and a full HP of 0 gives 0.0%.
  const double tenths = fullHp > 0 ? std::ceil(damage * 1000 / fullHp) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%.1f%%", std::isfinite(tenths) ? tenths / 10 : 0.0);
  return text;
}
