#pragma once
// A character's final attributes (`AttrTable`): the fourteen basic values and the bonus part `masterAttr`, whose
// 21 bonus values each have a level counter ("<key>level"). Fixed arrays rather than a dynamic map: the
// attribute computation runs for four characters after every equipment change and reads keys by position.
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The basic keys in the basic order, used for notes and display.
enum class BasicAttr { str, agi, int_, sta, hp, mp, damage, armor, pr, mr, hit, dodge, crit, tough };
inline constexpr std::size_t kBasicAttrCount = 14;
inline constexpr std::array<std::string_view, kBasicAttrCount> kBasicAttrKeys = {
    "str", "agi", "int", "sta", "hp", "mp", "damage", "armor", "pr", "mr", "hit", "dodge", "crit", "tough"};

// The bonus keys in the bonus order (notes follow it; `mp` comes last and never gives a note).
enum class MasterAttr {
  hp,
  damage,
  armor,
  pr,
  mr,
  hit,
  dodge,
  crit,
  critdamage,
  tough,
  arp,
  prp,
  mrp,
  hr,
  lifesteal,
  ret,
  odebuff,
  equip,
  gold,
  exp,
  mp
};
inline constexpr std::size_t kMasterAttrCount = 21;
inline constexpr std::array<std::string_view, kMasterAttrCount> kMasterAttrKeys = {
    "hp",  "damage", "armor", "pr",        "mr",  "hit",     "dodge", "crit", "critdamage", "tough", "arp",
    "prp", "mrp",    "hr",    "lifesteal", "ret", "odebuff", "equip", "gold", "exp",        "mp"};

namespace attr_keys {

// The attribute keys are looked up for every member of every item, four characters at a time: a table indexed by
// a hash of length, first and last character finds the one candidate, which is then compared whole. The tables
// are checked at compile time for two keys of a set in one slot.
inline constexpr std::size_t kSlots = 64;

constexpr std::size_t slotOf(std::string_view key) {
  const auto first = static_cast<unsigned char>(key.front());
  const auto last = static_cast<unsigned char>(key.back());
  return (key.size() + first * 2 + last * 6) % kSlots;
}

template <std::size_t N>
struct Index {
  std::array<signed char, kSlots> slot{};
  bool collisionFree = true;
  explicit constexpr Index(const std::array<std::string_view, N>& keys) {
    for (auto& s : slot) s = -1;
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = slotOf(keys[i]);
      if (slot[at] >= 0) collisionFree = false;
      slot[at] = static_cast<signed char>(i);
    }
  }
  int find(const std::array<std::string_view, N>& keys, std::string_view key) const {
    if (key.empty()) return -1;
    const int i = slot[slotOf(key)];
    if (i < 0) return -1;
    const std::string_view k = keys[static_cast<std::size_t>(i)];
    return k.size() == key.size() && same(k.data(), key.data(), k.size()) ? i : -1;
  }
  // The keys are a few letters long: compares of a length known to the compiler, not a call of the library's.
  static bool same(const char* a, const char* b, std::size_t n) {
    switch (n) {
      case 2: return std::memcmp(a, b, 2) == 0;
      case 3: return std::memcmp(a, b, 3) == 0;
      case 4: return std::memcmp(a, b, 4) == 0;
      case 5: return std::memcmp(a, b, 5) == 0;
      case 6: return std::memcmp(a, b, 6) == 0;
      case 7: return std::memcmp(a, b, 7) == 0;
      case 8: return std::memcmp(a, b, 8) == 0;
      default: return std::memcmp(a, b, n) == 0;
    }
  }
};

inline constexpr Index<kBasicAttrCount> kBasic(kBasicAttrKeys);
inline constexpr Index<kMasterAttrCount> kMaster(kMasterAttrKeys);
static_assert(kBasic.collisionFree && kMaster.collisionFree, "choose another key hash");

}  // namespace attr_keys

inline std::optional<BasicAttr> basicAttrByKey(std::string_view key) {
  const int i = attr_keys::kBasic.find(kBasicAttrKeys, key);
  if (i < 0) return std::nullopt;
  return static_cast<BasicAttr>(i);
}

inline std::optional<MasterAttr> masterAttrByKey(std::string_view key) {
  const int i = attr_keys::kMaster.find(kMasterAttrKeys, key);
  if (i < 0) return std::nullopt;
  return static_cast<MasterAttr>(i);
}

struct AttrTable {
  std::array<double, kBasicAttrCount> basic{};
  std::array<double, kMasterAttrCount> master{};       // masterAttr values
  std::array<double, kMasterAttrCount> masterLevel{};  // masterAttr counters "<key>level"

  double& operator[](BasicAttr k) { return basic[static_cast<std::size_t>(k)]; }
  double operator[](BasicAttr k) const { return basic[static_cast<std::size_t>(k)]; }
  double& bonus(MasterAttr k) { return master[static_cast<std::size_t>(k)]; }
  double bonus(MasterAttr k) const { return master[static_cast<std::size_t>(k)]; }
  double& bonusLevel(MasterAttr k) { return masterLevel[static_cast<std::size_t>(k)]; }
  double bonusLevel(MasterAttr k) const { return masterLevel[static_cast<std::size_t>(k)]; }

  // By the names the game uses: "str" ... for basic values; "hp" ... and "hplevel" ... for the bonus part. An
  // unknown name reads 0.
  double value(std::string_view key) const;
  double masterValue(std::string_view key) const;

  // {"str": .., ..., "masterAttr": {"hp": .., "hplevel": .., ...}} for screens and logs that want a document.
  nlohmann::json toJson() const;

  bool operator==(const AttrTable&) const = default;
};

// The merge rule. Without a count: every number v of the source map is added to the basic value of its key.
// With a count: v x count is added to the bonus value of its key and the count to its level counter. An absent,
// null or non-object source adds nothing; keys the table does not have and non-numeric values are skipped.
void AttrTableMerge(AttrTable& target, const nlohmann::json& source);
void AttrTableMerge(AttrTable& target, const nlohmann::json& source, double count);
