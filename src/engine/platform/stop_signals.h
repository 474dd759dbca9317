#pragma once
// SIGINT and SIGTERM as a request to stop: while a StopSignals lives, either signal only records itself, and the
// frame loop that polls received() ends the program the clean way (runs torn down, storage written) instead of
// dying mid-frame. The previous handlers come back when it goes.
#include <csignal>

namespace engine {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked to stop (SIGINT or SIGTERM), 0 while none has.
  int received() const;
  // The exit status of a program stopped by that signal, as a shell reports one killed by it: 128 + the signal.
  static int exitStatus(int signal) { return 128 + signal; }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// SIGCONT, which wakes a stopped process (SIGSTOP, a terminal's Ctrl+Z then fg): while a ContinueSignals lives, each
// one is counted, so the frame loop can tell that the time since its last turn went by without it.
class ContinueSignals {
 public:
  ContinueSignals();
  ~ContinueSignals();
  ContinueSignals(const ContinueSignals&) = delete;
  ContinueSignals& operator=(const ContinueSignals&) = delete;

  // Whether a SIGCONT came since the last call.
  bool woken();

 private:
  struct sigaction old_ {};
  int seen_ = 0;
};

}  // namespace engine
