// The client program: the desktop native part, the frame loop, and the game's start-up wired into both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/battle_builders.h"
#include "companions/companions_builders.h"
#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "core/player/document_check.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "core/start/start_up.h"
#include "engine/layout/demo_screen.h"
#include "engine/net/http_client.h"
#include "engine/scene/app_loop.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/lifetime.h"
#include "events/events_builders.h"
#include "guild/guild_builders.h"
#include "items/items_builders.h"
#include "login/login_builders.h"
#include "login/road/login_layer.h"
#include "native/native_part.h"
#include "shops/shops_builders.h"
#include "ui/toolkit/request_ui.h"
#include "ui/ui_builders.h"
#include "ui/ui_context.h"
#include "workshop/workshop_builders.h"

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

// The login server's address as the command line gives it: an http or https address, to which the interface names
// are appended, so it ends with a slash (one is added); empty and a message when it is none.
std::string loginAddressArgument(const std::string& text, std::string* error) {
  const bool web = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
  if (!web || text.find_first_of(" \t\r\n") != std::string::npos || text.size() <= text.find("//") + 2) {
    *error = "--login-address needs an http:// or https:// address, not '" + text + "'";
    return {};
  }
  return text.back() == '/' ? text : text + "/";
}

// After a play, once the replies on their way have landed: whether the request path is free again. A lock still
// held, or requests still waiting behind it, would leave every button that asks the server dead: a stuck screen.
void printRequestsAfterPlay() {
  if (!hasRun()) return;
  HttpRequestPath& path = run().requestPath();
  if (!path.NetWorkLock && path.waitingCount() == 0) {
    std::printf("requests: idle\n");
  } else {
    std::printf("requests: held (%s, %zu waiting)\n", path.NetWorkLock ? "locked" : "unlocked", path.waitingCount());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --demo and --login-address are the program's own flags; the rest is the app loop's command line.
  bool demo = false;
  std::string loginAddress;
  std::string error;
  std::vector<const char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = i > 0 ? argv[i] : "";
    if (arg == "--demo") {
      demo = true;
    } else if (arg == "--login-address") {
      if (i + 1 >= argc) {
        error = "--login-address needs an address";
        break;
      }
      loginAddress = loginAddressArgument(argv[++i], &error);
      if (loginAddress.empty()) break;
    } else {
      args.push_back(argv[i]);
    }
  }
  std::optional<engine::AppOptions> options;
  if (error.empty()) options = engine::parseAppOptions(static_cast<int>(args.size()), args.data(), &error);
  if (!options) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "%s  --demo             show the engine's demo screen instead of the game\n"
                 "  --login-address URL  the login server to dial (default: LoginAddress of GameConfig.json)\n",
                 engine::appUsage().c_str());
    return error.empty() ? 0 : 2;
  }
  engine::AppLoop app(*options);
  if (!app.init()) return 1;
  app.setMemoryDetail([] {
    if (!hasRun()) return std::string("no run");
    char text[48];
    std::snprintf(text, sizeof text, "game data %.1f MB",
                  static_cast<double>(run().gameData().approximateBytes()) / (1 << 20));
    return std::string(text);
  });
  app.setDocumentCheck([](std::function<void(const std::string&)> done) { checkDocumentWithServer(std::move(done)); });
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
  // The address stands over the configuration's for the entry step and for every run.
  startUpState.config.setLoginAddress(loginAddress);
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
    printRequestsAfterPlay();
  }
  shutDownGame();
  setUiContext(nullptr);
  startUpState.seams = UiSeams{};
  native::client() = native::ClientCallbacks{};
  engine::setScriptErrorHandler({});
  return rc;
}
