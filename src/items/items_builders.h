#pragma once
// The items subsystem's builders, the only place that fills its seams: the frame's bag tab entry, the toolkit's
// item icon factory and equipment decorations, and, once the player document exists, the document's bag-cell
// views, so that every change of the bag patches the icon of the record it changed.
#include <functional>

#include "core/run.h"
#include "items/detail/item_detail.h"
#include "items/detail/prop_detail.h"
#include "items/equip/equip_layer.h"
#include "items/items_seams.h"
#include "items/picker/equip_filter_layer.h"
#include "items/taps/item_taps.h"

class BagLayer;
class GameGuide;
class UserAttr;
class MainFrame;
class UiContext;

// The item screens of one run (a part of it): the detail popups, the equipment tab, the pickers, the tap dispatch
// and the seams into the subsystems above.
struct ItemScreens {
  ItemsSeams seams;
  ItemDetail detail;
  PropDetail prop;
  EquipLayer tab;
  EquipFilterLayer wear;
  EquipFilterChange change;
  ItemTaps taps;
};
// Wires the screens to each other, to the frame and to the bag; fills the frame's tab-3 slots; the icons' taps
// go to the dispatch once fillItemFactories has run.
void wireItemScreens(ItemScreens& screens, MainFrame& frame, GameGuide* guide, std::function<BagLayer*()> bag);

// Appends the bag's builder to `screens` and the step that points the player document's bag views at it to
// `late`; after the login builders (the frame, the guide and the entering screen first).
void addItemsBuilders(RunBuilders& builders);

// Points the bag at the frame (its tab layer, scene, the entering screen's end, the guide's hands) and fills the
// frame's BagLayerEnter slot.
void attachBagToFrame(BagLayer& bag, MainFrame& frame, GameGuide* guide);
// The toolkit's item icon factory (`CreateBagItem`), the gem row and artifact effects of CreateEquipByInfo, and
// the icons' tap dispatch (when the screens are given).
void fillItemFactories(UiContext& context, ItemScreens* screens = nullptr);
// The player document's addNewItem / updateItem / removeItem views, on the bag.
void connectBagViews(UserInfo& userInfo, BagLayer& bag);

// The attributes' equipment-tab view (redraws and better-item marks), on the tab.
void connectEquipTabViews(UserAttr& attr, EquipLayer& tab);

// The run's bag tab, or null before the items builder ran.
BagLayer* currentBagLayer(Run& run);
