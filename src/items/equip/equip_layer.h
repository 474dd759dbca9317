#pragma once
// `EquipLayer`: the character equipment tab (tab 3). Ten slot icons, one per equipment place, show what the
// player wears (an empty slot opens the wear picker, a worn item the detail popup: the icons' own taps); an
// attribute panel shows level, name, title, fight number and the attribute values; the edition's avatar stands
// in the middle (equip_avatar.h); two buttons open the attribute detail popup and the wing screen, which lives
// inside the tab's wing host. The tab keeps the places where a better item waits in the bag: each such slot
// carries the better-item mark, and the frame's tab button carries one while any place is noted.
//
// Built at the first entry into the tab, afterwards shown, hidden and redrawn.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "items/equip/equip_avatar.h"
#include "items/icon/bag_item.h"
#include "login/home/player_detail.h"

class GameGuide;
struct ItemsSeams;
struct AttrTable;

// EQUIP_MAX (10 places) comes with the other player's detail, which shows the same slots.

inline constexpr int kEquipPanelRows = 11;
// The attribute keys of the panel's rows 1 to 11.
inline constexpr std::array<const char*, kEquipPanelRows> kEquipPanelKeys = {
    "str", "int", "agi", "sta", "damage", "armor", "mr", "hit", "crit", "dodge", "tough"};
inline constexpr int GUIDE_STEP_EQUIP_TAB = 11, GUIDE_STEP_EMPTY_SLOT = 12, GUIDE_STEP_WEAR = 13;
inline constexpr int GUIDE_STEP_WING_BUTTON = 51, GUIDE_STEP_WING_UPGRADE = 52;

// An attribute as the panels show it: whole points, rounded up as the computation rounds.
double shownAttrValue(double value);
// The value a panel row shows for an attribute (damage as "least - most").
std::string equipPanelValue(const std::string& key, double value);

struct EquipLayerDeps : RunView {
  // The frame's tab-3 layer (`CommonEquipLayer`) and its button (`mMainButton3`).
  std::function<engine::Node*()> tabLayer;
  std::function<engine::Node*()> tabButton;
  std::function<GameGuide*()> guide;
  std::function<ItemsSeams*()> seams;
  // The attribute detail popup with the player's values.
  std::function<void()> openMoreProperty;
};

class EquipLayer : public engine::LayoutOwner {
 public:
  EquipLayer();
  EquipLayer(const EquipLayer&) = delete;
  EquipLayer& operator=(const EquipLayer&) = delete;
  void configure(EquipLayerDeps deps) { deps_ = std::move(deps); }
  EquipLayerDeps& deps() { return deps_; }

  void EquipLayerEnter();
  void EquipLayerExit();
  void EquipLayerCreateItem();
  void EquipLayerRefreshItem();
  void PropertyLabelRefresh();
  void addNotePlace(double place);
  void deleteNotePlace(double place);
  // The tab layer shows (the frame's tab 3 is the shown one).
  bool shown() const;

  void onEquipButtonMore(engine::Node& sender);
  void onEquipButtonWing(engine::Node& sender);
  // The wing button's action, also called by the main-task rows after they switch to tab 3.
  void openWing();

  bool isCreated = false;
  engine::Node* topNode = nullptr;
  // Index = place (entry 0 unused).
  std::array<BagItem*, EQUIP_MAX + 1> itemTable{};
  std::vector<double> notePlaceTable;

  std::array<engine::Node*, EQUIP_MAX + 1> mEquipItemLayer{};
  std::array<engine::Label*, kEquipPanelRows + 1> mEquipProperty{};
  std::array<engine::Label*, kEquipPanelRows + 1> mEquipValue{};
  engine::Label* mEquipPropertyHP = nullptr;
  engine::Label* mEquipValueHP = nullptr;
  engine::Label* mEquipPropertyMP = nullptr;
  engine::Label* mEquipValueMP = nullptr;
  engine::Label* mEquipPropertyPower = nullptr;
  engine::Label* mEquipValuePower = nullptr;
  engine::Label* mEquipHonor = nullptr;
  engine::Label* mEquipActorName = nullptr;
  engine::Button* mEquipMoreProperty = nullptr;
  engine::Label* lbEquipMoreProperty = nullptr;
  engine::Button* mEquipWingProperty = nullptr;
  engine::Label* lbEquipWingProperty = nullptr;
  engine::Node* layerWing = nullptr;
  // The avatar's nodes and figure (equip_avatar.h).
  AvatarNodes avatar;

 private:
  bool built() const { return isCreated && rootHandle_.alive(); }
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  void buildAvatar();
  GameGuide* guide() const { return deps_.guide ? deps_.guide() : nullptr; }

  EquipLayerDeps deps_;
  engine::WeakHandle<engine::Node> rootHandle_;
  std::unique_ptr<engine::TimelinePlayer> timelineOwned_;
  engine::Lifetime life_;
};
