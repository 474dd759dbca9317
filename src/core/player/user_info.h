#pragma once
// The player document: the client's copy of the player's server-side state, received once per login from the
// "user/info" reply and changed in place by every reply handler until logout. `UserInfo` holds it and offers the
// shared operations on it: applying and announcing gain lists, equipment by holder, prop stacks, spends named by
// a reply, and the sort orders of the bag lists.
//
// Records are JSON objects inside the document. Pointers handed out (a record, a list) stay valid until the list
// that holds them grows or shrinks; screens keep an instance id or the `bagBtn` handle, not a pointer, across
// replies. A replaced record keeps its list position and its `bagBtn`, so a bag cell linked from it stays linked.
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/data/constants.h"
#include "engine/scene/types.h"

class GameData;
class MultiLanTables;

// Holder codes of equipment.
inline constexpr int HOLDER_BAG = 0;
inline constexpr int HOLDER_PLAYER = 1;
// The companions' ids double as their holder codes.
inline constexpr std::array<int, 3> kCompanionIds = {11, 12, 13};

// One line of a floating-note list.
struct NoteLine {
  std::string text;
  engine::Color3 color;
  bool operator==(const NoteLine&) const = default;
};
// The floating notes of the UI toolkit (`CommonNote`): one note in the default colour, or a list shown one after
// the other. Empty slots show nothing.
struct FloatingNotes {
  NoteFn note;
  std::function<void(const std::vector<NoteLine>&)> noteList;
};

// What the document asks of the screens that show it; the screens fill these when they are built and empty
// slots do nothing. The bag cell of a record is its `bagBtn` member, which the bag screen sets and reads.
struct UserInfoViews {
  std::function<void()> setHomeUserInfo;            // redraw the home player summary
  std::function<void(nlohmann::json&)> addNewItem;  // give a record that joined the bag a cell
  std::function<void(nlohmann::json&)> updateItem;  // redraw the cell of a replaced record
  std::function<void(nlohmann::json&)> removeItem;  // remove the cell of a record leaving the bag
  std::function<void()> setBagFullEffect;           // refresh the bag-full mark
};

// The better-equipment check that every item of equipment joining the bag is offered to (filled with the
// attribute component's compareEquipScore / compareAllyEquipScore once it is built).
struct BetterEquipmentCheck {
  std::function<void(const nlohmann::json& e)> player;
  std::function<void(const nlohmann::json& e, std::optional<int> skipCompanion)> companions;
};

// The six prop ids that are currencies, and the player-record field each one raises.
struct CurrencyProp {
  int propId;
  const char* field;
};
inline constexpr std::array<CurrencyProp, 6> kCurrencyProps = {{{PROP_ID_CASH, "cash"},
                                                                {PROP_ID_GOLD, "gold"},
                                                                {PROP_ID_HONOR, "honor"},
                                                                {PROP_ID_FUSION, "fusion"},
                                                                {PROP_ID_PRESTIGE, "prestige"},
                                                                {PROP_ID_COUPON, "coupon"}}};
// The player-record field of a currency prop id, or nullptr for any other id.
const char* currencyField(double propId);

// The text "<lan_get> <amount> <prop name>".
std::string GetSomethingStr(const MultiLanTables& lan, double propId, double amount);

// Sort orders of the bag lists: each tells whether a goes before b; all are strict weak orders. Static values
// come from the item's static prop row (missing values count as 0).
bool sortForBag(const GameData& data, const nlohmann::json& a, const nlohmann::json& b);
// The positions 0..n-1 of the records in the order of sortForBag, each record's keys read once (a bag of hundreds
// is sorted at every layout).
std::vector<std::size_t> bagOrderOf(const GameData& data, const std::vector<const nlohmann::json*>& records);
bool sortByGradeAndScore(const GameData& data, const nlohmann::json& a, const nlohmann::json& b);
bool sortForBagFan(const GameData& data, const nlohmann::json& a, const nlohmann::json& b);
bool sortByScore(const GameData& data, const nlohmann::json& a, const nlohmann::json& b);
bool sortPropOrder(const nlohmann::json& a, const nlohmann::json& b);
// True when the record has an artifact or glyph bonus (a red item).
bool isRedEquip(const nlohmann::json& e);

class UserInfo {
 public:
  UserInfo(const GameData& gameData, const MultiLanTables& lan, UserInfoViews views = {}, FloatingNotes notes = {});

  void setViews(UserInfoViews views) { views_ = std::move(views); }
  UserInfoViews& views() { return views_; }
  void setNotes(FloatingNotes notes) { notes_ = std::move(notes); }
  void setBetterEquipmentCheck(BetterEquipmentCheck check) { better_ = std::move(check); }

  // Stores the decoded "user/info" reply as the document; creates an empty `equip.hero_1` when missing; sets
  // grade and score of every bag record, then of every worn record. An empty holder map sent as an empty list, or
  // an empty bag or worn list sent as an empty map, is stored as the empty container of the right kind.
  void setUserInfo(nlohmann::json reply);
  // `UserInfoTable`: the whole document (an empty object before the first login).
  nlohmann::json& getUserInfo() { return UserInfoTable_; }
  const nlohmann::json& getUserInfo() const { return UserInfoTable_; }
  // `UserSelfInfo`: the player record `data.info`, or nullptr while there is none.
  nlohmann::json* userSelfInfo();
  const nlohmann::json* userSelfInfo() const;
  // The payload `data`, or nullptr.
  nlohmann::json* data();
  const nlohmann::json* data() const;

  double getGold() const;
  void setGold(double gold);
  double getCash() const;
  void setCash(double cash);
  const nlohmann::json* getPveInfo() const;
  void addMeltFusion(double points);
  // The list `bag_equip` itself (nullptr while the document has none).
  nlohmann::json* getBagEquip();
  // The companion's `HeroRecord`, or nullptr.
  nlohmann::json* getHero(double id);
  const nlohmann::json* getHero(double id) const;

  // Applies a gain list (a RewardItem list; JSON null changes nothing). True when at least one item of equipment
  // joined the bag. With goldNote, a silver gain floats its amount.
  bool addProp(const nlohmann::json& items, bool goldNote = false);
  // Announces a gain list as one floating-note list; the document is not changed.
  void addPropNote(const nlohmann::json& items) const;

  // Sets e.obj to the holder and stores a copy in the holder's list; the stored record, or nullptr when the
  // holder has no list (a companion without a static row or without a worn list) or e is not a record.
  nlohmann::json* addEquipByObj(nlohmann::json& e, int holder);
  nlohmann::json* getEquipByIdAndObj(double id, int holder);
  // Replaces the record with e.id in the list of holder e.obj, at the same position, carrying its `bagBtn` over;
  // sets grade and score. The stored record, or nullptr when the list lacks it (nothing changes then).
  nlohmann::json* setEquipByIdAndObj(nlohmann::json e);
  // Removes the first record with that id from the holder's list and hands it back.
  std::optional<nlohmann::json> removeEquipByIdAndObj(double id, int holder);

  // The first stack of that prop id, or nullptr.
  nlohmann::json* getPropByPropid(double propId);
  // Takes n from the stacks of that prop id in list order: the first stack first, the rest from the next stacks
  // of the same prop. A stack that reaches 0 or less leaves the bag with its cell; the others are redrawn.
  void removepropByPropId(double propId, double n);
  // The same starting with one stack (by instance id): it takes what it can of n, the other stacks of the prop the
  // rest in list order. Without such a stack of that prop, as removepropByPropId.
  void removepropFromStack(double stackId, double propId, double n);
  // A new list of the stacks whose static row is a skill book (`ptype` 16) of that level.
  nlohmann::json getBookList(double level) const;

  // Sorts `bag_equip` in place (sortByGradeAndScore) and returns it.
  nlohmann::json* SortEquipBag();
  // Sorts `bag_equip` in place by sortByScore and returns it.
  nlohmann::json* sortBagEquipByScore();
  // A new list (copies) of the bag items of that static place whose static role is 0 or `role`, by sortByScore.
  nlohmann::json sortBagEquipByScore(double place, double role) const;
  // Sorts `bag_prop` in place: prop_id descending, then instance id descending.
  nlohmann::json* sortPropById();

  // Applies one spend that a reply names (`use_type`, `use_num` members of `entry`): subtracts use_num from that
  // field of the player record. Only the currency and counter fields that replies pay from are accepted; any
  // other name is ignored with a log line, so a reply cannot rewrite the level, the VIP level or an id. True
  // when applied. The caller reports a "cash" spend to the daily-spend total where its reply calls for it.
  // "contribution" is the guild contribution of the player's own member entry, which the guild keeps: it goes
  // to the contribution spend that the guild sets (refused while none is set).
  bool applySpendEntry(const nlohmann::json& entry);
  // Lowers the player's guild contribution by the amount; true when applied.
  using ContributionSpend = std::function<bool(double amount)>;
  void setContributionSpend(ContributionSpend spend) { contributionSpend_ = std::move(spend); }
  // The fields a spend may name.
  static bool isSpendField(std::string_view field);

  // The list of a holder code (0 bag, 1 player, companion id), or nullptr.
  nlohmann::json* holderList(double holder);
  const nlohmann::json* holderList(double holder) const;

 private:
  bool addToSelfField(const char* field, double amount);
  // Prop id -> position of its first stack in `bag_prop`, valid while the list is the one it was built from.
  struct StackIndex {
    const nlohmann::json* list = nullptr;
    std::size_t size = 0;
    const nlohmann::json* front = nullptr;
    std::uint64_t builtAt = 0;
    std::unordered_map<double, std::size_t> first;
    bool matches(const nlohmann::json& props, std::uint64_t generation) const;
    void build(const nlohmann::json& props, std::uint64_t generation);
  };
  void applyPropGain(double propId, const nlohmann::json& obj, StackIndex& index);
  // False when the bag has no equipment list to take the item.
  bool applyEquipGain(const nlohmann::json& obj);
  nlohmann::json* ensureHolderList(double holder);
  void bagFull() const;

  const GameData& gameData_;
  const MultiLanTables& lan_;
  UserInfoViews views_;
  FloatingNotes notes_;
  BetterEquipmentCheck better_;
  ContributionSpend contributionSpend_;
  nlohmann::json UserInfoTable_ = nlohmann::json::object();
  // Bumped by every change of `bag_prop` that does not keep the stacks' positions.
  std::uint64_t propsGeneration_ = 0;
};
