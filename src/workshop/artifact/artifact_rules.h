#pragma once
// The rules of feeding red items to a red item and of moving a red item's bonuses onto another item, apart from
// any screen: the two kinds (artifact `master`, glyph `glyph`), the experience a kind has taken in, the fed
// experience and the feed's silver, which items may be fed, the auto-select, which items may receive a transfer,
// the transfer's silver and the bonuses the target will carry, and the bonus lines both screens show.
//
// A kind is present on a record when its map is present and not JSON null; a record whose other field is absent
// altogether is matched the same way as one whose other field is null, so such an item gets its candidates.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"

class GameData;

namespace artifact {

// The feed slots and the picker's limit in feed mode.
inline constexpr int EATEQUIP_MAX = 6;

enum class Kind { Master, Glyph };
inline constexpr Kind kKinds[] = {Kind::Master, Kind::Glyph};
// The record's fields of a kind: the bonus map, its level and its experience within the level.
const char* mapField(Kind kind);
const char* levelField(Kind kind);
const char* expField(Kind kind);

bool has(const nlohmann::json& record, Kind kind);
// Both records carry the kind.
bool bothHave(const nlohmann::json& a, const nlohmann::json& b, Kind kind);
// The records share at least one kind.
bool sharesKind(const nlohmann::json& main, const nlohmann::json& item);

// The experience level N needs to rise: 2N - 1 (a level below 1 counts as 1).
double expToRise(double level);
// What a kind at level N with experience e has taken in since level 1: (N - 1)^2 + e.
double expTakenIn(double level, double exp);
// The experience bar's fill in percent, e / (2N - 1) x 100.
double expPercent(double level, double exp);

// The experience a fed item brings: for each kind both carry, what it has taken in plus 1.
double fedExperience(const nlohmann::json& main, const nlohmann::json& fed);
// The feed's silver for a main item of static level L and fed experience X: L x L x X x 100.
double feedCost(double staticLevel, double fedExp);

// The item is not the main item, has no gems, is not locked and shares a kind with the main item: the rule of
// the auto-select and of the picker's feed mode alike.
bool canFeed(const nlohmann::json& main, const nlohmann::json& item);
// The auto-select: sorts the bag's list in place (items without bonuses first, then grade, score and static prop
// id ascending) and returns the positions of the first six that may be fed, in that order.
std::vector<std::size_t> autoSelect(const GameData& data, nlohmann::json& bagEquip, const nlohmann::json& main);
// The picker's feed candidates: the positions of the bag's items that may be fed, weakest first (grade, score,
// static prop id ascending); the bag's own order is left alone.
std::vector<std::size_t> feedCandidates(const GameData& data, const nlohmann::json& bagEquip,
                                        const nlohmann::json& main);

// The picker's transfer candidates: copies of the bag's items, then of every wearer's (the player's and each
// companion's), that may receive the source's transfer (their static place is `place`), best first (score,
// grade, static prop id descending). Locks, gems and the wearer's class play no part.
std::vector<nlohmann::json> transferCandidates(const GameData& data, const nlohmann::json& document,
                                               const nlohmann::json& source, double place);

// The picker's selection: at most `limit` records in the order they were chosen, matched by instance id.
class PickerSelection {
 public:
  void reset(int limit, std::vector<nlohmann::json> start);
  // The position (from 1) of the record with the candidate's id, or 0.
  int checkHasSelect(const nlohmann::json& candidate) const;
  // Takes the candidate out when it is in; otherwise, with a limit of 1, replaces the choice, else appends it while
  // fewer than the limit are chosen (a tap at the limit changes nothing).
  void toggle(const nlohmann::json& candidate);
  const std::vector<nlohmann::json>& records() const { return records_; }
  int limit() const { return limit_; }

 private:
  int limit_ = 1;
  std::vector<nlohmann::json> records_;
};

// A kind moves from the source to the target: the source carries it and the target lacks it.
bool moves(const nlohmann::json& source, const nlohmann::json& target, Kind kind);
// The item may receive a transfer: it is not the source, it lies in the source's place, and it lacks a kind that
// the source carries.
bool canReceive(const nlohmann::json& source, const nlohmann::json& item, double sourcePlace, double itemPlace);
// The silver of moving one kind at bonus level s from an item of static level lv1 to one of static level lv2:
// ((1000 x (lv1 + a) / 2 + 2500) x s^2 + 10000) x ceil((lv2 - lv1) / 5) with a = max(1, lv2 - 5) when lv2 > lv1,
// else 10000.
double kindTransferCost(double lv1, double lv2, double s);
// The transfer's silver: the sum over the kinds that move.
double transferCost(const nlohmann::json& source, const nlohmann::json& target, double lv1, double lv2);

// The lines of one kind of a record (none when it lacks the kind), keys in the display order: the key's display
// name, " +" and the value at the kind's level (a percentage but for the penetrations).
std::vector<std::string> bonusLines(const RunView& view, const nlohmann::json& record, Kind kind);
// All of a record's lines: the artifact's, then the glyph's.
std::vector<std::string> bonusLines(const RunView& view, const nlohmann::json& record);
// What the target will carry after the transfer (without a target, the source's own lines): per kind, the
// source's lines when the kind moves, else the target's own.
std::vector<std::string> transferResultLines(const RunView& view, const nlohmann::json& source,
                                             const nlohmann::json* target);

}  // namespace artifact
