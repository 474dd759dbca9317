// Frames draw only when something on screen changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actions.h"
#include "engine/scene/allocation_count.h"
#include "engine/scene/engine_fixture.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/sprite.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::RecordingRenderer;

class RedrawTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    director().setRenderer(&renderer);
    sprite = scene->addChild(std::make_unique<Sprite>("redraw_icon.png"));
    sprite->setPosition(100, 100);
    label = scene->addChild(std::make_unique<Label>("12:00:00", 24));
    label->setPosition(320, 480);
    bar = scene->addChild(std::make_unique<ProgressBar>("redraw_bar.png"));
    bar->setPercentage(50);
    // A clock that ticks without showing anything new, as a countdown does between its changes.
    scene->schedule([this](float) { label->setString(label->getString()); }, 0.1f);
    frame();
    frame();
  }
  void TearDown() override {
    director().setRenderer(nullptr);
    director().setAmbientFrameInterval(0);
    EngineTest::TearDown();
  }
  // Frames drawn over n frames.
  int drawnOver(int n) {
    int before = renderer.frames;
    for (int i = 0; i < n; ++i) frame();
    return renderer.frames - before;
  }

  RecordingRenderer renderer;
  Sprite* sprite = nullptr;
  Label* label = nullptr;
  ProgressBar* bar = nullptr;
};

TEST_F(RedrawTest, AFrameWithNothingNewDrawsNothingAndAllocatesNothing) {
  const auto calls = renderer.calls.size();
  const uint64_t frames = director().drawnFrames();
  const uint64_t allocations = testing_support::allocationCount();
  for (int i = 0; i < 120; ++i) frame();
  const uint64_t made = testing_support::allocationCount() - allocations;
  EXPECT_EQ(director().drawnFrames(), frames);
  EXPECT_EQ(renderer.calls.size(), calls);
  EXPECT_EQ(made, 0u);
  EXPECT_FALSE(director().redrawPending());
}

TEST_F(RedrawTest, EachKindOfChangeDrawsOneFrame) {
  struct Case {
    std::string name;
    std::function<void()> change;
    int drawn;  // frames drawn over the next ten
  };
  const std::vector<Case> cases = {
      {"move", [this] { sprite->setPosition(101, 100); }, 1},
      {"same place", [this] { sprite->setPosition(sprite->getPosition()); }, 0},
      {"hide", [this] { sprite->setVisible(!sprite->isVisible()); }, 1},
      {"fade", [this] { sprite->setOpacity(sprite->getOpacity() == 255 ? 128 : 255); }, 1},
      {"tint", [this] { label->setColor({255, 0, 0}); }, 1},
      {"scale", [this] { sprite->setScale(1.5f); }, 1},
      {"rotation", [this] { sprite->setRotation(30); }, 1},
      {"new text", [this] { label->setString("11:59:59"); }, 1},
      {"same text", [this] { label->setString(label->getString()); }, 0},
      {"other frame", [this] { sprite->setSpriteFrame("redraw_other.png"); }, 1},
      {"progress", [this] { bar->setPercentage(75); }, 1},
      {"new node", [this] { scene->makeChild<Node>(); }, 1},
      {"node off stage", [] { Node loose; loose.setPosition(5, 5); }, 0},
      {"removed node", [this] { bar->removeFromParent(); }, 1},
      {"reordered", [this] { sprite->setLocalZOrder(5); }, 1},
      {"touch", [] { director().queueTouch(TouchPhase::Began, 0, {1, 1}); }, 1},
      {"window size", [] { director().setWindowSize(640, 960); }, 1},
      {"timer only", [this] { scene->scheduleOnce([] {}, 0.05f); }, 0},
      // An action draws each frame while it moves, and stops drawing when it is done.
      {"action", [this] { sprite->runAction(moveBy(5.0f / 60, {5, 0})); }, 5},
      {"waiting action", [this] { sprite->runAction(delayTime(0.1f)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(drawnOver(5), 0);
    c.change();
    EXPECT_EQ(drawnOver(10), c.drawn);
    TearDown();
  }
}

// What changes inside a hidden node is not on screen: a fight playing on a tab the player is not on draws no
// frame; hiding and showing again does.
TEST_F(RedrawTest, ChangesUnderAHiddenNodeDrawNothingUntilItShowsAgain) {
  Node* tab = scene->makeChild<Node>();
  Sprite* inside = tab->addChild(std::make_unique<Sprite>("redraw_icon.png"));
  ASSERT_EQ(drawnOver(2), 1);  // the new nodes
  tab->setVisible(false);
  EXPECT_EQ(drawnOver(3), 1);
  inside->setPosition(40, 40);
  inside->runAction(moveBy(5.0f / 60, {5, 0}));
  tab->makeChild<Node>();
  EXPECT_EQ(drawnOver(10), 0);
  inside->setVisible(false);
  inside->setVisible(true);
  EXPECT_EQ(drawnOver(3), 0) << "hidden twice over";
  tab->setVisible(true);
  EXPECT_EQ(drawnOver(3), 1);
  inside->setVisible(false);
  EXPECT_EQ(drawnOver(3), 1);
  sprite->setVisible(false);
  sprite->setPosition(7, 7);
  EXPECT_EQ(drawnOver(3), 1) << "the hide only";
}

TEST_F(RedrawTest, AShotDrawsOnDemandWhateverChanged) {
  ASSERT_EQ(drawnOver(3), 0);
  EXPECT_TRUE(director().drawNow());
  EXPECT_EQ(renderer.frames, 2);  // the set-up's first frame, and the shot
  director().setRenderer(nullptr);
  EXPECT_FALSE(director().drawNow()) << "nothing to draw into";
}

TEST_F(RedrawTest, DecorationsAloneDrawAtTheAmbientRateAndAnyOtherChangeAtOnce) {
  director().setAmbientFrameInterval(1.0 / 30);
  auto* decoration = scene->addChild(std::make_unique<Node>());
  decoration->setAmbient(true);
  auto* cloud = decoration->addChild(std::make_unique<Sprite>("redraw_icon.png"));
  ASSERT_EQ(drawnOver(3), 1) << "the new node";
  cloud->runAction(repeatForever(moveBy(1, {60, 0})));
  EXPECT_EQ(drawnOver(60), 30) << "every other frame of a 60 a second loop";
  // Anything else that changes is drawn by the next frame, the decoration as it stands with it.
  const int before = renderer.frames;
  sprite->setPosition(200, 200);
  frame();
  EXPECT_EQ(renderer.frames, before + 1);
  director().setAmbientFrameInterval(0);
  EXPECT_EQ(drawnOver(10), 10) << "without an ambient rate a decoration draws every frame";
  cloud->stopAllActions();
  frame();
  EXPECT_EQ(drawnOver(10), 0);
}

// A decoration with a rate of its own moves (and so draws) only at its steps, on one grid of the director's time
// for every decoration, and each step takes all the time that passed since the last: nothing of its motion is lost.
TEST_F(RedrawTest, APacedDecorationMovesAtItsOwnStepsAndKeepsItsTime) {
  director().setAmbientFrameInterval(1.0 / 30);
  auto* hand = scene->addChild(std::make_unique<Sprite>("redraw_icon.png"));
  hand->setAmbientRate(10);
  auto* glow = scene->addChild(std::make_unique<Node>());
  glow->setAmbientRate(15);
  auto* ring = glow->addChild(std::make_unique<Sprite>("redraw_icon.png"));  // paced by its decoration
  frame();  // the third frame of the test: both start moving with the fourth
  hand->runAction(moveBy(1, {60, 0}));
  ring->runAction(repeatForever(moveBy(1, {0, 60})));
  int drawn = 0;
  float lastX = 0, lastY = 0;
  for (int n = 4; n <= 33; ++n) {
    const int before = renderer.frames;
    frame();
    drawn += renderer.frames - before;
    // Steps at every 0.1 s and every 1/15 s of the director's time, i.e. every sixth and fourth frame.
    const float moved = static_cast<float>(n - 3);  // 60 units a second, one a frame
    if (n % 6 == 0) {
      EXPECT_NEAR(hand->getPosition().x, moved, 1e-3) << "frame " << n;
    } else {
      EXPECT_EQ(hand->getPosition().x, lastX) << "frame " << n;
    }
    if (n % 4 == 0) {
      EXPECT_NEAR(ring->getPosition().y, moved, 1e-3) << "frame " << n;
    } else {
      EXPECT_EQ(ring->getPosition().y, lastY) << "frame " << n;
    }
    lastX = hand->getPosition().x;
    lastY = ring->getPosition().y;
  }
  // One picture per frame in which either stepped: 8 of the ring's and 5 of the hand's, two of them shared.
  EXPECT_EQ(drawn, 11);
  // Unpaced (headless runs, tests), a decoration moves at every frame.
  director().setAmbientFrameInterval(0);
  frame();
  EXPECT_GT(hand->getPosition().x, lastX);
}

}  // namespace
}  // namespace engine
