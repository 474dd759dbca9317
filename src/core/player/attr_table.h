#pragma once
// A character's final attributes (`AttrTable`): the fourteen basic values and the bonus part `masterAttr`, whose
// 21 bonus values each have a level counter ("<key>level"). Fixed arrays rather than a dynamic map: the
// attribute computation runs for four characters after every equipment change and reads keys by position.
#include <array>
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

std::optional<BasicAttr> basicAttrByKey(std::string_view key);
std::optional<MasterAttr> masterAttrByKey(std::string_view key);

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
