#pragma once
// The items subsystem's builders, the only place that fills its seams: the frame's bag tab entry, the toolkit's
// item icon factory and equipment decorations, and, once the player document exists, the document's bag-cell
// views, so that every change of the bag patches the icon of the record it changed.
#include "core/run.h"

class BagLayer;
class EquipLayer;
class GameGuide;
class UserAttr;
class MainFrame;
class UiContext;

// Appends the bag's builder to `screens` and the step that points the player document's bag views at it to
// `late`; after the login builders (the frame, the guide and the entering screen first).
void addItemsBuilders(RunBuilders& builders);

// Points the bag at the frame (its tab layer, scene, the entering screen's end, the guide's hands) and fills the
// frame's BagLayerEnter slot.
void attachBagToFrame(BagLayer& bag, MainFrame& frame, GameGuide* guide);
// The toolkit's item icon factory (`CreateBagItem`) and the gem row and artifact effects of CreateEquipByInfo.
void fillItemFactories(UiContext& context);
// The player document's addNewItem / updateItem / removeItem views, on the bag.
void connectBagViews(UserInfo& userInfo, BagLayer& bag);

// The item screens as parts of the run (the detail popups, the equipment tab, the pickers, the tap dispatch and
// the seams into the subsystems above), wired to each other and to the frame; fills the frame's tab-3 slots and
// points the icons' taps at the dispatch.
void buildItemScreensOn(Run& run, MainFrame& frame, GameGuide* guide);
// The attributes' equipment-tab view (redraws and better-item marks), on the tab.
void connectEquipTabViews(UserAttr& attr, EquipLayer& tab);

// The run's bag tab, or null before the items builder ran.
BagLayer* currentBagLayer(Run& run);
