#pragma once
// Final attributes of the player, of another player whose detail is shown and of the three companions, computed
// from the static game data and the player document; the fight number of each; change notes; and the register
// of better-equipment notes (the attention marks on equipment places that a better bag item justifies).
// Nothing here talks to the server: these values serve display, feature gates and comparisons.
#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/data/game_data.h"
#include "core/player/attr_table.h"
#include "core/player/user_info.h"

class GameData;
class MultiLanTables;

// The equipment tab's part in the attributes: its slots, its attribute panel and its marked places.
struct EquipmentTabView {
  std::function<bool()> shown;
  std::function<void()> refreshItems;          // redraw the ten slots and the attribute panel
  std::function<void()> propertyLabelRefresh;  // redraw the attribute panel only
  std::function<void(double place)> addNotePlace;
  std::function<void(double place)> deleteNotePlace;
};

// The companion tab's part: its panel, the companion table and the companions' marked places (index 1..3 is
// companion 11..13).
struct CompanionTabView {
  std::function<bool()> shown;
  std::function<void()> updateHeroInfo;        // redraw the panel of the shown companion
  std::function<void()> refreshHeroInfoTable;  // bring the companion table up to date
  // The id of the companion on show, or nothing while the companion table has not been built.
  std::function<std::optional<int>()> shownCompanion;
  std::function<void(int index, double place)> addHeroNote;
  std::function<void(int index, double place)> deleteHeroNote;
};

struct AttrViews {
  EquipmentTabView equipTab;
  CompanionTabView companionTab;
  FloatingNotes notes;
};

// One result of the whole computation of a character.
struct FinalAttr {
  AttrTable attr;
  double fightNum = 0;
  double allLevel = 0;  // the whole-body strengthen level W (player only)
};

// A companion's base values at the player's level, before training, equipment and everything else.
struct HeroBaseAttr {
  double str = 0, agi = 0, int_ = 0, sta = 0;
  bool operator==(const HeroBaseAttr&) const = default;
};

// One entry of the better-equipment register.
struct ScoreNote {
  std::string hero;    // "hero_1" for the player, "hero_11".."hero_13" for a companion
  double equipInfoid;  // instance id of the better bag item
  double place;        // its equipment place
  bool operator==(const ScoreNote&) const = default;
};

// The companions whose places are compared, their mark index and the player level they need (strictly above).
struct CompanionSlot {
  int id;
  int index;
  double levelAbove;
};
inline constexpr std::array<CompanionSlot, 3> kCompanionSlots = {{{11, 1, 15}, {12, 2, 20}, {13, 3, 25}}};

class UserAttr {
 public:
  UserAttr(const GameData& gameData, const MultiLanTables& lan, UserInfo& userInfo, AttrViews views = {});

  void setViews(AttrViews views) { views_ = std::move(views); }
  const AttrViews& views() const { return views_; }
  // The check that the player document offers new bag equipment to (wire it with UserInfo::setBetterEquipmentCheck).
  BetterEquipmentCheck betterEquipmentCheck();

  // Pure computation for a sect, level, worn list, companion list (for their auras) and wing level; used for the
  // player and for another player's detail.
  FinalAttr CalFinalAttr(double sect, double level, const nlohmann::json& items, const nlohmann::json& companions,
                         double wingLevel) const;
  // The player from the document; stores allLevel, fightNum and attrTable; change notes on request (isAct
  // prefixes each with the player's name).
  const AttrTable& CalUserAttr(bool note = false, bool isAct = false);
  // A companion; stores its base values, fight number and table.
  const AttrTable& CalHeroFinalAttr(int id, bool note = false, bool isAct = false);
  // After a change of a holder's equipment or bonuses: recompute that holder and redraw the tab that shows it.
  void equipAttrChange(double holder, bool note = false, bool isAct = false);
  // Localises the display names.
  void initAttrTable();

  const std::optional<AttrTable>& getAttrTable() const { return attrTable_; }
  double getFightNum() const { return fightNum_; }
  double getAllLevel() const { return allLevel_; }
  const AttrTable* getHeroAttrTable(int id) const;
  double getHeroFightNum(int id) const;
  const HeroBaseAttr* getHeroBaseAttr(int id) const;

  // The gem rule: {"<attribute>": attr_value} for a gem, an empty map for a gem of another place, JSON null when
  // the id names no gem.
  nlohmann::json getStoneAttr(double gemId) const;

  // Better equipment: offer an item that just joined the bag to the player / to the companions (skipping one).
  void compareEquipScore(const nlohmann::json& e);
  void compareAllyEquipScore(const nlohmann::json& e, std::optional<int> skipCompanion = std::nullopt);
  // Withdraws notes: without a place, every entry of that item (its marks too, then the remaining entries mark
  // again); with a place, the entries of one character at that place (companion index 1..3, else the player).
  void compareAaEquipScore(std::optional<double> id, std::optional<double> place = std::nullopt,
                           std::optional<int> shownIndex = std::nullopt);
  const std::vector<ScoreNote>& scoreNoteTable() const { return scoreNoteTable_; }

  // Display names: the 14 basic keys, the 21 bonus keys, and the main attributes str, int, agi, sta (so index
  // sect - 1 names the main attribute of sects 1..3).
  std::array<std::string, kBasicAttrCount> ATTR_DESC;
  std::array<std::string, kMasterAttrCount> MASTER_ATTR_DESC;
  std::array<std::string, 4> MAIN_ATTR_DESC;

  // The steps of the computation, for the screens that show parts of it.
  static void CalFourDimension(AttrTable& a, double sect);
  static void CalMasterAttr(AttrTable& a);
  // The active auras of one companion record on the target.
  static void CalAuraAttr(AttrTable& a, const nlohmann::json& heroRecord);
  // The active auras of every companion record in the list, resting ones included.
  static void CalPlayerAuraAttr(AttrTable& a, const nlohmann::json& heroes);

 private:
  // Each record of the list, in its order (a companion's worn items: no activation).
  void addWornItems(AttrTable& a, const nlohmann::json& items) const;
  bool beatsWorn(const nlohmann::json& e, const nlohmann::json& row, const nlohmann::json& worn, double sect,
                 double playerLevel) const;
  void mark(const ScoreNote& n, bool add) const;
  void changeNotes(const AttrTable* before, const AttrTable& after, const std::string& name, bool isAct) const;
  double playerLevel() const;

  const GameData& gameData_;
  const MultiLanTables& lan_;
  UserInfo& userInfo_;
  AttrViews views_;

  std::optional<AttrTable> attrTable_;
  double fightNum_ = 0;
  double allLevel_ = 0;
  std::map<int, AttrTable> heroAttrTable_;
  std::map<int, double> heroFightNum_;
  std::map<int, HeroBaseAttr> heroBaseAttr_;
  std::vector<ScoreNote> scoreNoteTable_;
  // What each gem id adds (its attribute and amount, or nothing), read from the game data once per document.
  struct GemBonus {
    int attr = -1;  // BasicAttr, or -1: the id names no gem, or a gem of no attribute
    double value = 0;
  };
  const GemBonus& gemBonus(double gemId) const;
  mutable std::unordered_map<double, GemBonus, GameIdHash> gemBonus_;
  mutable std::uint64_t gemBonusRevision_ = 0;
};
