#pragma once
// The two pickers of bag equipment for one place of one wearer (the player, 1, or a companion, 11 to 13):
// `EquipFilterLayer`, the wear picker, fills an empty slot ("equip/load"); `EquipFilterChange`, the change
// picker, replaces a worn item ("equip/swap"). Both list the bag items of that place that the wearer's sect may
// wear, best score first; both close as soon as a request is sent, so the reply works on the player document and
// the screens behind, never on the picker. Each is built at its first opening, then shown and hidden.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"

class GameGuide;

struct PickerDeps : RunView {
  std::function<GameGuide*()> guide;
  // The icon of the equipment tab's slot 1, where the guide's hand goes back (null while the tab is not built).
  std::function<engine::Node*()> firstSlot;
};

// What a wear request named: the item that goes on, the holder, and for a change the item that comes off.
struct WearRequest {
  double id = 0;
  int wearer = 0;
  std::optional<double> off;
};
// The "equip/load" and "equip/swap" reply handlers, on the player document. A success that leaves out an id or the
// holder confirms the ones the request named; a change moves both items or, when the document lacks either, none.
void equipLoaded(const PickerDeps& deps, const nlohmann::json& reply, const WearRequest& asked);
void equipSwapped(const PickerDeps& deps, const nlohmann::json& reply, const WearRequest& asked);

class EquipFilterLayer : public engine::LayoutOwner {
 public:
  EquipFilterLayer();
  EquipFilterLayer(const EquipFilterLayer&) = delete;
  EquipFilterLayer& operator=(const EquipFilterLayer&) = delete;
  void configure(PickerDeps deps) { deps_ = std::move(deps); }

  void EquipFilterLayerEnter(double wearer, double place, double sect);
  void EquipFilterLayerExit();
  void onEquipFilterLayerClose(engine::Node& sender);
  bool shown() const;
  // The wear button of a candidate row (the id of its item, as the record holds it).
  void wear(const nlohmann::json& id);

  bool isCreated = false;
  double actorType = 0, equipType = 0, roleType = 0;
  engine::ScrollView* filterScroll = nullptr;
  std::vector<engine::Button*> wearButtons;

  engine::Label* mTitleFilterLabel = nullptr;
  engine::Node* mEquipFilterChoose = nullptr;
  engine::Label* mEquipFilterNoEquip = nullptr;
  engine::Button* mButtonClose = nullptr;

 private:
  void fill();
  PickerDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
  // The lowest wear button whose item the player can wear (the guide's), or null.
  engine::Button* guidedButton_ = nullptr;
};

class EquipFilterChange {
 public:
  EquipFilterChange() = default;
  EquipFilterChange(const EquipFilterChange&) = delete;
  EquipFilterChange& operator=(const EquipFilterChange&) = delete;
  void configure(PickerDeps deps) { deps_ = std::move(deps); }

  void EquipFilterChangeEnter(const nlohmann::json& worn);
  void EquipFilterChangeExit();
  bool shown() const;
  void wear(const nlohmann::json& id);

  bool isCreated = false;
  nlohmann::json itemInfo;
  double role = 0;
  engine::Node* equipedLayer = nullptr;
  engine::Node* filterLayer = nullptr;
  engine::ScrollView* filterScroll = nullptr;
  engine::Label* label = nullptr;
  std::vector<engine::Button*> wearButtons;

 private:
  PickerDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
};
