#include "core/start/start_up.h"

#include <array>
#include <exception>
#include <stdexcept>

#include "core/start/error_report.h"
#include "engine/layout/resources.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/scene/startup_trace.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "native/native_part.h"

namespace {

constexpr const char* kGameDataFile = "jsonconf";
constexpr const char* kNoLanguageSheetEdition = "ORR";
constexpr float kAfterSceneDelay = 0.01f;
constexpr float kEntranceDelay = 0.1f;
const engine::Size kScriptErrorArea{490, 510};
constexpr float kScriptErrorAreaCentreY = 0.546f;

// The sheets every screen may draw from: the shared frame effects and the update screen's. The pictures of the
// screens come with the sheets that each screen loads itself.
constexpr std::array<const char*, 2> kLoadingSheets = {"Effect", "AssetsUpdata"};

// The loading scene's own pictures and text, named so that they can go once the login screen covers them.
constexpr std::array<const char*, 3> kLoadingNodes = {"loading_back", "loading_logo", "loading_label"};

// A scene of the design size, anchored at its centre and placed at the centre of the window.
std::unique_ptr<engine::Scene> makeCentredScene() {
  auto scene = std::make_unique<engine::Scene>();
  scene->setAnchorPoint({0.5f, 0.5f});
  scene->setPosition({engine::kDesignWidth / 2, engine::kDesignHeight / 2});
  return scene;
}

// A sheet the build lacks leaves its frames to the placeholders (the cache logs it); the start goes on.
void loadSheet(const std::string& name) { engine::SpriteFrameCache::instance().loadSheet(name); }

std::string withoutLineBreaks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r') out.push_back(c);
  return out;
}

}  // namespace

StartUp::StartUp()
    : updateScreen(AssetsUpdateDeps{[this](const std::string& key) { return lan.MultiLan(key); }, &seams,
                                    [] { gameEntrance(); }}) {}

StartUp& startUp() {
  static StartUp s;
  return s;
}

void connectNativeCallbacks() {
  native::ClientCallbacks& c = native::client();
  AssetsUpdate& screen = startUp().updateScreen;
  c.AssetsUpdateSetPercent = [&screen](double percent) { screen.AssetsUpdateSetPercent(percent); };
  c.AssetsUpdateSetPercentString = [&screen](const std::string& text) { screen.AssetsUpdateSetPercentString(text); };
  c.AssetsUpdateSetPackageNumber = [&screen](int64_t count) { screen.AssetsUpdateSetPackageNumber(count); };
  c.AssetsUpdateSetCurVersion = [&screen](int major, int minor, int patch) {
    screen.AssetsUpdateSetCurVersion(major, minor, patch);
  };
  c.AssetsUpdateEvent = [&screen](int eventId) { screen.AssetsUpdateEvent(eventId); };
  c.AssetsUpdateUpdate = [&screen] { screen.AssetsUpdateUpdate(); };
  c.AssetsUpdateExit = [&screen] { screen.AssetsUpdateExit(); };
  c.ModulesClear = [] { ModulesClear(); };
  startUp().storePurchases.connectNative();
  c.raiseEvent = [](const std::string& name, const nlohmann::json& data) {
    engine::director().events().dispatchCustom(name, data);
  };
}

void installScriptErrorHandler() {
  engine::setScriptErrorHandler(
      [](const std::string& message, const std::string& trace) { ScriptErrorHandler(message, trace); });
}

void runEntryStep() {
  StartUp& s = startUp();
  s.config.LoadConfig();
  s.lan.loadString(s.config);
  gameEntrance();
}

void gameEntrance() {
  endRun();
  StartUp& s = startUp();
  s.config.LoadConfig();
  native::assetsUpdate().onEnter(s.config.GetLoginAddress(), s.config.GetAppVersion());
  s.updateScreen.AssetsUpdateEnter();
}

void gameEntranceDelay() {
  engine::Director& director = engine::director();
  if (engine::Scene* scene = director.getRunningScene()) {
    // On the running scene: a restart that comes first discards the scene and with it this call.
    scene->scheduleOnce([] { gameEntrance(); }, kEntranceDelay);
    return;
  }
  director.scheduler().scheduleOnce([] { gameEntrance(); }, startUp().life.token(), kEntranceDelay);
}

void ModulesClear() {
  StartUp& s = startUp();
  Run& r = beginRun(RunServices{s.transport, s.signing, &s.seams, s.config.givenLoginAddress()}, s.builders);
  // The texts are one component of the game, rebuilt here: every later update screen speaks the language the
  // player chose, as the rest of the game does.
  s.lan = r.lan();
  gameMain();
}

void gameMain() {
  Run& r = run();
  auto owned = makeCentredScene();
  startUp().updateScreen.listenForKeys(*owned);
  engine::Scene* scene = engine::director().replaceScene(std::move(owned));
  r.scene = engine::WeakHandle<engine::Scene>(scene);

  scene->scheduleOnce([] { afterSceneCreate(); }, kAfterSceneDelay);

  for (const char* sheet : kLoadingSheets) loadSheet(sheet);
  // The language's own pictures, where the build ships a sheet of them (this one ships none).
  const std::string languageSheet = "Language_" + r.lan().getLanguage();
  if (r.config().GetProjectType() != kNoLanguageSheetEdition &&
      !engine::fullResourcePath("sheets/" + languageSheet + ".json").empty())
    loadSheet(languageSheet);

  engine::Node* back = scene->addChild(std::make_unique<engine::Sprite>("MainBack.png"));
  back->setPosition({320, 480});
  back->setName(kLoadingNodes[0]);
  engine::Node* logo = scene->addChild(std::make_unique<engine::Sprite>("pic_logo.png"));
  logo->setPosition({320, 716});
  logo->setName(kLoadingNodes[1]);
  auto* loading = scene->addChild(std::make_unique<engine::Label>(r.lan().MultiLan("desc_loading"),
                                                                  static_cast<float>(FontSize3), DefaultFontName));
  loading->setAnchorPoint({0.5f, 0.5f});
  loading->setPosition({320, 480});
  loading->setName(kLoadingNodes[2]);
  if (r.seams().addSideRect) r.seams().addSideRect();
  engine::addSearchPath("layouts");

  engine::screenShown("loading");
}

void afterSceneCreate() {
  Run& r = run();
  r.config().LoadConfig();
  r.bTestVersion = r.config().GetIsTest();
  engine::startupStep("config");
  // Every sheet of the start-up has been asked for: any that this build lacks is named once, in one line.
  engine::SpriteFrameCache::instance().reportMissingSheets();
  engine::startupStep("game sheets");
  loadGameData();
}

void loadGameData() {
  Run& r = run();
  auto text = engine::readResourceText(kGameDataFile);
  if (!text) throw std::runtime_error(std::string("the game-data document ") + kGameDataFile + " cannot be read");
  r.gameData().setGameDataTable(GameData::decodeDocument(*text));
  engine::startupStep("game data");
  if (!startUp().openLogin) {
    engine::logLine("start-up: no login screen is registered");
    return;
  }
  startUp().openLogin(r);
  // The login screen now covers the loading scene, and every screen after it goes onto the same scene: its
  // pictures would be drawn under all of them (and hold their textures) for the rest of the run.
  if (engine::Scene* scene = r.scene.get())
    for (const char* name : kLoadingNodes) scene->removeChildByName(name);
}

std::string ScriptErrorHandler(const std::string& message, const std::string& trace) {
  engine::logLine("script error: " + message);
  if (!trace.empty()) engine::logLine(trace);
  if (!hasRun()) return message;
  // What the handler does must not fail into itself again: a failure here is only logged.
  try {
    Run& r = run();
    if (r.bTestVersion) {
      if (RequestUi* ui = r.seams().requestUi) {
        ui->showRawReplyPopup(
            "prompt", {withoutLineBreaks(kScriptErrorPrefix + message + "\n" + trace), FontSize4, kScriptErrorArea,
                        kScriptErrorAreaCentreY});
      }
    } else {
      scheduleErrorReport(r.requestPath(), native::helper().getFinalVersion(), message);
    }
  } catch (const std::exception& e) {
    engine::logLine(std::string("script error handler failed: ") + e.what());
  } catch (...) {
    engine::logLine("script error handler failed");
  }
  return message;
}

void shutDownGame() {
  endRun();
  releaseEndedRuns();
}
