#pragma once
// The tap dispatch of the item icons: what a tap on a `BagItem` opens, by its display type and bound record (the
// equipment or prop detail popup, the wear picker for an empty slot, a workshop step, the hero-token popup, the
// gem-workshop event's choice), and the better-item mark it clears on the equipment and companion slots. The
// icons hand their taps here through the UI context's item-tap dispatch; the tap itself checks nothing, the opened screens do.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/run_view.h"
#include "engine/scene/node.h"

class BagItem;
class EquipFilterLayer;
class EquipLayer;
class GameGuide;
class ItemDetail;
class PropDetail;
struct ItemsSeams;

// The static prop type of the hero tokens, which open their own popup.
inline constexpr int kHeroTokenPtype = 21;

struct ItemTapDeps : RunView {
  std::function<ItemDetail*()> itemDetail;
  std::function<PropDetail*()> propDetail;
  std::function<EquipFilterLayer*()> wearPicker;
  std::function<EquipLayer*()> equipLayer;
  std::function<GameGuide*()> guide;
  std::function<ItemsSeams*()> seams;
};

class ItemTaps {
 public:
  void configure(ItemTapDeps deps) { deps_ = std::move(deps); }
  ItemTapDeps& deps() { return deps_; }
  // The action of the icon's display type, read now.
  void tap(BagItem& icon);

 private:
  // The index 1..3 of the companion the companion page shows (`showedHeroTag`), or none.
  std::optional<int> showedHeroTag() const;
  void dropPlayerPlace(double place, bool notes);
  void dropCompanionPlace(double place);
  ItemsSeams* seams() const { return deps_.seams ? deps_.seams() : nullptr; }

  ItemTapDeps deps_;
};
