#include "engine/scene/screen_events.h"

#include "engine/scene/error_boundary.h"

namespace engine {

namespace {
struct State {
  std::function<void(const std::string&)> handler;
  std::string last;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void screenShown(const std::string& name) {
  state().last = name;
  if (auto h = state().handler) guard("screen shown", [&] { h(name); });
}

void setScreenShownHandler(std::function<void(const std::string&)> handler) { state().handler = std::move(handler); }

const std::string& lastScreenShown() { return state().last; }

}  // namespace engine
