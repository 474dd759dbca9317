// Countdowns on a faster game clock over the installed one: a minute of countdowns at time scale 50 ends in
// little more than a second of the clock below, every countdown ending in the order it does at scale 1, also when
// the machine holds the loop up now and then. The clock below is a fake one that the test moves as the frame loop's
// turns would see real time pass, so the outcome never depends on the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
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
  double gameSeconds = 0;  // when the last countdown ended
  double realSeconds = 0;  // on the clock below, at the end of that turn
};

class CountdownRun {
 public:
  CountdownRun() {
    engine::director().reset();
    td.InitTimeDownSchedule(nlohmann::json::object(), engine::director().scheduler());
    for (double s : kSeconds) {
      int id = td.registerEntry();
      td.setTimeInfo(id, s, {}, [this, id] {
        out.order.push_back(id);
        // Read inside the frame that ends it: a turn may step several frames after it.
        out.gameSeconds = engine::clock().monotonic() - game0;
      });
    }
    game0 = engine::clock().monotonic();
    real0 = engine::realTimeClock().monotonic();
  }
  ~CountdownRun() { engine::director().reset(); }
  bool over() const { return out.order.size() == kSeconds.size(); }
  Outcome finish() {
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

// Scale 50 over a fake clock below, the frame loop's turns as a headless run takes them: a sixtieth of a second
// apart, and every twentieth turn a third of a second late (a machine that holds the program up), which is more
// than one turn's frames may step, so the game clock falls behind and catches up over the next turns.
Outcome atScaleFifty() {
  engine::FakeClock below;
  engine::setClock(&below);
  engine::setTimeScale(50);
  Outcome o;
  {
    CountdownRun run;
    for (int turn = 1; turn <= 600 && !run.over(); ++turn) {
      below.advance(turn % 20 == 0 ? 1.0 / 3 : 1.0 / 60);
      engine::director().scaledLoopStep(*engine::scaledClock());
    }
    o = run.finish();
  }
  engine::setTimeScale(1);
  engine::setClock(nullptr);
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
  // wall clock, and a frame of up to 0.1 game s can carry a tick across the next whole second: the minute may end
  // up to a second early...
  EXPECT_GE(fifty.gameSeconds, 59);
  EXPECT_LE(fifty.gameSeconds, 62);
  // ... in a fiftieth of that on the clock below, and never ahead of it: the turns that were held up only
  // delay the game clock, whose frames then catch up on the turns after.
  EXPECT_LE(fifty.gameSeconds, fifty.realSeconds * 50 + 1e-6);
  EXPECT_GE(fifty.realSeconds, 59.0 / 50);
  EXPECT_LE(fifty.realSeconds, 62.0 / 50 + 1.0 / 3);
}

}  // namespace
