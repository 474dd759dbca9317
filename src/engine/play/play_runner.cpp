#include "engine/play/play_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/render/sprite_frames.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/node.h"
#include "engine/scene/screen_events.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"

namespace engine::play {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

// Every node of the running scene that is visible up to the root, in draw order (what is drawn last is on top).
void collectNamed(Node& n, const std::string& name, std::vector<Node*>& out) {
  if (!n.isVisible() || !n.isRunning()) return;
  const auto& ch = n.getChildren();
  size_t i = 0;
  for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) collectNamed(*ch[i], name, out);
  if (n.getName() == name) out.push_back(&n);
  for (; i < ch.size(); ++i) collectNamed(*ch[i], name, out);
}

// The resident set of this process (the second field of /proc/self/statm, in pages).
std::optional<long long> residentKilobytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return std::nullopt;
  long long size = 0, resident = 0;
  const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
  std::fclose(f);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (!read || page <= 0) return std::nullopt;
  return resident * (page / 1024);
}

// The text a node shows: a label's, a button's title in its present state, an edit box's; none for other nodes.
std::optional<std::string> textShownBy(Node& n) {
  if (auto* label = dynamic_cast<Label*>(&n)) return label->getString();
  if (auto* button = dynamic_cast<Button*>(&n))
    return button->getTitle(button->isEnabled() ? Button::State::Normal : Button::State::Disabled);
  if (auto* box = dynamic_cast<EditBox*>(&n)) return box->getText();
  return std::nullopt;
}

}  // namespace

// Why no touch reaches a node of that name, for a failed step: none is shown, or what takes a touch at the middle
// of the topmost one (its first named node up the tree), so a play that fails under load says what stood over it.
std::string whyNotReached(const std::string& name) {
  Scene* scene = director().getRunningScene();
  std::vector<Node*> named;
  if (scene) collectNamed(*scene, name, named);
  if (named.empty()) return " (none is shown)";
  const Node* taker = director().events().takerBefore(*named.back(), test_input::centerOf(*named.back()));
  if (!taker) return " (a touch at its middle reaches none of its listeners)";
  for (const Node* n = taker; n; n = n->getParent())
    if (!n->getName().empty()) return " (a touch at its middle goes to " + quoted(n->getName()) + ")";
  return " (a touch at its middle goes to an unnamed node)";
}

Node* findTouchableNode(const std::string& name) {
  Scene* scene = director().getRunningScene();
  if (!scene) return nullptr;
  std::vector<Node*> named;
  collectNamed(*scene, name, named);
  for (auto it = named.rbegin(); it != named.rend(); ++it) {
    if (director().events().reaches(**it, test_input::centerOf(**it))) return *it;
  }
  return nullptr;
}

PlayRunner::PlayRunner(Play play, Screenshot screenshot, DocumentCheck documentCheck)
    : play_(std::move(play)), screenshot_(std::move(screenshot)), documentCheck_(std::move(documentCheck)) {}

int PlayRunner::currentLine() const {
  if (play_.steps.empty()) return 0;
  return play_.steps[std::min(next_, play_.steps.size() - 1)].line;
}

PlayRunner::Outcome PlayRunner::fail(const std::string& why) {
  error_ = playMessage(play_.file, currentLine(), why);
  state_ = State::Failed;
  return Outcome::Failed;
}

void PlayRunner::runEnded() {
  if (state_ == State::Running) fail("the run ended before the play finished");
}

void PlayRunner::pressed() {
  // What came up before the press is not an answer to it.
  screens_.clear();
  popups_.clear();
}

PlayRunner::Outcome PlayRunner::waitFor(std::deque<std::string>& lines, const Step& s, const char* what) {
  auto it = std::find(lines.begin(), lines.end(), s.text);
  if (it != lines.end()) {
    lines.erase(lines.begin(), it + 1);
    return Outcome::Done;
  }
  if (realTimeClock().monotonic() - realStart_ < s.seconds) return Outcome::Waiting;
  std::string why = std::string("no ") + what + " " + quoted(s.text) + " came within " + secondsText(s.seconds) + " s";
  if (s.kind == StepKind::WaitScreen && !lastScreenShown().empty()) why += " (the last was " + quoted(lastScreenShown()) + ")";
  return fail(why);
}

PlayRunner::Outcome PlayRunner::carryOut(const Step& s) {
  switch (s.kind) {
    case StepKind::WaitScreen:
      return waitFor(screens_, s, "screen");
    case StepKind::WaitPopup:
      return waitFor(popups_, s, "popup");
    case StepKind::WaitNode:
      if (findTouchableNode(s.text)) return Outcome::Done;
      if (realTimeClock().monotonic() - realStart_ < s.seconds) return Outcome::Waiting;
      return fail("no node " + quoted(s.text) + " that a touch reaches came within " + secondsText(s.seconds) + " s" +
                  whyNotReached(s.text));
    case StepKind::TapNode:
    case StepKind::TapPoint: {
      Vec2 at = s.point;
      if (s.kind == StepKind::TapNode) {
        Node* node = findTouchableNode(s.text);
        if (!node) return fail("no visible node " + quoted(s.text) + " that a touch reaches" + whyNotReached(s.text));
        at = test_input::centerOf(*node);
      }
      pressed();
      director().queueTouch(TouchPhase::Began, 0, at);
      director().queueTouch(TouchPhase::Ended, 0, at);
      return Outcome::DoneThisFrame;
    }
    case StepKind::Drag: {
      // A finger's way in even steps, so a scroll view follows it as it follows a mouse.
      constexpr int kDragSteps = 10;
      pressed();
      director().queueTouch(TouchPhase::Began, 0, s.point);
      for (int i = 1; i <= kDragSteps; ++i) {
        const float t = static_cast<float>(i) / kDragSteps;
        director().queueTouch(TouchPhase::Moved, 0, s.point + (s.to - s.point) * t);
      }
      // The finger rests before it lifts, so a scroll view stops where it was let go instead of flinging on.
      director().queueTouch(TouchPhase::Moved, 0, s.to);
      director().queueTouch(TouchPhase::Ended, 0, s.to);
      return Outcome::DoneThisFrame;
    }
    case StepKind::Type: {
      EditBox* box = EditBox::focused();
      if (!box) return fail("no edit box has the focus");
      pressed();
      guard("edit box input", [&] { box->insertText(s.text); });
      return Outcome::DoneThisFrame;
    }
    case StepKind::KeyBack:
      pressed();
      director().queueKey(KeyCode::Back);
      return Outcome::DoneThisFrame;
    case StepKind::Sleep:
      return clock().monotonic() - gameStart_ >= s.seconds ? Outcome::Done : Outcome::Waiting;
    case StepKind::Shot: {
      if (!screenshot_ || !screenshot_(s.text)) return fail("cannot save the frame as " + s.text);
      // A kept picture is a finished screen: it shows its own pictures, never a placeholder panel.
      std::string missing;
      for (const auto& frame : placeholdersDrawn()) missing += " " + frame;
      if (!missing.empty()) return fail("the frame saved as " + s.text + " draws placeholder panels for:" + missing);
      return Outcome::Done;
    }
    case StepKind::Memory: {
      const std::optional<long long> kb = residentKilobytes();
      if (!kb) return fail("the process's resident size cannot be read");
      std::printf("memory: %s %lld\n", s.text.c_str(), *kb);
      std::fflush(stdout);
      return Outcome::Done;
    }
    case StepKind::ExpectScreen:
      if (lastScreenShown() == s.text) return Outcome::Done;
      return fail("the screen is " + quoted(lastScreenShown()) + ", not " + quoted(s.text));
    case StepKind::ExpectNodeText:
      return expectText(s);
    case StepKind::ExpectDocument:
      return expectDocument(s);
  }
  return fail("unknown step");
}

PlayRunner::Outcome PlayRunner::expectText(const Step& s) {
  Scene* scene = director().getRunningScene();
  std::vector<Node*> named;
  if (scene) collectNamed(*scene, s.text, named);
  std::optional<std::string> shown;
  if (!named.empty()) shown = textShownBy(*named.back());
  if (shown && *shown == s.shows) return Outcome::Done;
  if (realTimeClock().monotonic() - realStart_ < s.seconds) return Outcome::Waiting;
  std::string why =
      "the node " + quoted(s.text) + " did not show " + quoted(s.shows) + " within " + secondsText(s.seconds) + " s";
  if (named.empty()) return fail(why + " (none is shown)");
  if (!shown) return fail(why + " (it is no label, button or edit box)");
  const std::string& text = *shown;
  return fail(why + " (it shows " + quoted(text) + ")");
}

PlayRunner::Outcome PlayRunner::expectDocument(const Step& s) {
  if (!documentCheck_) return fail("this program has no document check");
  if (!check_) {
    check_ = std::make_shared<CheckAnswer>();
    std::weak_ptr<CheckAnswer> answer = check_;
    documentCheck_([answer](const std::string& failure) {
      if (auto a = answer.lock(); a && !a->answered) {
        a->answered = true;
        a->failure = failure;
      }
    });
  }
  if (check_->answered) {
    const std::string failure = check_->failure;
    check_.reset();
    if (failure.empty()) return Outcome::Done;
    return fail("the document is not the server's: " + failure);
  }
  if (realTimeClock().monotonic() - realStart_ < s.seconds) return Outcome::Waiting;
  check_.reset();
  return fail("the document check did not answer within " + secondsText(s.seconds) + " s");
}

PlayRunner::State PlayRunner::update() {
  while (state_ == State::Running) {
    if (next_ >= play_.steps.size()) {
      state_ = State::Done;
      break;
    }
    const Step& s = play_.steps[next_];
    if (!started_) {
      started_ = true;
      realStart_ = realTimeClock().monotonic();
      gameStart_ = clock().monotonic();
    }
    Outcome o = carryOut(s);
    if (o == Outcome::Waiting || o == Outcome::Failed) break;
    ++next_;
    started_ = false;
    if (o == Outcome::DoneThisFrame) break;
  }
  return state_;
}

}  // namespace engine::play
