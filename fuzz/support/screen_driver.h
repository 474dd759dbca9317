#pragma once
// Drives whatever screens are up the way a player could, steered by the input's step bytes: each step taps one of
// the buttons a player can see, drags, presses back or lets time pass; the requests the step sent are answered
// with the input's sections or the stand-in servers' replies, then the frame loop runs on the fake clock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/request_path_fakes.h"
#include "engine/scene/clock.h"
#include "support/fuzz_input.h"
#include "support/stand_in.h"

namespace fuzzsupport {

class ScreenDriver {
 public:
  ScreenDriver(engine::FakeClock& clock, reqtest::FakeTransport& transport, StandInServers& servers)
      : clock_(clock), transport_(transport), servers_(servers) {}

  // Runs the frame loop for `seconds`, answering every request that goes out meanwhile. A long wait takes long
  // frames (the scheduler fires each timer as often as the time asks), so no wait costs more than a few frames.
  void settle(FuzzInput& in, double seconds = 0.5);
  // One player step on the running scene, then settle().
  void step(FuzzInput& in);
  // Steps until the step bytes run out or maxSteps steps were taken.
  void play(FuzzInput& in, int maxSteps = 8);

 private:
  engine::FakeClock& clock_;
  reqtest::FakeTransport& transport_;
  StandInServers& servers_;
};

// What every target that reads the resources does first: CLIENT_RESOURCES points at the source tree's
// resources, and the log is silenced.
void initResourceTarget();

// What the running scene shows (every node's kind, name, tag, visibility, place, size, texts and children, in
// order) and what runs in it (timers, frame hooks, listeners, actions), one node a line: two worlds with the same
// text look and tick alike.
std::string sceneText();

}  // namespace fuzzsupport
