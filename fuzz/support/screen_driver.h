#pragma once
// Drives whatever screens are up the way a player could, steered by the fuzzer's bytes: each step taps one of
// the buttons a player can see, drags, presses back or lets time pass; the requests the step sent are answered
// by the stand-in servers with mutated replies, then the frame loop runs on the fake clock.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "core/net/request_path_fakes.h"
#include "engine/scene/clock.h"
#include "support/stand_in.h"

namespace fuzzsupport {

class ScreenDriver {
 public:
  ScreenDriver(engine::FakeClock& clock, reqtest::FakeTransport& transport, StandInServers& servers)
      : clock_(clock), transport_(transport), servers_(servers) {}

  // Runs frames for `seconds`, answering every request that goes out meanwhile.
  void settle(FuzzedDataProvider& in, double seconds = 0.5);
  // One player step on the running scene, then settle().
  void step(FuzzedDataProvider& in);
  // Steps until the bytes run out or maxSteps steps were taken.
  void play(FuzzedDataProvider& in, int maxSteps = 24);

 private:
  engine::FakeClock& clock_;
  reqtest::FakeTransport& transport_;
  StandInServers& servers_;
};

// What every target that reads the resources does first: CLIENT_RESOURCES points at the source tree's
// resources, and the log is silenced.
void initResourceTarget();

// One input of a screen target: a fresh rig (begin(), run(in), end()) for each input, so no state of one input
// reaches the next.
template <class Rig>
int runScreenInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Rig rig;
  rig.begin();
  rig.run(in);
  rig.end();
  return 0;
}

}  // namespace fuzzsupport
