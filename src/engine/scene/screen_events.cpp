/*
 * Forwards screen, popup and start-up step names to one replaceable handler each, all kept in a
 * single function-local state. Delivery happens inside the announcing call, and a name announced
 * while no handler is set is not queued.
 */
#include "engine/scene/screen_events.h"
#include "engine/scene/startup_trace.h"

#include "engine/scene/error_boundary.h"

namespace engine {

namespace {
struct State {
  std::function<void(const std::string&)> handler;
  std::function<void(const std::string&)> popupHandler;
  std::function<void(const std::string&)> stepHandler;
  std::string last;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void screenShown(const std::string& name) {
  // Stored before the handler runs, so a handler that calls lastScreenShown() gets this name.
  state().last = name;
  // A copy is called, so a handler may replace or remove itself while it runs.
  if (auto h = state().handler) guard("screen shown", [&] { h(name); });
}

void setScreenShownHandler(std::function<void(const std::string&)> handler) { state().handler = std::move(handler); }

void popupShown(const std::string& name) {
  if (auto h = state().popupHandler) guard("popup shown", [&] { h(name); });
}

void setPopupShownHandler(std::function<void(const std::string&)> handler) {
  state().popupHandler = std::move(handler);
}

void startupStep(const std::string& name) {
  if (auto h = state().stepHandler) guard("start-up step", [&] { h(name); });
}

void setStartupStepHandler(std::function<void(const std::string&)> handler) {
  state().stepHandler = std::move(handler);
}

const std::string& lastScreenShown() { return state().last; }

}  // namespace engine
