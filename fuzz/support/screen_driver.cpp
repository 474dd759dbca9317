#include "support/screen_driver.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/button.h"

namespace fuzzsupport {

namespace {

void visibleButtons(engine::Node& n, std::vector<engine::Button*>& out) {
  if (!n.isVisible()) return;
  if (auto* b = dynamic_cast<engine::Button*>(&n); b && b->isEnabled()) out.push_back(b);
  for (const auto& c : n.getChildren()) visibleButtons(*c, out);
}

}  // namespace

void initResourceTarget() {
  setenv("CLIENT_RESOURCES", sourcePath("resources").c_str(), 1);
  engine::setLogSilenced(true);
}

void ScreenDriver::settle(FuzzedDataProvider& in, double seconds) {
  constexpr double kFrame = 1.0 / 30;
  for (double t = 0; t < seconds; t += kFrame) {
    servers_.answerWaiting(transport_, in);
    engine::director().runFor(clock_, kFrame, kFrame);
  }
  servers_.answerWaiting(transport_, in);
}

void ScreenDriver::step(FuzzedDataProvider& in) {
  engine::Scene* scene = engine::director().getRunningScene();
  if (!scene) return;
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      engine::test_input::drag({in.ConsumeIntegralInRange(0, 640) * 1.0f, in.ConsumeIntegralInRange(0, 960) * 1.0f},
                               {in.ConsumeIntegralInRange(0, 640) * 1.0f, in.ConsumeIntegralInRange(0, 960) * 1.0f});
      break;
    case 1:
      engine::test_input::pressBack();
      break;
    case 2:
      settle(in, in.ConsumeIntegralInRange(1, 30));  // time passes: timers, count-downs, spinners
      return;
    default: {
      std::vector<engine::Button*> buttons;
      visibleButtons(*scene, buttons);
      if (buttons.empty()) break;
      engine::test_input::tapNode(*buttons[in.ConsumeIntegralInRange<std::size_t>(0, buttons.size() - 1)]);
    }
  }
  engine::director().collectGarbage();
  settle(in);
}

void ScreenDriver::play(FuzzedDataProvider& in, int maxSteps) {
  for (int i = 0; i < maxSteps && in.remaining_bytes(); ++i) step(in);
}

}  // namespace fuzzsupport
