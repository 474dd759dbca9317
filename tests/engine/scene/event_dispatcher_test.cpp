/*
 * Checks who hears a touch, a custom event or a key, in what order, and what happens when
 * listeners come and go during dispatch. Both fixtures use the dispatcher of the shared director.
 * Tests register handlers that mostly append to a log, send input through the test_input helpers,
 * the dispatcher or the director's queue, and compare the result, so an extra or misplaced call
 * shows up. Listeners belong to a node or a Lifetime, and taking down that owner removes them.
 */
#include "engine/scene/event_dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/test_input.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;
namespace ti = test_input;

// The log takes entries such as "pad:began". The result of a began handler says whether it claims
// the touch; swallow says whether a claimed touch is kept from the listeners after it.
class TouchTest : public EngineTest {
 protected:
  EventDispatcher& ev() { return director().events(); }

  // A full-canvas node whose listener logs its name for every phase it hears.
  Node* addPad(Node* parent, const std::string& name, int z = 0, bool claim = true, bool swallow = true) {
    auto* n = parent->addChild(std::make_unique<Node>(), z);
    n->setName(name);
    n->setContentSize({640, 960});
    ev().addTouchListener(n, handlers(name, claim, swallow));
    return n;
  }
  TouchHandlers handlers(const std::string& name, bool claim = true, bool swallow = true) {
    TouchHandlers h;
    // name and claim are captured by value because the handlers outlive this call and its
    // reference parameter.
    h.began = [this, name, claim](const Touch&) {
      log.push_back(name + ":began");
      return claim;
    };
    h.moved = [this, name](const Touch&) { log.push_back(name + ":moved"); };
    h.ended = [this, name](const Touch&) { log.push_back(name + ":ended"); };
    h.cancelled = [this, name](const Touch&) { log.push_back(name + ":cancelled"); };
    h.swallow = swallow;
    return h;
  }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The highest z claims and swallows, so the two pads under it log nothing, not even began.
TEST_F(TouchTest, TopmostHearsFirstAndSwallows) {
  addPad(scene, "low", 0);
  addPad(scene, "high", 5);
  addPad(scene, "mid", 0);  // later insertion at equal z draws above "low"
  ti::tap({10, 10});
  EXPECT_EQ(log, (Log{"high:began", "high:ended"}));
}

// "high" returns false and so gets no ended. "mid" claims without swallowing, which lets the touch
// go on to "low"; both claimers then hear the end, again from the top down.
TEST_F(TouchTest, NonSwallowingClaimersAllHearTheTouch) {
  addPad(scene, "low", 0, true, true);
  addPad(scene, "mid", 1, true, false);
  addPad(scene, "high", 2, false, false);  // looks but does not claim
  ti::tap({10, 10});
  EXPECT_EQ(log, (Log{"high:began", "mid:began", "low:began", "mid:ended", "low:ended"}));
}

// Hearing order is drawing order reversed: the child at z 0 draws over its parent, the child at z
// -1 beneath it. Nobody claims, so the touch runs through all three and no ended follows.
TEST_F(TouchTest, ChildDrawnAboveParentHearsFirstUnlessBelowIt) {
  auto* parent = addPad(scene, "parent", 0, false, false);
  addPad(parent, "above", 0, false, false);
  addPad(parent, "below", -1, false, false);
  ti::tap({10, 10});
  EXPECT_EQ(log, (Log{"above:began", "parent:began", "below:began"}));
}

// Lower numbers hear first, with negative ones before the scene graph and positive ones after it.
// The fixed listeners are registered as 5, -3, -10, so the expected order cannot come from
// insertion.
TEST_F(TouchTest, FixedPrioritiesSurroundTheSceneGraph) {
  Lifetime owner;
  addPad(scene, "graph", 0, false, false);
  ev().addFixedTouchListener(5, handlers("fixed5", false, false), owner.token());
  ev().addFixedTouchListener(-3, handlers("fixed-3", false, false), owner.token());
  ev().addFixedTouchListener(-10, handlers("fixed-10", false, false), owner.token());
  ti::touchBegan({1, 1});
  EXPECT_EQ(log, (Log{"fixed-10:began", "fixed-3:began", "graph:began", "fixed5:began"}));
}

TEST_F(TouchTest, SwallowingFixedListenerHidesTheSceneGraph) {
  Lifetime owner;
  addPad(scene, "graph");
  // Priority -1 comes before the graph, so the swallowed claim keeps the touch from a pad that
  // covers the whole canvas.
  ev().addFixedTouchListener(-1, handlers("modal"), owner.token());
  ti::tap({1, 1});
  EXPECT_EQ(log, (Log{"modal:began", "modal:ended"}));
}

// The pad itself is never hidden here, its parent is, so visibility has to be checked up through
// the ancestors. Showing the parent brings the pad back without a new registration.
TEST_F(TouchTest, HiddenOrOffstageNodesHearNothing) {
  auto* parent = scene->makeChild<Node>();
  addPad(parent, "hiddenChild");
  parent->setVisible(false);
  Node offstage;
  ev().addTouchListener(&offstage, handlers("offstage"));
  ti::tap({1, 1});
  EXPECT_TRUE(log.empty());
  parent->setVisible(true);
  ti::tap({1, 1});
  EXPECT_EQ(log, (Log{"hiddenChild:began", "hiddenChild:ended"}));
}

TEST_F(TouchTest, TouchCarriesStartPreviousAndCurrentLocation) {
  // The node is given no content size, yet it hears a touch at (10, 10): the dispatcher does no
  // hit test, so a handler that cares about position must test it in began.
  auto* n = scene->makeChild<Node>();
  std::vector<Touch> seen;
  TouchHandlers h;
  h.began = [&](const Touch& t) {
    seen.push_back(t);
    return true;
  };
  h.moved = [&](const Touch& t) { seen.push_back(t); };
  h.ended = [&](const Touch& t) { seen.push_back(t); };
  ev().addTouchListener(n, h);
  ti::touchBegan({10, 10});
  ti::touchMoved({20, 15});
  ti::touchEnded({30, 40});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].getPreviousLocation(), Vec2(10, 10));
  // (20, 15) - (10, 10) = (10, 5). The previous location is the last one reported, while the start
  // location stays at (10, 10) to the end.
  EXPECT_EQ(seen[1].getDelta(), Vec2(10, 5));
  EXPECT_EQ(seen[2].getLocation(), Vec2(30, 40));
  EXPECT_EQ(seen[2].getPreviousLocation(), Vec2(20, 15));
  EXPECT_EQ(seen[2].getStartLocation(), Vec2(10, 10));
  EXPECT_EQ(ev().activeTouchCount(), 0u);
}

TEST_F(TouchTest, MovedAndEndedGoToTheClaimerOnly) {
  addPad(scene, "looker", 1, false, false);
  addPad(scene, "claimer", 0);
  // Two steps give two moved calls. The looker sits on top but returned false from began, so it
  // drops out of the rest of the touch.
  ti::drag({0, 0}, {50, 50}, 2);
  EXPECT_EQ(log, (Log{"looker:began", "claimer:began", "claimer:moved", "claimer:moved", "claimer:ended"}));
}

TEST_F(TouchTest, ListenerRemovedDuringDispatchHearsNothingMore) {
  auto* top = scene->addChild(std::make_unique<Node>(), 1);
  auto* below = scene->makeChild<Node>();
  ListenerId belowId = ev().addTouchListener(below, handlers("below"));
  TouchHandlers h;
  h.began = [&](const Touch&) {
    log.push_back("top:began");
    // The dispatch is under way and would reach "below" next, as this handler does not claim; the
    // removal has to take effect at once.
    ev().removeListener(belowId);
    return false;
  };
  ev().addTouchListener(top, h);
  ti::tap({1, 1});
  EXPECT_EQ(log, (Log{"top:began"}));
}

TEST_F(TouchTest, ListenerRemovedByIdDuringDispatch) {
  Lifetime owner;
  ListenerId second = 0;
  TouchHandlers first;
  first.began = [&](const Touch&) {
    log.push_back("first");
    ev().removeListener(second);
    return false;
  };
  ev().addFixedTouchListener(-2, first, owner.token());
  // The id is known only after the first listener is registered, so that handler captures the
  // variable by reference and reads it when the touch comes.
  second = ev().addFixedTouchListener(-1, handlers("second"), owner.token());
  ti::tap({1, 1});
  EXPECT_EQ(log, (Log{"first"}));
  EXPECT_FALSE(ev().hasListener(second));
}

TEST_F(TouchTest, ListenerAddedDuringDispatchHearsFromTheNextTouch) {
  Lifetime owner;
  TouchHandlers adder;
  bool added = false;
  adder.began = [&](const Touch&) {
    // A listener at priority 1 would have its turn after this one at -1, yet it must not join the
    // running dispatch. The added flag keeps the second touch from registering another copy.
    if (!added) ev().addFixedTouchListener(1, handlers("late", false, false), owner.token());
    added = true;
    return false;
  };
  ev().addFixedTouchListener(-1, adder, owner.token());
  ti::touchBegan({1, 1}, 0);
  EXPECT_TRUE(log.empty());
  ti::touchBegan({1, 1}, 1);
  EXPECT_EQ(log, (Log{"late:began"}));
}

TEST_F(TouchTest, ClaimerWhoseNodeGoesAwayGetsCancelledOnce) {
  auto* n = addPad(scene, "pad");
  WeakHandle<Node> weak(n);
  ti::touchBegan({5, 5});
  // The cancel arrives during removeFromParent itself, before any frame. From then on the touch
  // has no claimer, so its move and end reach nobody.
  n->removeFromParent();
  EXPECT_EQ(log, (Log{"pad:began", "pad:cancelled"}));
  ti::touchMoved({6, 6});
  ti::touchEnded({6, 6});
  EXPECT_EQ(log.size(), 2u);
  frame();
  EXPECT_FALSE(weak.alive());
  ti::tap({5, 5});
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TouchTest, RemovingAnAncestorCancelsTheTouchOfADescendant) {
  auto* panel = scene->makeChild<Node>();
  addPad(panel, "pad");
  ti::touchBegan({5, 5});
  // The pad stays a child of the panel, so the cancel has to reach down the removed subtree.
  panel->removeFromParent();
  ti::touchEnded({5, 5});
  EXPECT_EQ(log, (Log{"pad:began", "pad:cancelled"}));
}

// A panel's nodes got their listeners at different times, between listeners of nodes that stay: taking the panel
// down drops every listener of its nodes and only those.
TEST_F(TouchTest, TakingDownAPanelDropsTheListenersOfItsNodesAndNoOthers) {
  auto* panel = scene->makeChild<Node>();
  Node* first = addPad(panel, "first");
  addPad(scene, "stays", -1, true, false);
  Node* second = addPad(panel, "second");
  ev().addCustomListener("e", [this](const nlohmann::json&) { log.push_back("first:e"); }, first);
  ev().addCustomListener("e", [this](const nlohmann::json&) { log.push_back("stays:e"); }, scene);
  ev().addKeyListener([this](KeyCode) { log.push_back("second:key"); }, second);
  // Three pads, two custom listeners and one key listener make six; the panel's nodes own four of
  // them, which leaves two after the removal.
  ASSERT_EQ(ev().listenerCount(), 6u);

  panel->removeFromParent();
  EXPECT_EQ(ev().listenerCount(), 2u);
  ti::tap({5, 5});
  ev().dispatchCustom("e");
  ev().dispatchKey(KeyCode::Back);
  EXPECT_EQ(log, (Log{"stays:began", "stays:ended", "stays:e"}));
}

// A node taken down while it holds a touch lets go of all its listeners before the touch's cancel handler runs:
// what that handler sends is not heard by the node's other listeners (the nodes taken down after it still hear it).
TEST_F(TouchTest, ANodeTakenDownHearsNothingItsOwnCancelledTouchSends) {
  auto* panel = scene->makeChild<Node>();
  Node* pad = panel->addChild(std::make_unique<Node>());
  pad->setContentSize({640, 960});
  TouchHandlers h = handlers("pad");
  h.cancelled = [this](const Touch&) {
    log.push_back("pad:cancelled");
    ev().dispatchCustom("closing");
  };
  ev().addCustomListener("closing", [this](const nlohmann::json&) { log.push_back("pad:early"); }, pad);
  ev().addTouchListener(pad, h);
  Node* label = panel->makeChild<Node>();
  ev().addCustomListener("closing", [this](const nlohmann::json&) { log.push_back("label:closing"); }, label);
  // The pad has one "closing" listener registered before its touch listener and one after, so the
  // silence of both shows that registration order plays no part.
  ev().addCustomListener("closing", [this](const nlohmann::json&) { log.push_back("pad:late"); }, pad);
  ev().addCustomListener("closing", [this](const nlohmann::json&) { log.push_back("scene:closing"); }, scene);

  ti::touchBegan({5, 5});
  panel->removeFromParent();
  EXPECT_EQ(log, (Log{"pad:began", "pad:cancelled", "label:closing", "scene:closing"}));
  // Only the scene's listener is left; the pad's three and the label's one are gone.
  EXPECT_EQ(ev().listenerCount(), 1u);
}

TEST_F(TouchTest, NodeDestroyedWithoutCleanupWhileHoldingATouch) {
  auto* n = addPad(scene, "pad");
  ti::touchBegan({5, 5});
  // detachFromParent hands over the node without cancelling its touch, so the node is destroyed
  // while the touch is still down. The later move and end must not reach its handlers.
  auto owned = n->detachFromParent();
  owned.reset();  // the listener dies with its node, silently
  ti::touchMoved({6, 6});
  ti::touchEnded({6, 6});
  EXPECT_EQ(log, (Log{"pad:began"}));
}

// A removal inside began outweighs the claim it returns: the node hears neither ended nor
// cancelled. On a removal inside ended the touch is already finishing, so no cancelled follows
// either.
TEST_F(TouchTest, NodeRemovingItselfInItsOwnHandlers) {
  for (const char* phase : {"began", "ended"}) {
    log.clear();
    auto* n = scene->makeChild<Node>();
    TouchHandlers h;
    std::string p = phase;
    h.began = [&, n, p](const Touch&) {
      log.push_back("began");
      if (p == "began") n->removeFromParent();
      return true;
    };
    h.ended = [&, n, p](const Touch&) {
      log.push_back("ended");
      if (p == "ended") n->removeFromParent();
    };
    h.cancelled = [&](const Touch&) { log.push_back("cancelled"); };
    ev().addTouchListener(n, h);
    ti::tap({1, 1});
    // A removed node is kept until the end of a frame, which lets its handler finish; this frame
    // clears it away before the next round.
    frame();
    if (p == "began")
      EXPECT_EQ(log, (Log{"began"}));
    else
      EXPECT_EQ(log, (Log{"began", "ended"}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
  }
}

TEST_F(TouchTest, DisabledListenerSkipsNewTouches) {
  auto* n = scene->makeChild<Node>();
  ListenerId id = ev().addTouchListener(n, handlers("pad"));
  // Disabling keeps the registration and its id, so enabling brings the same listener back.
  ev().setEnabled(id, false);
  ti::tap({1, 1});
  EXPECT_TRUE(log.empty());
  ev().setEnabled(id, true);
  ti::tap({1, 1});
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TouchTest, ThrowingBeganIsReportedAndTheNextListenerStillHears) {
  addPad(scene, "below", 0);
  auto* top = scene->addChild(std::make_unique<Node>(), 1);
  TouchHandlers h;
  // A throw counts as not claiming, so the touch goes on to "below", and the error is reported
  // once.
  h.began = [](const Touch&) -> bool { throw std::runtime_error("boom"); };
  ev().addTouchListener(top, h);
  ti::tap({1, 1});
  EXPECT_EQ(log, (Log{"below:began", "below:ended"}));
  ASSERT_EQ(errors.size(), 1u);
}

TEST_F(TouchTest, QueuedWindowTouchesArriveAtTheNextFrameInDesignCoordinates) {
  director().setWindowSize(1280, 1920);
  auto* n = scene->makeChild<Node>();
  Vec2 at;
  TouchHandlers h;
  h.began = [&](const Touch& t) {
    at = t.location;
    return true;
  };
  ev().addTouchListener(n, h);
  // In this window the scale is 2. x becomes 200 / 2 = 100, and the point lies 100 pixels above
  // the bottom edge, so y becomes 100 / 2 = 50.
  director().queueWindowTouch(TouchPhase::Began, 0, {200, 1920 - 100});
  // Still the default value, because a queued touch waits for the frame.
  EXPECT_EQ(at, Vec2());
  frame();
  EXPECT_EQ(at, Vec2(100, 50));
}

// ---------------------------------------------------------------- custom events and keys

class CustomEventTest : public EngineTest {
 protected:
  EventDispatcher& ev() { return director().events(); }
  Lifetime owner;
  std::vector<std::string> log;
};

// "a" is registered second but goes first with priority 1; "b" and "c" share priority 2 and keep
// their insertion order. Listeners of another event name hear nothing.
TEST_F(CustomEventTest, HeardInPriorityThenInsertionOrderWithPayload) {
  ev().addCustomListener(
      "NotificationRefreshDiamond", [&](const nlohmann::json& d) { log.push_back("b" + d.dump()); }, owner.token(), 2);
  ev().addCustomListener(
      "NotificationRefreshDiamond", [&](const nlohmann::json& d) { log.push_back("a" + d.dump()); }, owner.token(), 1);
  ev().addCustomListener(
      "NotificationRefreshDiamond", [&](const nlohmann::json&) { log.push_back("c"); }, owner.token(), 2);
  ev().addCustomListener(
      "Other", [&](const nlohmann::json&) { log.push_back("other"); }, owner.token());
  ev().dispatchCustom("NotificationRefreshDiamond", nlohmann::json{{"n", 5}});
  EXPECT_EQ(log, (Log{"a{\"n\":5}", "b{\"n\":5}", "c"}));
}

TEST_F(CustomEventTest, NullPayloadStaysNull) {
  // Starts false, so the test also fails if the listener is never called.
  bool wasNull = false;
  ev().addCustomListener(
      "e", [&](const nlohmann::json& d) { wasNull = d.is_null(); }, owner.token());
  ev().dispatchCustom("e");
  EXPECT_TRUE(wasNull);
}

// The log stays at a single "a" after each way of removal, and the final count of 0 shows that the
// entries are gone and not merely silent.
TEST_F(CustomEventTest, RemovalByIdByNameAndByOwner) {
  Lifetime shortLived;
  ListenerId a = ev().addCustomListener(
      "e", [&](const nlohmann::json&) { log.push_back("a"); }, owner.token());
  ev().addCustomListener(
      "e", [&](const nlohmann::json&) { log.push_back("b"); }, shortLived.token());
  ev().addCustomListener(
      "f", [&](const nlohmann::json&) { log.push_back("f"); }, owner.token());
  shortLived.end();
  ev().dispatchCustom("e");
  EXPECT_EQ(log, (Log{"a"}));
  ev().removeListener(a);
  ev().dispatchCustom("e");
  EXPECT_EQ(log, (Log{"a"}));
  ev().removeCustomListeners("f");
  ev().dispatchCustom("f");
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(ev().listenerCount(), 0u);
}

// The nested dispatch runs to its end inside the first handler, so "inner" comes before "third".
// "second" is removed before its turn and hears nothing.
TEST_F(CustomEventTest, ListenerRemovingAnotherDuringDispatchAndNestedDispatch) {
  ListenerId second = 0;
  ev().addCustomListener(
      "e",
      [&](const nlohmann::json&) {
        log.push_back("first");
        ev().removeListener(second);
        ev().dispatchCustom("inner");
      },
      owner.token(), 1);
  second = ev().addCustomListener(
      "e", [&](const nlohmann::json&) { log.push_back("second"); }, owner.token(), 2);
  ev().addCustomListener(
      "e", [&](const nlohmann::json&) { log.push_back("third"); }, owner.token(), 3);
  ev().addCustomListener(
      "inner", [&](const nlohmann::json&) { log.push_back("inner"); }, owner.token());
  ev().dispatchCustom("e");
  EXPECT_EQ(log, (Log{"first", "inner", "third"}));
}

TEST_F(CustomEventTest, NodeOwnedListenerGoesWithTheNode) {
  auto* n = scene->makeChild<Node>();
  ev().addCustomListener(
      "e", [&](const nlohmann::json&) { log.push_back("n"); }, n);
  ev().dispatchCustom("e");
  n->removeFromParent();
  ev().dispatchCustom("e");
  EXPECT_EQ(log, (Log{"n"}));
}

TEST_F(CustomEventTest, BackKeyThroughTheFrameQueue) {
  std::vector<KeyCode> keys;
  ev().addKeyListener([&](KeyCode k) { keys.push_back(k); }, owner.token());
  auto* offstageOwner = scene->makeChild<Node>();
  // The test holds the detached node, so it is alive but off stage, and its key listener must stay
  // silent for both presses.
  auto detached = offstageOwner->detachFromParent();
  ev().addKeyListener([&](KeyCode) { log.push_back("offstage"); }, detached.get());
  director().queueKey(KeyCode::Back);
  EXPECT_TRUE(keys.empty());
  frame();
  EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back}));
  test_input::pressBack();
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_TRUE(log.empty());
}

TEST_F(CustomEventTest, AHandlerThatTakesTheKeyEndsItsDispatch) {
  // Who hears one press, by which handler (priority order) takes it.
  struct Case {
    int taker;  // -1: none
    Log heard;
  };
  for (const Case& c : {Case{-1, {"p0", "p1", "p2"}}, Case{0, {"p0"}}, Case{1, {"p0", "p1"}}}) {
    SCOPED_TRACE(c.taker);
    // Ends with each round, which drops that case's handlers before the next case presses the key.
    Lifetime life;
    Log heard;
    // Registering 2, 0, 1 shows that priority sets the order. The handler for 2 returns nothing
    // and so cannot take the key. With taker 1, p0 returns false, p1 returns true and p2 is not
    // called.
    for (int p : {2, 0, 1}) {
      if (p == 2) {
        ev().addKeyListener([&heard](KeyCode) { heard.push_back("p2"); }, life.token(), p);
      } else {
        ev().addKeyHandler(
            [&heard, p, taker = c.taker](KeyCode) {
              heard.push_back("p" + std::to_string(p));
              return p == taker;
            },
            life.token(), p);
      }
    }
    test_input::pressBack();
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace
}  // namespace engine
