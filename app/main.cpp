// The client program: the desktop native part, the frame loop, and the game's start-up wired into both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "core/start/start_up.h"
#include "engine/scene/app_loop.h"
#include "engine/layout/demo_screen.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/net/http_client.h"
#include "engine/scene/lifetime.h"
#include "battle/battle_builders.h"
#include "companions/companions_builders.h"
#include "items/items_builders.h"
#include "guild/guild_builders.h"
#include "shops/shops_builders.h"
#include "workshop/workshop_builders.h"
#include "events/events_builders.h"
#include "login/login_builders.h"
#include "ui/ui_builders.h"
#include "login/road/login_layer.h"
#include "native/native_part.h"
#include "ui/toolkit/request_ui.h"
#include "ui/ui_context.h"

namespace {

// A play that quits while a request is out would print the document one reply behind the servers, which have
// already applied it: the replies on their way land first (a few seconds at most, a follow-up request included).
void settleRequestsInFlight() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (engine::httpClient().pending() > 0 && std::chrono::steady_clock::now() < until) {
    engine::httpClient().poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// After a play: the player's level, experience, silver, premium currency and bag as this client holds them, on one line, so that
// whoever ran the play can hold them against the server's.
void printPlayerAfterPlay() {
  if (!hasRun()) return;
  const UserInfo& info = run().userInfo();
  const nlohmann::json* self = info.userSelfInfo();
  const nlohmann::json* data = info.data();
  if (!self || !data) return;
  nlohmann::json props = nlohmann::json::array();
  nlohmann::json equipment = nlohmann::json::array();
  for (const auto& stack : jsonx::arrayOrEmpty(*data, "bag_prop"))
    props.push_back({jsonx::numberOr(stack, "id", 0), jsonx::numberOr(stack, "prop_id", 0),
                     jsonx::numberOr(stack, "amount", 0)});
  for (const auto& item : jsonx::arrayOrEmpty(*data, "bag_equip")) equipment.push_back(jsonx::numberOr(item, "id", 0));
  std::sort(props.begin(), props.end());
  std::sort(equipment.begin(), equipment.end());
  const nlohmann::json summary = {{"level", jsonx::numberOr(*self, "level", 0)},
                                  {"exp", jsonx::numberOr(*self, "exp", 0)},
                                  {"gold", jsonx::numberOr(*self, "gold", 0)},
                                  {"cash", jsonx::numberOr(*self, "cash", 0)},
                                  {"props", props},
                                  {"equipment", equipment}};
  std::printf("player: %s\n", summary.dump().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // --demo is the program's own flag; the rest is the app loop's command line.
  bool demo = false;
  std::vector<const char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--demo") {
      demo = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  std::string error;
  auto options = engine::parseAppOptions(static_cast<int>(args.size()), args.data(), &error);
  if (!options) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr, "%s  --demo             show the engine's demo screen instead of the game\n",
                 engine::appUsage().c_str());
    return error.empty() ? 0 : 2;
  }
  engine::AppLoop app(*options);
  if (!app.init()) return 1;
  if (demo) return app.run([] { engine::director().runScene(engine::createDemoScene()); });

  // The desktop native part serves unless another is installed; its answers and the HTTP completions reach
  // the script thread once a frame.
  engine::Lifetime appLife;
  engine::httpClient().setTimeout(kRequestTimeoutSeconds);
  engine::director().addFrameHook([] { engine::httpClient().poll(); }, appLife.token());
  engine::director().addFrameHook([] { native::pump(); }, appLife.token());

  // The UI toolkit plugs into core once, for the whole process: the update screen needs it before any run.
  PopupRequestUi requestUi;
  StartUp& startUpState = startUp();
  fillUiSeams(startUpState.seams, requestUi);
  // A play's tap at a bare point waits while a request's touch blocker would take it.
  app.setTouchHold([&requestUi] { return requestUi.holdsTouches(); });
  // Between runs (the update screen) the toolkit reads the entry step's texts; each run puts this context back
  // when it ends, after its own has gone.
  UiContext entryContext;
  entryContext.lan = &startUpState.lan;
  entryContext.config = &startUpState.config;
  setUiContext(&entryContext);
  startUpState.builders.screens.clear();
  addUiBuilders(startUpState.builders);
  startUpState.builders.screens.push_back(
      [&entryContext](Run& run) { run.atEnd([&entryContext] { setUiContext(&entryContext); }); });
  addLoginBuilders(startUpState.builders);
  addItemsBuilders(startUpState.builders);
  addBattleBuilders(startUpState.builders);
  addCompanionsBuilders(startUpState.builders);
  addWorkshopBuilders(startUpState.builders);
  addGuildBuilders(startUpState.builders);
  addShopsBuilders(startUpState.builders);
  addEventsBuilders(startUpState.builders);
  startUpState.openLogin = openLoginScreen;

  connectNativeCallbacks();
  installScriptErrorHandler();
  int rc = app.run([&app] {
    runEntryStep();
    app.setWindowTitle(startUp().config.GetGameName());
  });
  if (!options->play.empty()) {
    settleRequestsInFlight();
    printPlayerAfterPlay();
  }
  shutDownGame();
  setUiContext(nullptr);
  startUpState.seams = UiSeams{};
  native::client() = native::ClientCallbacks{};
  engine::setScriptErrorHandler({});
  return rc;
}
