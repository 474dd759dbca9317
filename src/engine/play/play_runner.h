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
#include <deque>
#include <functional>
#include <string>

#include "engine/play/play_script.h"

namespace engine {
class Node;
}

namespace engine::play {

class PlayRunner {
 public:
  enum class State { Running, Done, Failed };
  // Saves the current frame as a PNG; false when it could not.
  using Screenshot = std::function<bool(const std::string& file)>;
  // What holds the memory, one line, printed after a `memory` step's resident size.
  using MemoryDetail = std::function<std::string()>;

  PlayRunner(Play play, Screenshot screenshot, MemoryDetail memoryDetail = {});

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
  Outcome fail(const std::string& why);
  void pressed();

  Play play_;
  Screenshot screenshot_;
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

}  // namespace engine::play
