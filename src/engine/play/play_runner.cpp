#include "engine/play/play_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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
#include "engine/widgets/scroll_view.h"

namespace engine::play {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

// Every node of the running scene, visible up to the root, that `pick` takes, in draw order (what is drawn last
// is on top).
void collectShown(Node& n, const std::function<bool(Node&)>& pick, std::vector<Node*>& out) {
  if (!n.isVisible() || !n.isRunning()) return;
  const auto& ch = n.getChildren();
  size_t i = 0;
  for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) collectShown(*ch[i], pick, out);
  if (pick(n)) out.push_back(&n);
  for (; i < ch.size(); ++i) collectShown(*ch[i], pick, out);
}

std::vector<Node*> shownNodes(const std::function<bool(Node&)>& pick) {
  std::vector<Node*> out;
  if (Scene* scene = director().getRunningScene()) collectShown(*scene, pick, out);
  return out;
}

std::vector<Node*> shownNamed(const std::string& name) {
  return shownNodes([&name](Node& n) { return n.getName() == name; });
}

// The lists (scroll views) whose view holds p, in draw order.
std::vector<Node*> listsAt(Vec2 p) {
  return shownNodes([p](Node& n) {
    auto* list = dynamic_cast<ScrollView*>(&n);
    return list && list->visibleWorldRect().contains(p);
  });
}

// A touch at p moves the list: the list's own listener hears it first, or a control inside it that claims the
// touch and hands it on to the list (a button or an edit box hands it to the list that encloses it).
bool dragReaches(ScrollView& list, Vec2 p) {
  const Node* taker = director().events().takerBefore(list, p);
  if (!taker) return director().events().reaches(list, p);
  const bool handsOn = dynamic_cast<const Button*>(taker) || dynamic_cast<const EditBox*>(taker);
  return handsOn && enclosingScrollView(taker) == &list;
}

// What takes a touch at p before `target` hears it, for a failed step: its first named node up the tree.
std::string takenBy(const Node& target, Vec2 p, const std::string& where) {
  const Node* taker = director().events().takerBefore(target, p);
  if (!taker) return " (a touch " + where + " reaches none of its listeners)";
  for (const Node* n = taker; n; n = n->getParent())
    if (!n->getName().empty()) return " (a touch " + where + " goes to " + quoted(n->getName()) + ")";
  return " (a touch " + where + " goes to an unnamed node)";
}

std::string pointText(Vec2 p) { return secondsText(p.x) + " " + secondsText(p.y); }

}  // namespace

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

namespace {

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
// of the topmost one, so a play that fails under load says what stood over it.
std::string whyNotReached(const std::string& name) {
  const std::vector<Node*> named = shownNamed(name);
  if (named.empty()) return " (none is shown)";
  return takenBy(*named.back(), test_input::centerOf(*named.back()), "at its middle");
}

Node* findTouchableNode(const std::string& name) {
  const std::vector<Node*> named = shownNamed(name);
  for (auto it = named.rbegin(); it != named.rend(); ++it) {
    if (director().events().reaches(**it, test_input::centerOf(**it))) return *it;
  }
  return nullptr;
}

ScrollView* findDraggableList(Vec2 p) {
  const std::vector<Node*> lists = listsAt(p);
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
    auto* list = static_cast<ScrollView*>(*it);
    if (dragReaches(*list, p)) return list;
  }
  return nullptr;
}

namespace {

// A finger's drag: pressed at `from`, moved in even steps to `to` (so a scroll view follows it as it follows a
// mouse), rested there and lifted, so a scroll view stops where it was let go instead of flinging on.
void queueDrag(Vec2 from, Vec2 to) {
  constexpr int kDragSteps = 10;
  director().queueTouch(TouchPhase::Began, 0, from);
  for (int i = 1; i <= kDragSteps; ++i) {
    const float t = static_cast<float>(i) / kDragSteps;
    director().queueTouch(TouchPhase::Moved, 0, from + (to - from) * t);
  }
  director().queueTouch(TouchPhase::Moved, 0, to);
  director().queueTouch(TouchPhase::Ended, 0, to);
}

// How much of a list's view one drag of `scroll to` covers, so that it starts and ends inside the view.
constexpr float kScrollDragShare = 0.8f;

}  // namespace

PlayRunner::PlayRunner(Play play, Screenshot screenshot, DocumentCheck documentCheck, TouchHold held,
                       MemoryDetail memoryDetail)
    : play_(std::move(play)),
      screenshot_(std::move(screenshot)),
      documentCheck_(std::move(documentCheck)),
      held_(std::move(held)),
      memoryDetail_(std::move(memoryDetail)) {}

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

PlayRunner::Outcome PlayRunner::notYet(double seconds, const std::function<std::string()>& why) {
  if (realTimeClock().monotonic() - realStart_ < seconds) return Outcome::Waiting;
  return fail(why());
}

PlayRunner::Outcome PlayRunner::waitFor(std::deque<std::string>& lines, const Step& s, const char* what) {
  auto it = std::find(lines.begin(), lines.end(), s.text);
  if (it != lines.end()) {
    lines.erase(lines.begin(), it + 1);
    return Outcome::Done;
  }
  return notYet(s.seconds, [&] {
    std::string why =
        std::string("no ") + what + " " + quoted(s.text) + " came within " + secondsText(s.seconds) + " s";
    if (s.kind == StepKind::WaitScreen && !lastScreenShown().empty())
      why += " (the last was " + quoted(lastScreenShown()) + ")";
    return why;
  });
}

PlayRunner::Outcome PlayRunner::carryOut(const Step& s) {
  switch (s.kind) {
    case StepKind::WaitScreen:
      return waitFor(screens_, s, "screen");
    case StepKind::WaitPopup:
      return waitFor(popups_, s, "popup");
    case StepKind::WaitNode:
      if (findTouchableNode(s.text)) return Outcome::Done;
      return notYet(s.seconds, [&] {
        return "no node " + quoted(s.text) + " that a touch reaches came within " + secondsText(s.seconds) + " s" +
               whyNotReached(s.text);
      });
    case StepKind::TapNode:
    case StepKind::TapPoint: {
      Vec2 at = s.point;
      if (s.kind == StepKind::TapNode) {
        Node* node = findTouchableNode(s.text);
        if (!node) {
          return notYet(kPressWaitSeconds, [&] {
            return "no visible node " + quoted(s.text) + " that a touch reaches came within " +
                   secondsText(kPressWaitSeconds) + " s" + whyNotReached(s.text);
          });
        }
        at = test_input::centerOf(*node);
      } else if (held_ && held_()) {
        // A bare point names nothing whose reach could be asked; only the program knows that it holds touches.
        return notYet(kPressWaitSeconds, [&] {
          return "the program held every touch back for " + secondsText(kPressWaitSeconds) + " s: no tap at " +
                 pointText(at) + " went out";
        });
      }
      pressed();
      director().queueTouch(TouchPhase::Began, 0, at);
      director().queueTouch(TouchPhase::Ended, 0, at);
      return Outcome::DoneThisFrame;
    }
    case StepKind::Drag: {
      // A drag scrolls a list: it goes out once a touch at its start would move one, never into whatever stands
      // over the list for a moment (the touch blocker of a request in flight), where the whole drag would be lost.
      if (!findDraggableList(s.point)) {
        return notYet(kPressWaitSeconds, [&] {
          const std::vector<Node*> lists = listsAt(s.point);
          return "no list that a touch at " + pointText(s.point) + " moves came within " +
                 secondsText(kPressWaitSeconds) + " s" +
                 (lists.empty() ? std::string(" (no list is shown there)") : takenBy(*lists.back(), s.point, "there"));
        });
      }
      pressed();
      queueDrag(s.point, s.to);
      return Outcome::DoneThisFrame;
    }
    case StepKind::ScrollTo:
      return scrollTo(s);
    case StepKind::Type: {
      EditBox* box = EditBox::focused();
      if (!box) return fail("no edit box has the focus");
      pressed();
      guard("edit box input", [&] { box->insertText(s.text); });
      return Outcome::DoneThisFrame;
    }
    case StepKind::KeyBack:
      // While a request is out its blocker takes the back key and closes nothing, as it should for a player; a
      // play's key goes out once nothing holds it back, or it would close nothing only when a request happened to
      // be out, as the battle loop's timing has it. `key back now` presses it at once, to show what the blocker does.
      if (s.text != "now" && held_ && held_()) {
        return notYet(kPressWaitSeconds, [&] {
          return "the program held every touch back for " + secondsText(kPressWaitSeconds) +
                 " s: the back key did not go out";
        });
      }
      pressed();
      director().queueKey(KeyCode::Back);
      return Outcome::DoneThisFrame;
    case StepKind::Sleep:
      return clock().monotonic() - gameStart_ >= s.seconds ? Outcome::Done : Outcome::Waiting;
    case StepKind::Shot: {
      if (!screenshot_ || !screenshot_(s.text)) return fail("cannot save the frame as " + s.text);
      // A kept picture is a finished screen: it shows its own pictures and fonts, never a placeholder panel or a
      // bitmap font's system-font stand-in.
      const std::string missing = standInsDrawn();
      if (!missing.empty()) return fail("the frame saved as " + s.text + " draws " + missing);
      return Outcome::Done;
    }
    case StepKind::Memory: {
      const std::optional<long long> kb = residentKilobytes();
      if (!kb) return fail("the process's resident size cannot be read");
      std::printf("memory: %s %lld\n", s.text.c_str(), *kb);
      if (memoryDetail_) std::printf("memory held at %s: %s\n", s.text.c_str(), memoryDetail_().c_str());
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

PlayRunner::Outcome PlayRunner::scrollTo(const Step& s) {
  const std::vector<Node*> named = shownNamed(s.text);
  Node* node = named.empty() ? nullptr : named.back();
  ScrollView* list = node ? enclosingScrollView(node) : nullptr;
  if (node && !list) return fail("the node " + quoted(s.text) + " lies in no list");
  const auto why = [&] {
    return "no node " + quoted(s.text) + " came into its list's view within " + secondsText(s.seconds) + " s" +
           (node ? std::string() : std::string(" (none is shown)"));
  };
  if (!node) return notYet(s.seconds, why);
  const Vec2 middle = test_input::centerOf(*node);
  const Rect view = list->visibleWorldRect();
  if (view.contains(middle)) return Outcome::Done;
  // A drag waits for the one before to come to rest (a bounce at the list's end).
  if (list->isTouching() || list->isMoving()) return notYet(s.seconds, why);
  // The content moves with the finger: a drag that would bring the node's middle to the view's middle, cut to
  // what fits inside the view; the next frame looks again.
  const Vec2 centre{view.minX() + view.size.width / 2, view.minY() + view.size.height / 2};
  Vec2 need = centre - middle;
  if (list->getDirection() == ScrollView::Direction::Vertical) need.x = 0;
  if (list->getDirection() == ScrollView::Direction::Horizontal) need.y = 0;
  need.x = std::clamp(need.x, -view.size.width * kScrollDragShare, view.size.width * kScrollDragShare);
  need.y = std::clamp(need.y, -view.size.height * kScrollDragShare, view.size.height * kScrollDragShare);
  const Vec2 from = centre - need * 0.5f;
  if (!dragReaches(*list, from)) {
    return notYet(s.seconds, [&] { return why() + takenBy(*list, from, "in its list"); });
  }
  pressed();
  queueDrag(from, centre + need * 0.5f);
  return notYet(s.seconds, why);
}

PlayRunner::Outcome PlayRunner::expectText(const Step& s) {
  const std::vector<Node*> named = shownNamed(s.text);
  std::optional<std::string> shown;
  if (!named.empty()) shown = textShownBy(*named.back());
  if (shown && *shown == s.shows) return Outcome::Done;
  return notYet(s.seconds, [&] {
    const std::string why =
        "the node " + quoted(s.text) + " did not show " + quoted(s.shows) + " within " + secondsText(s.seconds) + " s";
    if (named.empty()) return why + " (none is shown)";
    if (!shown) return why + " (it is no label, button or edit box)";
    const std::string& text = *shown;  // a constant, so that std::quoted (found beside a string) is no better match
    return why + " (it shows " + quoted(text) + ")";
  });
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
  return notYet(s.seconds, [&] {
    check_.reset();
    return "the document check did not answer within " + secondsText(s.seconds) + " s";
  });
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
