#pragma once
// `EquipStoneSet`: the pores popup. An item of equipment has up to four pores, opened once and in order (the
// first for silver, the others for a copper, silver or gold hammer); each open pore holds one gem, and an item
// holds at most one gem of each kind. The popup shows the item and its pores, opens the next pore, sets a gem
// from the bag through the gem picker, takes one gem off (a tap on it) or every gem.
//
// The popup keeps where its item lies (instance id and holder) and looks the record up in the player document
// at every redraw and every reply, never a copy kept since it opened: a refine or a feed may have replaced the
// record meanwhile, and a gem set must land in the stored record. Built on each opening, removed on closing.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/bag_item.h"
#include "workshop/common/workshop_common.h"

inline constexpr int EQUIP_STONE_MAX = 4;
inline constexpr double kPoreLevel = 20;
inline constexpr double kPoreSilverPerLevel = 1500;
inline constexpr int PROP_ID_HAMMER_BASE = 100005;  // + the pores open before: 100006 copper .. 100008 gold

// What opening the next pore (pore `slots` + 1) costs.
struct PoreCost {
  int pore = 1;
  std::optional<double> silver;  // pore 1
  std::optional<int> hammer;     // pores 2 to 4: the prop id of one hammer
  const char* confirmKey = "";
  const char* shortKey = "";
  bool operator==(const PoreCost&) const = default;
};
// Nothing once every pore is open.
std::optional<PoreCost> poreCost(int slots, double staticLevel);
// Why a tap on a closed pore i opens nothing (its note key), or none when the opening may be confirmed.
std::optional<const char*> poreRefusal(int pore, int slots, double playerLevel);
// Whether a gem of that kind may be set into a record already holding those gems (prop ids).
bool gemKindFree(const GameData* data, const nlohmann::json& gems, double kind);

class EquipStoneSet : public engine::LayoutOwner {
 public:
  EquipStoneSet();
  void configure(WorkshopDeps deps) { deps_ = std::move(deps); }
  WorkshopDeps& deps() { return deps_; }

  void EquipStoneSetEnter(const nlohmann::json& record);
  void EquipStoneSetExit();
  void RefreshAllSlots();
  void EquipOpenStoneClick(int pore);
  void EquipStoneClick(const nlohmann::json& gemStack);
  void equipStoneFilterOpen();
  void equipStoneFilterClose();

  bool isOpen() const { return topNode_.alive(); }
  bool pickerOpen() const { return picker_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  engine::Node* picker() const { return picker_.get(); }
  const std::optional<ItemRef>& item() const { return item_; }

  void onEquipStoneClose(engine::Node& sender);
  void onEquipStoneTakeoffAll(engine::Node& sender);
  void onEquipStoneSetHelp(engine::Node& sender);

  BagItem* icon = nullptr;
  std::array<BagItem*, 4> stoneSlot{};
  engine::ScrollView* stoneFilterScroll = nullptr;

  engine::Label* mTitleEquipStone = nullptr;
  engine::Label* mEquipStoneName = nullptr;
  engine::Node* mEquipStoneBg = nullptr;
  std::array<engine::Node*, 4> mEquipStone{};
  engine::Label* mDesc = nullptr;
  engine::Button* mButtonUnload = nullptr;
  engine::Button* mEquipStoneClose = nullptr;

 private:
  nlohmann::json* record() const;
  void confirmPore(int pore);
  void sendPore();
  // The popup is open on that item.
  bool shows(const ItemRef& target) const;
  void poreOpened(const ItemRef& target, const nlohmann::json& reply);
  void gemSet(const ItemRef& target, double entryId, const nlohmann::json& reply);
  void takenOff(const ItemRef& target, const nlohmann::json& reply);
  void redrawHolder(int holder);

  WorkshopDeps deps_;
  std::optional<ItemRef> item_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::WeakHandle<engine::Node> picker_;
  engine::Lifetime life_;
};
