/*
 * Exercises scene nodes through their public calls, from coordinate conversion and cascaded colour
 * to draw order, child lookup, handles and removal. The first groups build small trees on the
 * stack and need no director; drawing is observed by visiting a root with a recording renderer or
 * a shared log. The tests on the running scene use the engine fixture instead, where time passes
 * only through frame() and run(). That matters for lifetime, because a removed node leaves its
 * parent at once but is destroyed only when the frame ends.
 */
#include "engine/scene/node.h"

#include <gtest/gtest.h>

#include "engine/scene/actions.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::LoggingNode;
using testing_support::RecordingRenderer;

// Compares each component on its own, so a failure shows which axis is off. The tolerance absorbs
// the float error that rotations and inverses bring in.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// ---------------------------------------------------------------- geometry

struct AnchorCase {
  Vec2 anchor;
  Vec2 scale;
  // Origin and size in the parent's space, with the origin at the lowest x and y even when the
  // node is mirrored.
  Rect expectedBox;
};

class AnchorPlacement : public ::testing::TestWithParam<AnchorCase> {};

// The position places the anchor, not the corner, so the box starts at position minus anchor times
// scaled size. With anchor (0.5, 0.5) and scale 2 the 100 by 50 content becomes 200 by 100, and
// the origin is (200 - 100, 300 - 50) = (100, 250).
TEST_P(AnchorPlacement, BoundingBoxInParentSpace) {
  const AnchorCase& c = GetParam();
  Node n;
  n.setContentSize({100, 50});
  n.setPosition(200, 300);
  n.setAnchorPoint(c.anchor);
  n.setScale(c.scale.x, c.scale.y);
  Rect box = n.getBoundingBox();
  EXPECT_NEAR(box.origin.x, c.expectedBox.origin.x, 1e-3);
  EXPECT_NEAR(box.origin.y, c.expectedBox.origin.y, 1e-3);
  EXPECT_NEAR(box.size.width, c.expectedBox.size.width, 1e-3);
  EXPECT_NEAR(box.size.height, c.expectedBox.size.height, 1e-3);
}

// In the mirrored cases the size stays positive and the origin moves instead: anchor (0, 0) with x
// scale -1 covers x from 100 to 200, so the box starts at 100.
INSTANTIATE_TEST_SUITE_P(Cases, AnchorPlacement,
                         ::testing::Values(AnchorCase{{0, 0}, {1, 1}, {200, 300, 100, 50}},
                                           AnchorCase{{0.5f, 0.5f}, {1, 1}, {150, 275, 100, 50}},
                                           AnchorCase{{1, 1}, {1, 1}, {100, 250, 100, 50}},
                                           AnchorCase{{0.5f, 0.5f}, {2, 2}, {100, 250, 200, 100}},
                                           // a negative scale mirrors about the anchor
                                           AnchorCase{{0, 0}, {-1, 1}, {100, 300, 100, 50}},
                                           AnchorCase{{0.5f, 0}, {1, -1}, {150, 250, 100, 50}}));

// Without a parent, the node's own transform is the whole way to world space. A positive angle
// turns the x axis down to (0, -1), which fixes the sign convention for setRotation.
TEST(NodeGeometry, RotationIsClockwiseWithYUp) {
  Node n;
  n.setRotation(90);
  expectNear(n.convertToWorldSpace({1, 0}), {0, -1});
  expectNear(n.convertToWorldSpace({0, 1}), {1, 0});
}

// The chain combines scale, rotation, an offset anchor and a mirrored, uneven scale, so an inverse
// applied in the wrong order or losing a sign would miss the starting point.
TEST(NodeGeometry, NodeWorldConversionRoundTripsThroughNestedParents) {
  Node root;
  auto* a = root.makeChild<Node>();
  a->setPosition(100, 50);
  a->setScale(2);
  a->setRotation(30);
  auto* b = a->makeChild<Node>();
  b->setPosition(10, 20);
  b->setContentSize({40, 40});
  b->setAnchorPoint({0.5f, 0.5f});
  b->setScale(-1, 0.5f);

  // Two corners of the content and one point outside it; conversion is not limited to the content
  // box.
  for (Vec2 local : {Vec2(0, 0), Vec2(40, 40), Vec2(-7, 13)}) {
    Vec2 world = b->convertToWorldSpace(local);
    expectNear(b->convertToNodeSpace(world), local);
  }
  // The anchor sits at the node's position in the parent's space.
  expectNear(b->convertToWorldSpace(b->getAnchorPointInPoints()), a->convertToWorldSpace({10, 20}));
  // The AR form measures from the anchor, so its {0, 0} is the same point as (20, 20) in the plain
  // form.
  expectNear(b->convertToWorldSpaceAR({0, 0}), a->convertToWorldSpace({10, 20}));
}

// The node starts at world (100 + 2 * 10, 100 + 2 * 5) = (120, 110). Under the new parent, which
// is rotated by 90 degrees at (300, 50), the same spot is local (-60, -180), so the position has
// to be recomputed during the move.
TEST(NodeGeometry, ReparentKeepsWorldPosition) {
  Node root;
  auto* from = root.makeChild<Node>();
  from->setPosition(100, 100);
  from->setScale(2);
  auto* to = root.makeChild<Node>();
  to->setPosition(300, 50);
  to->setRotation(90);
  auto* n = from->makeChild<Node>();
  n->setPosition(10, 5);
  n->setTag(7);
  Vec2 before = n->convertToWorldSpace({0, 0});

  n->reparent(to);
  EXPECT_EQ(n->getParent(), to);
  EXPECT_EQ(to->getChildByTag(7), n);
  EXPECT_EQ(from->getChildrenCount(), 0u);
  expectNear(n->convertToWorldSpace({0, 0}), before);
}

// Moving a node under its own child would cut both off from the root and close a cycle of
// ownership. The call leaves the tree as it was.
TEST(NodeGeometry, ReparentIntoOwnSubtreeIsRefused) {
  Node root;
  auto* a = root.makeChild<Node>();
  auto* b = a->makeChild<Node>();
  a->reparent(b);
  EXPECT_EQ(a->getParent(), &root);
  EXPECT_EQ(b->getParent(), a);
}

// ---------------------------------------------------------------- appearance

TEST(NodeAppearance, OpacityAndColourCascade) {
  // Displayed values are the products along the parent chain, scaled back by 255 with integer
  // division: 128 * 128 / 255 gives 64, and red is 255 * 128 / 255 = 128.
  Node root;
  root.setOpacity(128);
  root.setColor({255, 128, 0});
  auto* child = root.makeChild<Node>();
  child->setOpacity(128);
  child->setColor({128, 255, 255});
  EXPECT_EQ(child->getDisplayedOpacity(), 128 * 128 / 255);
  EXPECT_EQ(child->getDisplayedColor(), (Color3{128, 128, 0}));
  EXPECT_EQ(child->getOpacity(), 128);  // its own value is untouched
}

// The root is a plain node and records no call, so the single call comes from the leaf. Its alpha
// is 102 * 128 / 255 = 51, while the leaf's colour takes the root's tint.
TEST(NodeAppearance, VisitHandsDisplayedColourToDraw) {
  RecordingRenderer r;
  Node root;
  root.setOpacity(102);
  root.setColor({255, 0, 255});
  auto* leaf = root.addChild(std::make_unique<LoggingNode>("leaf", nullptr));
  leaf->setOpacity(128);
  root.visit(&r, Affine{}, Color4{});
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].color, (Color4{255, 0, 255, static_cast<uint8_t>(102 * 128 / 255)}));
}

// isVisible() reads the node's own flag alone; isVisibleUpToRoot() also needs every ancestor to be
// visible.
TEST(NodeAppearance, VisibleUpToRoot) {
  Node root;
  auto* a = root.makeChild<Node>();
  auto* b = a->makeChild<Node>();
  EXPECT_TRUE(b->isVisibleUpToRoot());
  a->setVisible(false);
  EXPECT_FALSE(b->isVisibleUpToRoot());
  EXPECT_TRUE(b->isVisible());
}

// ---------------------------------------------------------------- tree order

TEST(NodeTree, DrawOrderByZThenInsertionAndBelowParentForNegativeZ) {
  // The insertion order is mixed on purpose, so only sorting can give the expected log. Negative z
  // draws before the parent, equal z keeps insertion order, and a hidden node takes its whole
  // subtree out of the visit.
  std::vector<std::string> log;
  RecordingRenderer r;
  LoggingNode root("root", &log);
  root.addChild(std::make_unique<LoggingNode>("a1", &log), 1);
  root.addChild(std::make_unique<LoggingNode>("m1", &log), -1);
  root.addChild(std::make_unique<LoggingNode>("z0a", &log), 0);
  root.addChild(std::make_unique<LoggingNode>("z0b", &log), 0);
  root.addChild(std::make_unique<LoggingNode>("m2", &log), -2);
  auto* hidden = root.addChild(std::make_unique<LoggingNode>("hidden", &log), 5);
  hidden->setVisible(false);
  hidden->addChild(std::make_unique<LoggingNode>("underHidden", &log));
  root.visit(&r, Affine{}, Color4{});
  EXPECT_EQ(log, (std::vector<std::string>{"m2", "m1", "root", "z0a", "z0b", "a1"}));
}

// From a, b, c the first call gives b, c, a and the second b, a, c: a node whose z changes goes
// behind those already at that z.
TEST(NodeTree, SetLocalZOrderPutsNodeLastAmongEquals) {
  Node root;
  auto* a = root.makeChild<Node>();
  auto* b = root.makeChild<Node>();
  auto* c = root.makeChild<Node>();
  a->setLocalZOrder(1);
  c->setLocalZOrder(1);
  ASSERT_EQ(root.getChildrenCount(), 3u);
  EXPECT_EQ(root.getChildren()[0].get(), b);
  EXPECT_EQ(root.getChildren()[1].get(), a);
  EXPECT_EQ(root.getChildren()[2].get(), c);
}

// The getChildBy calls look at direct children only, while findDescendant goes deeper, so "deep"
// is found by the latter alone.
TEST(NodeTree, LookupByTagNameAndDescendant) {
  Node root;
  auto* a = root.addChild(std::make_unique<Node>(), 0, 11);
  a->setName("a");
  auto* deep = a->makeChild<Node>();
  deep->setName("deep");
  EXPECT_EQ(root.getChildByTag(11), a);
  EXPECT_EQ(root.getChildByName("a"), a);
  EXPECT_EQ(root.getChildByName("deep"), nullptr);
  EXPECT_EQ(root.findDescendant("deep"), deep);
  EXPECT_EQ(root.getChildByTag(kInvalidTag), nullptr);
}

// ---------------------------------------------------------------- clip hooks

class ClipNode : public LoggingNode {
 public:
  using LoggingNode::LoggingNode;
  // The clip rectangle is handed over in world space, so the node's 10 by 10 area goes through the
  // world transform first. The pop in afterChildren must match this push.
  void beforeChildren(Renderer& r, const Affine& world) override { r.pushClip(world.applyRect({0, 0, 10, 10})); }
  void afterChildren(Renderer& r, const Affine&) override { r.popClip(); }
};

// The child with z -1 draws before its parent, yet still inside the clip. The three rects between
// push and pop are therefore below, the node itself and above.
TEST(NodeTree, ClipHooksBracketOwnDrawingAndAllChildren) {
  RecordingRenderer r;
  ClipNode clip("clip", nullptr);
  clip.addChild(std::make_unique<LoggingNode>("below", nullptr), -1);
  clip.addChild(std::make_unique<LoggingNode>("above", nullptr), 1);
  clip.visit(&r, Affine{}, Color4{});
  std::vector<std::string> kinds;
  for (auto& c : r.calls) kinds.push_back(c.what);
  EXPECT_EQ(kinds, (std::vector<std::string>{"push", "rect", "rect", "rect", "pop"}));
}

// ---------------------------------------------------------------- handles and lifetime

TEST(NodeHandles, ResolveUntilDestroyedAndNeverToASuccessor) {
  // Both kinds of handle are taken while the node lives and asked again after it is gone, when
  // they must give null instead of a dangling pointer.
  auto n = std::make_unique<Node>();
  WeakHandle<Node> weak(n.get());
  NodeHandle raw = n->handle();
  EXPECT_EQ(weak.get(), n.get());
  n.reset();
  EXPECT_EQ(weak.get(), nullptr);
  // A new node may take the same registry slot; the old handle must not see it.
  auto successor = std::make_unique<Node>();
  EXPECT_EQ(raw.get(), nullptr);
  EXPECT_FALSE(weak.alive());
  EXPECT_EQ(NodeHandle().get(), nullptr);
}

// The token is declared outside the block so that it outlives the node and can be asked after the
// node's destructor has run.
TEST(NodeHandles, LifetimeTokenDiesWithNode) {
  LifetimeToken token;
  {
    Node n;
    token = n.lifetimeToken();
    EXPECT_TRUE(token.alive());
  }
  EXPECT_FALSE(token.alive());
}

class NodeInScene : public EngineTest {};

// Counts scene entries and exits in the caller's variables. The overrides call the base version
// first, so the node's own enter or exit handling still takes place.
class CountingNode : public Node {
 public:
  explicit CountingNode(int* enters, int* exits) : enters_(enters), exits_(exits) {}
  void onEnter() override {
    Node::onEnter();
    ++*enters_;
  }
  void onExit() override {
    Node::onExit();
    ++*exits_;
  }

 private:
  int* enters_;
  int* exits_;
};

// The counting node sits one level below the node being moved, so the counts show that entering
// and leaving reach the whole subtree. detachFromParent() hands ownership to the caller, which
// gives it back to the scene.
TEST_F(NodeInScene, EnterAndExitFollowTheRunningScene) {
  int enters = 0, exits = 0;
  auto* parent = scene->makeChild<Node>();
  auto* n = parent->addChild(std::make_unique<CountingNode>(&enters, &exits));
  EXPECT_TRUE(n->isRunning());
  EXPECT_EQ(enters, 1);
  auto owned = parent->detachFromParent();
  EXPECT_FALSE(n->isRunning());
  EXPECT_EQ(exits, 1);
  scene->addChild(std::move(owned));
  EXPECT_TRUE(n->isRunning());
  EXPECT_EQ(enters, 2);
}

// Separates the two stages of removal: detaching, cleanup and the end of the lifetime token happen
// at once, while the memory stays valid until frame() ends. The child goes together with its
// parent.
TEST_F(NodeInScene, RemovalDetachesAtOnceAndDestroysAtEndOfFrame) {
  auto* n = scene->makeChild<Node>();
  auto* child = n->makeChild<Node>();
  WeakHandle<Node> weak(n), weakChild(child);
  LifetimeToken token = n->lifetimeToken();
  n->removeFromParent();
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_TRUE(weak.alive());  // still an object until the frame ends
  EXPECT_FALSE(n->isRunning());
  EXPECT_TRUE(n->isCleanedUp());
  EXPECT_FALSE(token.alive());  // but its subscriptions are over
  frame();
  EXPECT_FALSE(weak.alive());
  EXPECT_FALSE(weakChild.alive());
}

TEST_F(NodeInScene, RemoveByTagAndRemoveAll) {
  scene->addChild(std::make_unique<Node>(), 0, 1);
  scene->addChild(std::make_unique<Node>(), 0, 2);
  scene->addChild(std::make_unique<Node>(), 0, 3);
  scene->removeChildByTag(2);
  EXPECT_EQ(scene->getChildrenCount(), 2u);
  EXPECT_EQ(scene->getChildByTag(2), nullptr);
  scene->removeAllChildren();
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  // One node from the removal by tag and two from removeAllChildren() wait here for the end of the
  // frame.
  EXPECT_EQ(director().pendingDestruction(), 3u);
  frame();
  EXPECT_EQ(director().pendingDestruction(), 0u);
}

// The first 0.5 s gives one tick and about a quarter of the move. The 2 s off stage count for
// nothing, and the last 1.5 s bring the remaining three ticks and complete the 2 s action at x =
// 100.
TEST_F(NodeInScene, DetachWithoutCleanupKeepsActionsAndTimersPausedUntilReadded) {
  auto* n = scene->makeChild<Node>();
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 0.5f);
  n->runAction(moveBy(2, {100, 0}));
  run(0.5);
  EXPECT_EQ(ticks, 1);
  float xAtDetach = n->getPositionX();

  auto owned = n->detachFromParent();
  run(2);
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(n->getPositionX(), xAtDetach);

  scene->addChild(std::move(owned));
  run(1.5);
  EXPECT_EQ(ticks, 4);
  EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Removes itself from inside update(), while the scheduler is still in the middle of calling it.
class SelfRemovingNode : public Node {
 public:
  explicit SelfRemovingNode(int* updates) : updates_(updates) {}
  void update(float) override {
    ++*updates_;
    removeFromParent();
  }

 private:
  int* updates_;
};

// The node is destroyed by the end of the frame that updated it, so the second frame must not call
// it again.
TEST_F(NodeInScene, NodeRemovingItselfInItsOwnUpdate) {
  int updates = 0;
  auto* n = scene->addChild(std::make_unique<SelfRemovingNode>(&updates));
  n->scheduleUpdate();
  WeakHandle<Node> weak(n);
  frame();
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(weak.alive());
  frame();
  EXPECT_EQ(updates, 1);
}

// At 0.1 s over one second the timer would fire about ten times; removal from the first callback
// ends it. Destruction waits for the end of the frame, so the node is still valid when the
// callback returns.
TEST_F(NodeInScene, NodeRemovingItselfInItsOwnTimer) {
  auto* n = scene->makeChild<Node>();
  WeakHandle<Node> weak(n);
  int fired = 0;
  n->schedule(
      [&, n](float) {
        ++fired;
        n->removeFromParent();
        EXPECT_TRUE(weak.alive());  // not under its own callback
      },
      0.1f);
  run(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(weak.alive());
}

}  // namespace
}  // namespace engine
