// Countdowns on a faster game clock, on the real clock: a minute of countdowns at time scale 50 ends in little
// more than a second of real time, every countdown ending in the order it does at scale 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "ui/toolkit/time_down.h"

namespace {

// Seconds of each countdown, in the order they are registered; no two end within the same few seconds, so the
// order at scale 1 does not hang on where a second boundary falls.
const std::vector<double> kSeconds = {12, 60, 3, 45, 27, 6, 36, 51, 18, 9, 57, 30};

struct Outcome {
  std::vector<int> order;  // the ids, in the order their countdowns ended
  double gameSeconds = 0;
  double realSeconds = 0;
};

class CountdownRun {
 public:
  CountdownRun() {
    engine::director().reset();
    td.InitTimeDownSchedule(nlohmann::json::object(), engine::director().scheduler());
    for (double s : kSeconds) {
      int id = td.registerEntry();
      td.setTimeInfo(id, s, {}, [this, id] { out.order.push_back(id); });
    }
    game0 = engine::clock().monotonic();
    real0 = engine::realTimeClock().monotonic();
  }
  ~CountdownRun() { engine::director().reset(); }
  bool over() const { return out.order.size() == kSeconds.size(); }
  Outcome finish() {
    out.gameSeconds = engine::clock().monotonic() - game0;
    out.realSeconds = engine::realTimeClock().monotonic() - real0;
    return out;
  }

  TimeDown td;
  Outcome out;
  double game0 = 0, real0 = 0;
};

// Scale 1: the fake clock, in frames of 1/60 s.
Outcome atScaleOne() {
  engine::FakeClock fake;
  engine::setClock(&fake);
  Outcome o;
  {
    CountdownRun run;
    for (int frame = 0; frame < 62 * 60 && !run.over(); ++frame) engine::director().runFor(fake, 1.0 / 60);
    o = run.finish();
  }
  engine::setClock(nullptr);
  return o;
}

// Scale 50: the real clock, the frame loop's turns as a headless run takes them.
Outcome atScaleFifty() {
  engine::setClock(nullptr);
  engine::setTimeScale(50);
  Outcome o;
  {
    CountdownRun run;
    // The bound only keeps a broken clock from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
      engine::director().scaledLoopStep(*engine::scaledClock());
      if (run.over()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    o = run.finish();
  }
  engine::setTimeScale(1);
  return o;
}

TEST(TimeScaleCountdowns, AMinuteAtScaleFiftyEndsInTheSameOrderInAboutASecond) {
  std::vector<int> expected(kSeconds.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i) + 1;
  std::sort(expected.begin(), expected.end(), [](int a, int b) { return kSeconds[a - 1] < kSeconds[b - 1]; });

  const Outcome one = atScaleOne();
  ASSERT_EQ(one.order, expected);

  const Outcome fifty = atScaleFifty();
  EXPECT_EQ(fifty.order, one.order);
  // The last countdown ends at its minute, measured on the game clock. Countdowns move on whole seconds of the
  // wall clock, which began this run somewhere inside a second, and a frame of up to 0.1 game s can carry a tick
  // across the next whole second: the minute may end up to a second early...
  EXPECT_GE(fifty.gameSeconds, 59);
  EXPECT_LE(fifty.gameSeconds, 62);
  // ...which the clock's own readings put at fifty times the real time that passed (a turn's frames take a
  // moment of real time after the game time they step was read) ...
  EXPECT_NEAR(fifty.gameSeconds, fifty.realSeconds * 50, 5);
  // ... a little more than 1.2 real seconds; the upper bound is generous for a loaded machine.
  EXPECT_GE(fifty.realSeconds, 1.1);
  EXPECT_LE(fifty.realSeconds, 5);
}

}  // namespace
