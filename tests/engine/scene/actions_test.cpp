/*
 * Checks how actions change a node over time by stepping a test clock and reading the node's state
 * afterwards. A test hands an action to a node in the scene, advances time with run() for a span
 * or frame() for a single step, then compares positions, colours, call counts or reported errors.
 * Callbacks write to local variables through references, so those variables must outlive the steps
 * that run them. The easing curve is tested as a plain function without a scene. The last group
 * has callbacks stop, remove or destroy the node whose action is being stepped.
 */
#include "engine/scene/actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

class ActionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The scene owns the node and this is only a borrowed pointer; it must hang in the scene
    // because actions of a node outside it do not advance. Tests that destroy the node must not
    // use the pointer afterwards.
    node = scene->makeChild<Node>();
  }
  Node* node = nullptr;
};

TEST_F(ActionsTest, MoveToReachesItsTargetExactlyAtItsDuration) {
  node->setPosition(0, 0);
  node->runAction(moveTo(1, {100, 50}));
  run(0.5);
  // Midway the value depends on where the frames fall, so a tolerance is allowed; at the end the
  // target itself is required, and the finished action must be gone from the node.
  EXPECT_NEAR(node->getPositionX(), 50, 0.5);
  run(0.5);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
  EXPECT_FLOAT_EQ(node->getPositionY(), 50);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, IntervalActionsEndOnTheirEndValues) {
  node->setScale(1);
  node->setRotation(350);
  node->setOpacity(255);
  node->setColor({255, 255, 255});
  node->runAction(scaleTo(0.5f, 2, 3));
  node->runAction(rotateTo(0.5f, 10));  // the short way: +20 degrees
  node->runAction(fadeTo(0.5f, 100));
  node->runAction(tintTo(0.5f, {10, 20, 30}));
  run(0.25);
  EXPECT_NEAR(node->getRotation(), 360, 0.5);
  run(0.25);
  EXPECT_FLOAT_EQ(node->getScaleX(), 2);
  EXPECT_FLOAT_EQ(node->getScaleY(), 3);
  // From 350 to 10 the short way is +20, so the angle ends at 370: it is not brought back into
  // 0..360.
  EXPECT_NEAR(node->getRotation(), 370, 1e-3);
  EXPECT_EQ(node->getOpacity(), 100);
  EXPECT_EQ(node->getColor(), (Color3{10, 20, 30}));
}

TEST_F(ActionsTest, ByActionsAreRelativeToTheStartValues) {
  node->setPosition(10, 10);
  node->setScale(2);
  node->setRotation(30);
  node->setColor({100, 100, 100});
  node->runAction(moveBy(0.5f, {5, -5}));
  node->runAction(scaleBy(0.5f, 1.5f));
  node->runAction(rotateBy(0.5f, -360));
  node->runAction(tintBy(0.5f, 50, -50, 200));
  run(0.5);
  EXPECT_FLOAT_EQ(node->getPositionX(), 15);
  EXPECT_FLOAT_EQ(node->getPositionY(), 5);
  // scaleBy multiplies, 2 * 1.5 = 3, while the other actions here add. The turn by -360 is kept in
  // full, 30 - 360 = -330, and not shortened as rotateTo does.
  EXPECT_FLOAT_EQ(node->getScaleX(), 3);
  EXPECT_NEAR(node->getRotation(), -330, 1e-3);
  EXPECT_EQ(node->getColor(), (Color3{150, 50, 255}));  // clamped at 255
}

TEST_F(ActionsTest, SequenceRunsPartsBackToBackAndCallsExactlyOnTime) {
  std::vector<double> callTimes;
  auto t0 = clock.monotonic();
  node->runAction(sequence(moveBy(1, {100, 0}), callFunc([&] { callTimes.push_back(clock.monotonic() - t0); }),
                           moveBy(1, {0, 100}), callFunc([&] { callTimes.push_back(clock.monotonic() - t0); })));
  run(1.5);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
  EXPECT_NEAR(node->getPositionY(), 50, 1);
  run(0.5);
  EXPECT_FLOAT_EQ(node->getPositionY(), 100);
  ASSERT_EQ(callTimes.size(), 2u);
  // A call runs in the frame that reaches its time, so it may come up to one frame of 1/60 s late;
  // the 1e-6 allows for rounding.
  EXPECT_NEAR(callTimes[0], 1.0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(callTimes[1], 2.0, 1.0 / 60 + 1e-6);
}

TEST_F(ActionsTest, SequenceInOneLongFrameRunsEveryPartOnce) {
  int calls = 0;
  node->runAction(sequence(delayTime(1), callFunc([&] { ++calls; }), moveTo(1, {7, 7}), callFunc([&] { ++calls; })));
  // One step of 100 s covers a sequence of 2 s: the time a part leaves over has to pass on to the
  // next within the same step, without skipping or repeating a call.
  frame(100);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(node->getPosition(), Vec2(7, 7));
}

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestPart) {
  node->runAction(spawn(moveTo(1, {100, 0}), fadeTo(2, 0)));
  run(1);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
  // After 1 s of 2 the fade from 255 is about halfway, near 127. The spawn counts as a single
  // action and stays until its longer part ends.
  EXPECT_GT(node->getOpacity(), 100);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  run(1);
  EXPECT_EQ(node->getOpacity(), 0);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

struct RepeatCase {
  unsigned times;
  double runSeconds;
  float frameStep;
  int expectedCalls;
};

class RepeatCounts : public ActionsTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatCounts, RoundsCompleteExactlyOnce) {
  const RepeatCase& c = GetParam();
  int calls = 0;
  // A round lasts 0.5 s, so 1.2 s completes the rounds ending at 0.5 and 1.0 and gives 2 calls,
  // while 2.0 s would have room for a fourth round that must not come. Zero times makes no call at
  // all.
  node->runAction(repeat(sequence(delayTime(0.5f), callFunc([&] { ++calls; })), c.times));
  run(c.runSeconds, c.frameStep);
  EXPECT_EQ(calls, c.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatCounts,
                         ::testing::Values(RepeatCase{3, 2.0, 1.0f / 60, 3}, RepeatCase{3, 1.2, 1.0f / 60, 2},
                                           RepeatCase{3, 50, 10, 3},  // one long frame finishes every round
                                           RepeatCase{1, 5, 0.1f, 1}, RepeatCase{0, 5, 0.1f, 0}));

TEST_F(ActionsTest, RepeatForeverKeepsGoingUntilStopped) {
  int calls = 0;
  node->runAction(repeatForever(sequence(delayTime(1), callFunc([&] { ++calls; }))));
  // The tenth round ends at 10 s; the extra 0.01 s keeps rounding in the summed steps from leaving
  // it unfinished.
  run(10.01);
  EXPECT_EQ(calls, 10);
  node->stopAllActions();
  run(5);
  EXPECT_EQ(calls, 10);
}

TEST_F(ActionsTest, RepeatForeverTurnsSmoothlyAcrossRounds) {
  node->runAction(repeatForever(rotateBy(1, 360)));
  run(2.5);
  // 2.5 rounds make 900 degrees, which leaves 180 after whole turns. At 60 frames a second one
  // frame is 6 degrees, so losing even one frame between rounds would exceed the tolerance of 1.
  EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 180, 1);
}

struct EaseCase {
  EaseRate::Kind kind;
  float rate;
  float t;
  float expected;
};

class EaseShapes : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseShapes, ShapeAtPoint) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(EaseRate::shape(c.kind, c.rate, c.t), c.expected, 1e-5);
}

using K = EaseRate::Kind;
// The points fit these curves: In is t^rate, 0.5^2 = 0.25; Out is t^(1/rate), 0.25^(1/2) = 0.5;
// InOut joins two halves, so rate 2 at 0.25 gives 0.5 * (2 * 0.25)^2 = 0.125.
INSTANTIATE_TEST_SUITE_P(Cases, EaseShapes,
                         ::testing::Values(EaseCase{K::In, 2, 0, 0}, EaseCase{K::In, 2, 1, 1},
                                           EaseCase{K::In, 2, 0.5f, 0.25f}, EaseCase{K::Out, 2, 0, 0},
                                           EaseCase{K::Out, 2, 1, 1}, EaseCase{K::Out, 2, 0.25f, 0.5f},
                                           EaseCase{K::InOut, 3, 0, 0}, EaseCase{K::InOut, 3, 1, 1},
                                           EaseCase{K::InOut, 3, 0.5f, 0.5f}, EaseCase{K::InOut, 2, 0.25f, 0.125f}));

TEST_F(ActionsTest, EasedMoveEndsOnTarget) {
  node->runAction(easeInOut(moveTo(1, {200, 0}), 2));
  run(0.25);
  // An even move would be at 50 by now; the eased one is near 0.125 * 200 = 25.
  EXPECT_LT(node->getPositionX(), 50);  // slow start
  run(0.75);
  EXPECT_FLOAT_EQ(node->getPositionX(), 200);
}

TEST_F(ActionsTest, InstantsAndBlink) {
  node->runAction(sequence(hide(), delayTime(0.1f), show(), place({3, 4})));
  // The short first step runs the instant hide() but stays inside the delay of 0.1 s, so show()
  // has not come yet.
  frame(0.01f);
  EXPECT_FALSE(node->isVisible());
  run(0.2);
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->getPosition(), Vec2(3, 4));

  int hiddenFrames = 0;
  node->runAction(blink(1, 5));
  for (int i = 0; i < 60; ++i) {
    frame();
    if (!node->isVisible()) ++hiddenFrames;
  }
  EXPECT_GT(hiddenFrames, 10);
  EXPECT_TRUE(node->isVisible());  // restored at the end
}

TEST_F(ActionsTest, TagsFindAndStopActions) {
  auto* a = node->runAction(moveBy(5, {100, 0}));
  a->setTag(3);
  node->runAction(fadeOut(5))->setTag(4);
  EXPECT_EQ(node->getActionByTag(3), a);
  // Stopped before any frame ran, so the move never changes the position, while the fade with the
  // other tag goes on.
  node->stopActionByTag(3);
  EXPECT_EQ(node->getActionByTag(3), nullptr);
  EXPECT_NE(node->getActionByTag(4), nullptr);
  run(1);
  EXPECT_FLOAT_EQ(node->getPositionX(), 0);
  EXPECT_LT(node->getOpacity(), 255);
}

TEST_F(ActionsTest, ActionsOfANodeOutsideTheSceneDoNotAdvance) {
  Node offstage;
  offstage.runAction(moveTo(1, {100, 0}));
  run(2);
  EXPECT_FLOAT_EQ(offstage.getPositionX(), 0);
}

TEST_F(ActionsTest, CloneRunsIndependently) {
  auto proto = sequence(moveBy(1, {10, 0}), moveBy(1, {0, 10}));
  auto* other = scene->makeChild<Node>();
  // The prototype is never run itself; each clone keeps its own progress and start values, so two
  // nodes can use it at the same time.
  node->runAction(proto->clone());
  other->runAction(proto->clone());
  run(2);
  EXPECT_EQ(node->getPosition(), Vec2(10, 10));
  EXPECT_EQ(other->getPosition(), Vec2(10, 10));
}

// ---------------------------------------------------------------- stopping inside a step

TEST_F(ActionsTest, CallFuncStoppingAllActionsOfItsNodeInsideItsOwnStep) {
  int later = 0;
  // The stop takes effect inside the running step: the second call would be due at once but must
  // not run, and the move added beside the sequence is dropped before it shifts the node.
  node->runAction(sequence(callFunc([&] { node->stopAllActions(); }), callFunc([&] { ++later; })));
  node->runAction(moveBy(1, {100, 0}));
  run(1);
  EXPECT_EQ(later, 0);
  EXPECT_FLOAT_EQ(node->getPositionX(), 0);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ActionStoppingItselfThroughItsNode) {
  Action* self = nullptr;
  int later = 0;
  // The lambda reads self by reference when it is called, which is after runAction() has returned
  // and filled it in.
  self =
      node->runAction(sequence(callFunc([&] { node->stopAction(self); }), delayTime(0.1f), callFunc([&] { ++later; })));
  run(1);
  EXPECT_EQ(later, 0);
}

TEST_F(ActionsTest, RemoveSelfInASequenceEndsItAndDestroysTheNodeAtFrameEnd) {
  int later = 0;
  // The handle tells whether the node still exists without touching it; node itself dangles once
  // run() has destroyed it.
  WeakHandle<Node> weak(node);
  node->runAction(sequence(delayTime(0.1f), removeSelf(), callFunc([&] { ++later; })));
  run(1);
  EXPECT_EQ(later, 0);
  EXPECT_FALSE(weak.alive());
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionsTest, NodeDestroyedOutrightInsideItsOwnAction) {
  // The callback takes the node out without cleanup and drops it, destroying it under its own action.
  std::unique_ptr<Node> holder;
  int later = 0;
  WeakHandle<Node> weak(node);
  // Detaching alone must not end the sequence: the second call still has to run in that same step,
  // since a node outside the scene gets no further ones. It then destroys the node, and the third
  // call must not follow.
  node->runAction(sequence(callFunc([&] { holder = node->detachFromParent(); }), callFunc([&] { holder.reset(); }),
                           callFunc([&] { ++later; })));
  node->runAction(moveBy(1, {1, 1}));
  run(0.5);
  EXPECT_FALSE(weak.alive());
  EXPECT_EQ(later, 0);
}

TEST_F(ActionsTest, ThrowingCallFuncIsReportedAndOtherActionsGoOn) {
  int after = 0;
  node->runAction(sequence(callFunc([] { throw std::runtime_error("bad reply"); }), callFunc([&] { ++after; })));
  node->runAction(moveTo(0.5f, {10, 0}));
  run(1);
  EXPECT_EQ(after, 1);  // the failing call is abandoned, the sequence goes on
  EXPECT_FLOAT_EQ(node->getPositionX(), 10);
  // Stops the test here if nothing was reported, because errors[0] below needs an entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad reply"), std::string::npos);
}

}  // namespace
}  // namespace engine
