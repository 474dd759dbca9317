/*
 * Turns signals into values that a loop can poll. The handlers only write a sig_atomic_t, and each
 * class puts the previous handlers back when destroyed, so overlapping instances must end in
 * reverse order.
 */
#include "engine/platform/stop_signals.h"

namespace engine {

namespace {

volatile std::sig_atomic_t gReceived = 0;

extern "C" void recordStop(int signal) { gReceived = signal; }

volatile std::sig_atomic_t gContinued = 0;

extern "C" void countContinue(int) { gContinued = gContinued + 1; }

}  // namespace

StopSignals::StopSignals() {
  gReceived = 0;
  struct sigaction action {};
  action.sa_handler = recordStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
}

int StopSignals::received() const { return gReceived; }

ContinueSignals::ContinueSignals() : seen_(gContinued) {
  struct sigaction action {};
  action.sa_handler = countContinue;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, &old_);
}

ContinueSignals::~ContinueSignals() { sigaction(SIGCONT, &old_, nullptr); }

bool ContinueSignals::woken() {
  // Read once, so a signal arriving after this line is reported by the next call.
  const int now = gContinued;
  if (now == seen_) return false;
  seen_ = now;
  return true;
}

}  // namespace engine
