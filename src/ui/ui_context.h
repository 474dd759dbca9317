#pragma once
// What the UI toolkit reaches in the current run: the run's texts, edition tables, game data and build
// configuration, the window geometry, the root layers once they exist, the floating-note stack, the factories
// and hooks that higher subsystems fill, and the few flags the popups share with the guide.
//
// The run owns one UiContext and points the toolkit at it with setUiContext; the builders themselves keep no
// state. Without a context the builders still work with the defaults (texts show their keys, nine-slice boards,
// the design canvas at scale 1), notes show nothing, and popups go to a popup layer found or made on the running
// scene.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/data/edition_tables.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "ui/toolkit/common_note.h"

class MultiLanTables;
class GameConfig;
class GameData;
class Run;

// The scene-level layers of the main frame. The frame fills them when it is built; until then the popup kit
// makes the popup layer on demand and stores it here.
struct RootLayers {
  engine::WeakHandle<engine::Node> UI_LAYER;
  engine::WeakHandle<engine::Layer> POPUP_LAYER;
  engine::WeakHandle<engine::Layer> POPUP_CHAT_LAYER;
  engine::WeakHandle<engine::Layer> POPUP_LAYER_S;
  engine::WeakHandle<engine::Layer> NOTE_LAYER;
  engine::WeakHandle<engine::Layer> GUILD_LAYER;
};

// Widgets that belong to higher subsystems, made through the toolkit's factory functions. Each returns a new
// instance; an empty slot means the subsystem is not built yet.
struct UiFactories {
  std::function<std::unique_ptr<engine::Node>()> bagItem;          // BagItem, the item icon
  std::function<std::unique_ptr<engine::Node>()> masterFilterItem;  // a row of the artifact picker
  std::function<std::unique_ptr<engine::Node>()> loginRegionItem;   // a row of the server list
  // Where an item icon hands a tap it took (the items subsystem's tap dispatch); empty: taps do nothing.
  std::function<void(engine::Node& icon)> itemTap;
};

// The equipment decorations the items subsystem draws; CreateEquipByInfo calls them when they are set.
struct EquipIconHooks {
  // SetEquipStone (layer, pore count, gem list)
  std::function<void(engine::Node& layer, const nlohmann::json& poreCount, const nlohmann::json& gems)>
      setEquipStone;
  // SetEquipMasterEffect (node, record, reset)
  std::function<void(engine::Node& node, const nlohmann::json& record, bool reset)> setEquipMasterEffect;
};

class UiContext {
 public:
  const MultiLanTables* lan = nullptr;
  const EditionTables* edition = nullptr;
  const GameConfig* config = nullptr;
  const GameData* gameData = nullptr;
  // WinSize and COMMON_SCALE of the shared constants.
  engine::Size winSize{640, 960};
  double commonScale = 1;

  RootLayers roots;
  FloatingNoteStack notes;
  UiFactories factories;
  EquipIconHooks equipIcon;
  // onMainPay of the frame's handlers: opens the recharge store.
  std::function<void()> onMainPay;

  // The guide's flag for an open defeat hint; the confirmation popup's closing buttons clear it.
  bool showFailedPopup = false;
  // Set by the offline report while it is open; the guide holds its own popups back meanwhile.
  bool showOutlinePopup = false;

  // Ends with the context: work the toolkit left behind (a note still fading) checks it before it acts.
  engine::LifetimeToken token() const { return lifetime_.token(); }

 private:
  engine::Lifetime lifetime_;
};

void setUiContext(UiContext* context);
UiContext* currentUiContext();

// The run builder of the toolkit (first among the screen builders): makes the run's UiContext, points it at the
// run's texts, configuration, edition tables and game data, and makes it current until the run ends.
// Node coordinates are design-canvas units and the director fits the canvas into the window, so the window
// seen from the nodes is always the 640x960 canvas at scale 1; the context takes those, not window pixels.
void buildUiContext(Run& run);

// ---- Reads of the current context, with the defaults above when there is none ----

// MultiLan / KHMultiLan; without tables a text shows its key.
std::string uiText(const std::string& key);
std::string uiTitleText(const std::string& key);
bool uiIs9Sprite();
TitleConfigs uiTitleConfigs();
engine::Size uiWinSize();
float uiCommonScale();
// The build language of the configuration ("TW", "EN", ...); empty without one.
std::string uiBuildLanguage();
