/*
 * Turns an input's step bytes into actions on the running scene, and writes that scene out as text
 * so that two worlds can be compared. ScreenDriver::play() repeats step(), which picks one action
 * and hands over to settle(), where answering requests alternates with running frames. The tree is
 * walked twice over for different ends: step() looks only for buttons to tap, while sceneText()
 * records hidden nodes too.
 */
#include "support/screen_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "engine/layout/parsed_resources.h"
#include "engine/net/server_data.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"

namespace fuzzsupport {

namespace {

// The most frames one settle() runs.
constexpr double kSettleFrames = 6;

// A hidden node cuts off its whole subtree, while a disabled button is skipped but its children
// are still searched. Parents come before children, so the same tree gives the same order and an
// index drawn in step() means the same button. The pointers are borrowed from the scene.
void visibleButtons(engine::Node& n, std::vector<engine::Button*>& out) {
  if (!n.isVisible()) return;
  if (auto* b = dynamic_cast<engine::Button*>(&n); b && b->isEnabled()) out.push_back(b);
  for (const auto& c : n.getChildren()) visibleButtons(*c, out);
}

// Written as whole hundredths, so 1.5 and 1.504 both give 150 and tiny float differences do not
// make two texts differ.
void number(std::string& out, double v) {
  out += ' ';
  out += std::to_string(std::llround(v * 100));
}

void describe(const engine::Node& n, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth), ' ');
  out += typeid(n).name();
  out += " '" + n.getName() + "' #" + std::to_string(n.getTag());
  out += n.isVisible() ? " shown" : " hidden";
  if (!n.isRunning()) out += " stopped";
  out += " z" + std::to_string(n.getLocalZOrder()) + " a" + std::to_string(n.getOpacity());
  out += " actions " + std::to_string(n.getNumberOfRunningActions());
  number(out, n.getPositionX());
  number(out, n.getPositionY());
  number(out, n.getContentSize().width);
  number(out, n.getContentSize().height);
  number(out, n.getScaleX());
  number(out, n.getScaleY());
  if (const auto* l = dynamic_cast<const engine::Label*>(&n)) out += " \"" + l->getString() + '"';
  if (const auto* l = dynamic_cast<const engine::BitmapLabel*>(&n)) out += " \"" + l->getString() + '"';
  if (const auto* e = dynamic_cast<const engine::EditBox*>(&n)) out += " \"" + e->getText() + '"';
  if (const auto* b = dynamic_cast<const engine::Button*>(&n))
    out += " \"" + b->getTitle() + '"' + (b->isEnabled() ? "" : " disabled");
  if (const auto* s = dynamic_cast<const engine::ScrollView*>(&n)) {
    out += " offset";
    number(out, s->getContentOffset().x);
    number(out, s->getContentOffset().y);
  }
  out += '\n';
  for (const auto& c : n.getChildren()) describe(*c, depth + 1, out);
}

}  // namespace

// With no running scene the text is the line of counts alone.
std::string sceneText() {
  engine::Director& d = engine::director();
  std::string out = "timers " + std::to_string(d.scheduler().entryCount()) + " hooks " +
                    std::to_string(d.frameHookCount()) + " listeners " + std::to_string(d.events().listenerCount()) +
                    '\n';
  if (engine::Scene* scene = d.getRunningScene()) describe(*scene, 0, out);
  return out;
}

void initResourceTarget() {
  setenv("CLIENT_RESOURCES", sourcePath("resources").c_str(), 1);
  engine::setLogSilenced(true);
  engine::keepParsedResources(true);  // every input builds its screens from the same layouts and sheets
  engine::setDefaultDecodeThreads(1);  // a long reply read on threads gave racing coverage counts
}

void ScreenDriver::settle(FuzzInput& in, double seconds) {
  // The default 0.5 s gives six frames of about 0.083 s, 30 s gives six of 5 s, and 0.1 s gives
  // three of 1/30 s.
  const double frame = std::max(1.0 / 30, seconds / kSettleFrames);
  // The margin keeps a sum that rounding left just under the total from adding a sliver of a
  // frame.
  for (double t = 0; t + 1e-9 < seconds; t += frame) {
    servers_.answerWaiting(transport_, in);
    engine::director().runFor(clock_, std::min(frame, seconds - t), frame);
  }
  // Answers what the last frame sent; a request sent by one of these replies waits for the next
  // call.
  servers_.answerWaiting(transport_, in);
}

void ScreenDriver::step(FuzzInput& in) {
  engine::Scene* scene = engine::director().getRunningScene();
  if (!scene) return;
  FuzzedDataProvider& s = in.steps();
  // Values 3 to 7 all tap, so five of the eight choices are taps.
  switch (s.ConsumeIntegralInRange(0, 7)) {
    case 0:
      engine::test_input::drag({s.ConsumeIntegralInRange(0, 640) * 1.0f, s.ConsumeIntegralInRange(0, 960) * 1.0f},
                               {s.ConsumeIntegralInRange(0, 640) * 1.0f, s.ConsumeIntegralInRange(0, 960) * 1.0f});
      break;
    case 1:
      engine::test_input::pressBack();
      break;
    case 2:
      settle(in, s.ConsumeIntegralInRange(1, 30));  // time passes: timers, count-downs, spinners
      // Time has already passed here, so the closing settle() is skipped.
      return;
    default: {
      std::vector<engine::Button*> buttons;
      visibleButtons(*scene, buttons);
      if (buttons.empty()) break;
      engine::test_input::tapNode(*buttons[s.ConsumeIntegralInRange<std::size_t>(0, buttons.size() - 1)]);
    }
  }
  engine::director().collectGarbage();
  settle(in);
}

void ScreenDriver::play(FuzzInput& in, int maxSteps) {
  // A step without a running scene takes no bytes, so maxSteps ends the loop then.
  for (int i = 0; i < maxSteps && in.steps().remaining_bytes(); ++i) step(in);
}

}  // namespace fuzzsupport
