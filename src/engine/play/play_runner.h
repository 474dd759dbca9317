#pragma once
// Carries out a play (play_script.h) in the frame loop. The loop calls update() once after every frame it
// draws; the runner does every step it can, and stops for this frame at a wait that has not come true yet and
// after each step that queued input (a tap, the back key), so that input reaches the screens in the next frame
// through the director's queue, exactly as a mouse press would.
//
// Announcements: the loop hands on each `screen:` and `popup:` line. A wait is met by a line that came after
// the last tap, typed text or key press (a screen that was already up before the press does not count); a wait
// that is met takes its line and every earlier one of its kind, so two screens that come up in one frame meet
// two waits in a row.
//
// A press goes out only when it means what the play says, so that nothing the program shows for a moment by
// itself (the touch blocker of a request in flight) swallows it: a tap on a node once a touch at its centre
// reaches it, a drag once a touch at its start moves a list, a tap at a bare point once the program holds no
// touch back. Each waits for that up to kPressWaitSeconds of real time, then fails and says what stood in the way.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/play/play_script.h"

namespace engine {
class Node;
class ScrollView;
}  // namespace engine

namespace engine::play {

// The resident set of this process in kilobytes (/proc/self/statm); nothing where it cannot be read.
std::optional<long long> residentKilobytes();

class PlayRunner {
 public:
  enum class State { Running, Done, Failed };
  // Saves the current frame as a PNG; false when it could not.
  using Screenshot = std::function<bool(const std::string& file)>;
  // True while the program holds every touch back for a moment of its own (the touch blocker of a request in
  // flight), so that a touch anywhere reaches nothing that is drawn. Empty: it never does.
  using TouchHold = std::function<bool()>;

  // The program's check behind `expect document`: it starts the check and calls `done` once, with an empty text
  // when the document holds and with the first difference when it does not; the runner waits for it.
  using Finished = std::function<void(const std::string& failure)>;
  using DocumentCheck = std::function<void(Finished done)>;

  // What holds the memory, one line, printed after a `memory` step's resident size.
  using MemoryDetail = std::function<std::string()>;

  PlayRunner(Play play, Screenshot screenshot, DocumentCheck documentCheck = {}, TouchHold held = {},
             MemoryDetail memoryDetail = {});

  void screenShown(const std::string& name) { screens_.push_back(name); }
  void popupShown(const std::string& name) { popups_.push_back(name); }

  State update();
  State state() const { return state_; }
  // The one line that says why the play failed ("FILE:LINE: why").
  const std::string& error() const { return error_; }
  // The line of the step in progress (the last line once done).
  int currentLine() const;
  // The run ends before the play has: the play fails at the step it was on.
  void runEnded();

 private:
  enum class Outcome { Done, DoneThisFrame, Waiting, Failed };
  Outcome carryOut(const Step& s);
  Outcome waitFor(std::deque<std::string>& lines, const Step& s, const char* what);
  // Waiting while the step has run for less than `seconds` of real time, else failed with why().
  Outcome notYet(double seconds, const std::function<std::string()>& why);
  Outcome fail(const std::string& why);
  void pressed();

  Outcome scrollTo(const Step& s);
  Outcome expectText(const Step& s);
  Outcome expectDocument(const Step& s);

  // What a check started by the runner has answered; a check that answers after the runner is gone finds none.
  struct CheckAnswer {
    bool answered = false;
    std::string failure;
  };

  Play play_;
  Screenshot screenshot_;
  DocumentCheck documentCheck_;
  std::shared_ptr<CheckAnswer> check_;
  TouchHold held_;
  MemoryDetail memoryDetail_;
  size_t next_ = 0;
  bool started_ = false;
  double realStart_ = 0;
  double gameStart_ = 0;
  std::deque<std::string> screens_;
  std::deque<std::string> popups_;
  State state_ = State::Running;
  std::string error_;
};

// The topmost visible node named `name` in the running scene whose centre a touch reaches (its own listener
// would claim a touch there before anything that swallows it); null when there is none.
Node* findTouchableNode(const std::string& name);
// The topmost list (scroll view) of the running scene that a touch at p would move: its view holds p and the touch
// reaches its own listener first, or a control inside it that hands the touch on (a button, an edit box); null
// when there is none.
ScrollView* findDraggableList(Vec2 p);

}  // namespace engine::play
