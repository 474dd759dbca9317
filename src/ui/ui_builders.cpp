#include "ui/ui_builders.h"

#include "core/start/start_up.h"
#include "ui/frame/main_frame.h"
#include "ui/ui_context.h"

namespace {
constexpr const char* kUi = "ui";
}  // namespace

void addUiBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildUiContext);
  builders.screens.push_back(buildMainFrame);
}

void buildMainFrame(Run& run) {
  MainFrame& frame = run.part<MainFrame>();
  frame.configure(frameDepsOfRun(run));
  // The restart of the native "delay enter" event belongs to the start-up.
  frame.seams.gameEntranceDelay.fill(kUi, [](const nlohmann::json&) { gameEntranceDelay(); });
}
