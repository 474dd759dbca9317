#pragma once
// The client's life cycle. The entry step (first start) reads the build configuration and the localisation and
// calls gameEntrance, which ends the current run, starts the native resource update and shows the update screen.
// When the update has finished the native layer calls ModulesClear: a new run is built (run.h) and the loading
// step shows the loading scene, loads the sprite sheets and the game-data document and opens the login screen.
// Every later return to the start goes through gameEntrance again.
//
// The entry step's own state (its configuration reader and texts, the update screen, the UI seams, the builders
// the app registers) lives in StartUp, outside every run, for the whole process.
#include <functional>
#include <string>

#include "core/start/assets_update.h"
#include "core/start/store_purchases.h"
#include "core/data/game_config.h"
#include "core/data/multi_lan.h"
#include "core/run.h"
#include "core/ui_seams.h"
#include "engine/scene/lifetime.h"

// The text that opens the test build's script-error popup.
inline constexpr const char* kScriptErrorPrefix = "SCRIPT ERROR: ";

class StartUp {
 public:
  StartUp();
  StartUp(const StartUp&) = delete;
  StartUp& operator=(const StartUp&) = delete;

  GameConfig config;   // read by the entry step and again by every gameEntrance
  MultiLanTables lan;  // the update screen's texts: loaded by the entry step, then those of every reset
  UiSeams seams;       // filled by the app with the UI toolkit
  AssetsUpdate updateScreen;
  // The store's calls back, held while no run serves them.
  StorePurchaseInbox storePurchases;

  // Registered by the app at start.
  RunBuilders builders;
  // `LoginLayer:LoginLayerEnter`: opens the login screen of the run on its scene.
  std::function<void(Run&)> openLogin;
  // Where the runs send their requests and how they sign them (defaults: the engine's client, the native helper).
  engine::HttpTransport* transport = nullptr;
  RequestSigning signing;

  // Owner of the entry step's own delayed calls.
  engine::Lifetime life;
};

StartUp& startUp();

// Fills the native part's calls back (AssetsUpdate*, ModulesClear, the store's two through storePurchases) and forwards its events to the director's
// custom events, where the runs' listeners hear them.
void connectNativeCallbacks();
// Makes ScriptErrorHandler the engine's script-error handler.
void installScriptErrorHandler();

// Entry step: configuration, localisation, then gameEntrance.
void runEntryStep();
// Ends the current run (every timer, listener, reply and the scene of it), reads the configuration again, starts
// the native update with the login address and the app version, and shows the update screen.
void gameEntrance();
// gameEntrance 0.1 s later, as a delayed call on the running scene (the native restart events' handler).
void gameEntranceDelay();
// The reset after the update: a new run, built in order, then the loading step.
void ModulesClear();

// The loading step, in this order (`main`, `afterSceneCreate`, `loadGameData`).
void gameMain();
void afterSceneCreate();
void loadGameData();

// Logs the error; shows it in a popup in a test build once the loading step has read the test flag; otherwise,
// once a game server is chosen, posts the "user/err" report 0.1 s later. Returns the message.
std::string ScriptErrorHandler(const std::string& message, const std::string& trace);

// Ends and releases every run (leaving the app, tests).
void shutDownGame();
