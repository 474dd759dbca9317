/*
 * Checks how the director fits the design canvas into a window and in what order a frame does its
 * work. The window cases need no scene and use the shared director directly. The other tests start
 * from the fixture's reset director, register callbacks that write to a log or a counter, step
 * frames and compare. Callbacks hang on a Lifetime or a node, so some tests end that owner and
 * check that its callbacks went too.
 */
#include "engine/scene/director.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/test_input.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::LoggingNode;
using testing_support::RecordingRenderer;

// The scale is the smaller of w/640 and h/960, and the canvas is centred. A 320x960 window gives
// min(0.5, 1) = 0.5, so the canvas is 320x480 with (960 - 480) / 2 = 240 pixels free above and
// below.
struct FitCase {
  int w, h;
  float scale;
  Rect viewport;
};

class WindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, CommonScaleAndLetterbox) {
  const FitCase& c = GetParam();
  Director& d = director();
  d.setWindowSize(c.w, c.h);
  EXPECT_FLOAT_EQ(d.commonScale(), c.scale);
  EXPECT_EQ(d.viewport(), c.viewport);
  // Window corners of the canvas map onto the design canvas corners, y flipped.
  Vec2 bottomLeft = d.windowToDesign({c.viewport.minX(), c.viewport.maxY()});
  Vec2 topRight = d.windowToDesign({c.viewport.maxX(), c.viewport.minY()});
  EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
  EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
  EXPECT_NEAR(topRight.x, 640, 1e-3);
  EXPECT_NEAR(topRight.y, 960, 1e-3);
  // The round trip must also hold outside the canvas: in the 1280x960 window, (17, 33) lies in the
  // left bar and becomes design point (-303, 927).
  Vec2 back = d.designToWindow(d.windowToDesign({17, 33}));
  EXPECT_NEAR(back.x, 17, 1e-3);
  EXPECT_NEAR(back.y, 33, 1e-3);
  // This suite does not use EngineTest, so it puts the shared director's window size back itself.
  d.setWindowSize(640, 960);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowFit,
    ::testing::Values(FitCase{640, 960, 1, {0, 0, 640, 960}}, FitCase{1280, 1920, 2, {0, 0, 1280, 1920}},
                      FitCase{1280, 960, 1, {320, 0, 640, 960}},    // pillarbox
                      FitCase{320, 960, 0.5f, {0, 240, 320, 480}},  // letterbox
                      FitCase{750, 1334, 750.0f / 640, {0, (1334 - 960 * 750.0f / 640) / 2, 750, 960 * 750.0f / 640}}));

class DirectorTest : public EngineTest {
 protected:
  Lifetime owner;
};

// A node that logs its drawing, to see where drawing falls in the frame.
TEST_F(DirectorTest, FrameRunsInputTimersHooksDrawingThenDestruction) {
  std::vector<std::string> log;
  RecordingRenderer r;
  director().setRenderer(&r);
  auto* drawn = scene->addChild(std::make_unique<LoggingNode>("draw", &log));
  drawn->setContentSize({640, 960});
  TouchHandlers h;
  h.began = [&](const Touch&) {
    log.push_back("input");
    return false;
  };
  director().events().addTouchListener(drawn, h);
  auto* doomed = scene->makeChild<Node>();
  WeakHandle<Node> weakDoomed(doomed);
  // Delay 0 still fires in this frame. The removed node must outlive the hook that follows, as
  // destruction comes after drawing.
  director().scheduler().scheduleOnce(
      [&] {
        log.push_back("timer");
        doomed->removeFromParent();
      },
      owner.token(), 0);
  director().addFrameHook([&] { log.push_back(weakDoomed.alive() ? "hook(doomed alive)" : "hook(doomed gone)"); },
                          owner.token());
  director().queueTouch(TouchPhase::Began, 0, {5, 5});
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"input", "timer", "hook(doomed alive)", "draw"}));
  EXPECT_FALSE(weakDoomed.alive());
  EXPECT_EQ(r.frames, 1);
}

TEST_F(DirectorTest, FrameHooksFollowTheirOwnerAndSurviveChangesWhileRunning) {
  std::vector<std::string> log;
  Lifetime client;
  FrameHookId second = 0;
  director().addFrameHook(
      [&] {
        log.push_back("first");
        director().removeFrameHook(second);
        // Changes made during the pass differ in effect: "second" is skipped at once, while
        // "added" waits for the next frame.
        director().addFrameHook([&] { log.push_back("added"); }, owner.token());
      },
      client.token());
  second = director().addFrameHook([&] { log.push_back("second"); }, owner.token());
  EXPECT_EQ(director().frameHookCount(), 2u);
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(director().frameHookCount(), 2u);  // "second" went, "added" came
  client.end();
  EXPECT_EQ(director().frameHookCount(), 1u);  // gone with its owner, before the next frame purges it
  log.clear();
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"added"}));
}

TEST_F(DirectorTest, ThrowingHookDoesNotStopTheFrame) {
  int other = 0;
  // A hook that throws stays registered, so two frames report two errors.
  director().addFrameHook([] { throw std::runtime_error("completion failed"); }, owner.token());
  director().addFrameHook([&] { ++other; }, owner.token());
  frame();
  frame();
  EXPECT_EQ(other, 2);
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(DirectorTest, MainLoopStepReadsTheClock) {
  int fires = 0;
  director().scheduler().schedule([&](float) { ++fires; }, owner.token(), 0.5f);
  director().mainLoopStep();  // first step: dt 0
  clock.advance(0.5);
  director().mainLoopStep();
  EXPECT_EQ(fires, 1);
  clock.advance(0.25);
  director().mainLoopStep();
  EXPECT_EQ(fires, 1);
}

TEST_F(DirectorTest, ReplaceSceneExitsTheOldOneAndStopsItsTimers) {
  int oldTicks = 0, newTicks = 0;
  auto* oldChild = scene->makeChild<Node>();
  oldChild->schedule([&](float) { ++oldTicks; }, 0.1f);
  WeakHandle<Scene> oldScene(scene);
  auto* fresh = director().replaceScene(std::make_unique<Scene>());
  fresh->makeChild<Node>()->schedule([&](float) { ++newTicks; }, 0.1f);
  EXPECT_FALSE(oldChild->isRunning());
  // The old scene has left the stage but is destroyed later, by the frames of run(1). Its timer
  // never fires, while the new one fires 1 / 0.1 = 10 times.
  EXPECT_TRUE(oldScene.alive());
  run(1);
  EXPECT_FALSE(oldScene.alive());
  EXPECT_EQ(oldTicks, 0);
  EXPECT_EQ(newTicks, 10);
  EXPECT_EQ(director().getRunningScene(), fresh);
}

TEST_F(DirectorTest, TestHelpersFindAndTapNamedNodes) {
  auto* panel = scene->makeChild<Node>();
  panel->setPosition(100, 100);
  auto* button = panel->makeChild<Node>();
  button->setName("btn_ok");
  button->setContentSize({50, 20});
  button->setPosition(10, 10);
  int taps = 0;
  TouchHandlers h;
  // The handler does its own hit test on the world box, x 110 to 160 and y 110 to 130. The tap at
  // (10, 10) is not claimed, so it brings no ended call.
  h.began = [&](const Touch& t) {
    Rect box = button->getWorldBoundingBox();
    return box.contains(t.location);
  };
  h.ended = [&](const Touch&) { ++taps; };
  director().events().addTouchListener(button, h);
  Node* found = test_input::findInScene("btn_ok");
  ASSERT_EQ(found, button);
  // The parent's position counts: 100 + 10 + 50 / 2 = 135 and 100 + 10 + 20 / 2 = 120.
  EXPECT_EQ(test_input::centerOf(*found), Vec2(135, 120));
  test_input::tapNode(*found);
  test_input::tap({10, 10});  // outside
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace engine
