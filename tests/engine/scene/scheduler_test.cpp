/*
 * Drives the director's scheduler with simulated frames and counts callbacks to pin down when
 * timers fire and when they stop. Each timer set directly on the scheduler is tied to a lifetime
 * token and ends with it, while node timers also depend on the node being in the running scene.
 * run() passes a span of time, and frame() with a large step forces the catch-up path, where one
 * timer fires several times within a single frame.
 */
#include "engine/scene/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

class SchedulerTest : public EngineTest {
 protected:
  Scheduler& s() { return director().scheduler(); }
  // Keeps the timers of a test alive; a test that needs an earlier end makes its own Lifetime.
  Lifetime owner;
};

struct TimerCase {
  const char* name;
  float interval;
  // Counts the firings after the first, so 2 means three in total.
  unsigned repeat;
  // When set, it replaces the first interval: delay 2 with interval 0.5 fires at 2.0, 2.5 and 3.0.
  // With 0 the first firing comes after one full interval.
  float delay;
  double runSeconds;
  int expectedFires;
};

// The fixture is already a gtest test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TimerCounts : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerCounts, FiresAsOftenAsIntervalRepeatAndDelaySay) {
  const TimerCase& c = GetParam();
  int fires = 0;
  s().schedule([&](float) { ++fires; }, owner.token(), c.interval, c.repeat, c.delay);
  run(c.runSeconds);
  EXPECT_EQ(fires, c.expectedFires) << c.name;
}

// The boundary and one-hour cases guard against rounding: summed frame steps must neither lose the
// last firing nor drift over 3600 of them.
INSTANTIATE_TEST_SUITE_P(Cases, TimerCounts,
                         ::testing::Values(TimerCase{"forever", 1, kRepeatForever, 0, 3.5, 3},
                                           TimerCase{"exactly on the boundary", 1, kRepeatForever, 0, 3.0, 3},
                                           TimerCase{"repeat 2 fires 3 times", 1, 2, 0, 10, 3},
                                           TimerCase{"repeat 0 fires once", 0.5f, 0, 0, 10, 1},
                                           TimerCase{"delay then interval", 0.5f, kRepeatForever, 2, 3.0,
                                                     3},  // 2.0, 2.5, 3.0
                                           TimerCase{"before the delay", 0.5f, kRepeatForever, 2, 1.9, 0},
                                           TimerCase{"delay with repeat", 1, 1, 5, 100, 2},
                                           TimerCase{"an hour of seconds", 1, kRepeatForever, 0, 3600, 3600}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // spaces are replaced. The cast is needed because isalnum is undefined
                           // for negative char values.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(SchedulerTest, OneShotFiresOnceAtItsDelay) {
  int fires = 0;
  s().scheduleOnce([&] { ++fires; }, owner.token(), 0.25f);
  run(0.2);
  EXPECT_EQ(fires, 0);
  run(0.1);
  EXPECT_EQ(fires, 1);
  run(5);
  EXPECT_EQ(fires, 1);
  // A finished one-shot must also leave the scheduler's list, not just stay silent.
  EXPECT_EQ(s().entryCount(), 0u);
}

// Both timers are due in the same frame and the first runs first. It captures second by reference,
// because that id is assigned only after the first timer exists.
TEST_F(SchedulerTest, TimerCancelledByAnEarlierCallbackOfTheSameFrameNeverFires) {
  int secondFires = 0;
  TimerId second = 0;
  s().schedule([&](float) { s().unschedule(second); }, owner.token(), 1);
  second = s().schedule([&](float) { ++secondFires; }, owner.token(), 1);
  run(5);
  EXPECT_EQ(secondFires, 0);
  EXPECT_FALSE(s().isScheduled(second));
}

TEST_F(SchedulerTest, TimerCancellingItselfStopsEvenDuringCatchUp) {
  int fires = 0;
  TimerId id = 0;
  id = s().schedule(
      [&](float) {
        ++fires;
        s().unschedule(id);
      },
      owner.token(), 0.1f);
  frame(10);  // a long frame would otherwise catch up several times
  EXPECT_EQ(fires, 1);
  frame(10);
  EXPECT_EQ(fires, 1);
}

// A 30 s frame owes 300 firings at 0.1 s; only kMaxCatchUp of them run. The short frame afterwards
// may add at most one.
TEST_F(SchedulerTest, CatchUpAfterALongFrameIsCapped) {
  int fires = 0;
  s().schedule([&](float) { ++fires; }, owner.token(), 0.1f);
  frame(30);
  EXPECT_EQ(fires, Scheduler::kMaxCatchUp);
  // The backlog is dropped, not carried into the next frames.
  frame(0.05f);
  EXPECT_LE(fires, Scheduler::kMaxCatchUp + 1);
}

// The token has to be checked between the firings of one frame, not just once at its start.
TEST_F(SchedulerTest, OwnerEndingInsideCatchUpStopsFurtherFirings) {
  int fires = 0;
  auto runOwner = std::make_unique<Lifetime>();
  s().schedule(
      [&](float) {
        ++fires;
        runOwner->end();
      },
      runOwner->token(), 0.1f);
  frame(2);
  EXPECT_EQ(fires, 1);
}

TEST_F(SchedulerTest, TokenOwnedTimerGoesWithItsOwner) {
  int fires = 0;
  {
    Lifetime shortLived;
    s().schedule([&](float) { ++fires; }, shortLived.token(), 0.5f);
    run(1);
  }
  run(5);
  // The firings at 0.5 and 1.0 s, before the block ended the owner.
  EXPECT_EQ(fires, 2);
  EXPECT_EQ(s().entryCount(), 0u);
}

TEST_F(SchedulerTest, NodeTimersRunOnlyWhileTheNodeIsRunning) {
  int fires = 0;
  Node offstage;  // never in the scene
  offstage.schedule([&](float) { ++fires; }, 0.1f);
  run(1);
  EXPECT_EQ(fires, 0);

  auto* n = scene->makeChild<Node>();
  n->schedule([&](float) { ++fires; }, 0.1f);
  // The extra 0.05 s keeps the end away from a firing time, so exactly five are due.
  run(0.55);
  EXPECT_EQ(fires, 5);
  n->removeFromParent();
  run(1);
  EXPECT_EQ(fires, 5);
}

// The zero-delay callback fires in the first frame and registers the update there; it must not
// join the pass already under way.
TEST_F(SchedulerTest, AddedDuringAFrameFirstRunsNextFrame) {
  int inner = 0;
  s().scheduleOnce([&] { s().scheduleUpdate([&](float) { ++inner; }, owner.token()); }, owner.token(), 0);
  frame();
  EXPECT_EQ(inner, 0);
  frame();
  EXPECT_EQ(inner, 1);
}

TEST_F(SchedulerTest, PerFrameUpdateGetsTheFrameDelta) {
  std::vector<float> dts;
  s().scheduleUpdate([&](float dt) { dts.push_back(dt); }, owner.token());
  frame(0.25f);
  frame(0.5f);
  // Both steps are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(dts, (std::vector<float>{0.25f, 0.5f}));
}

// The exception must not escape the frame: the timer behind the throwing one still fires both
// times, and each throw adds one entry to errors.
TEST_F(SchedulerTest, ThrowingCallbackIsReportedAndTheFrameGoesOn) {
  int after = 0, throwing = 0;
  s().schedule(
      [&](float) {
        ++throwing;
        throw std::runtime_error("missing field");
      },
      owner.token(), 1);
  s().schedule([&](float) { ++after; }, owner.token(), 1);
  run(2);
  EXPECT_EQ(throwing, 2);  // a failing step is abandoned, the timer itself stays
  EXPECT_EQ(after, 2);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("missing field"), std::string::npos);
}

TEST_F(SchedulerTest, UnscheduleUnknownIdsIsHarmless) {
  s().unschedule(0);
  s().unschedule(123456);
  EXPECT_FALSE(s().isScheduled(0));
  // An empty callback is not registered, and the id 0 returned for it means no timer.
  EXPECT_EQ(s().schedule({}, owner.token(), 1), 0u);
}

}  // namespace
}  // namespace engine
