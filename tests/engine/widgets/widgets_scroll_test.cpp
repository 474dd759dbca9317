#include <gtest/gtest.h>

#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "engine/scene/test_input.h"
#include "widgets_fixture.h"

namespace engine {
namespace {

using testing_support::RecordingRenderer;
using testing_support::WidgetTest;
namespace ti = test_input;

// A 200x200 view at (100, 100) onto a 200x600 list scrolled to its top, over a full-screen layer that counts
// every touch reaching it. Row buttons sit at container y 50, 150, ..., 550 (row 5 at the top).
class ScrollTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    below = scene->makeChild<Layer>();
    below->setContentSize({640, 960});
    TouchHandlers h;
    h.began = [this](const Touch&) {
      ++belowTouches;
      return true;
    };
    h.swallow = true;
    director().events().addTouchListener(below, h);

    auto container = std::make_unique<Layer>();
    container->setContentSize({200, 600});
    view = scene->makeChild<ScrollView>(Size(200, 200), std::move(container));
    view->setPosition(100, 100);
    view->setContentOffset({0, -400});
    view->setOnScroll([this](ScrollView&) { ++scrolls; });
    for (int i = 0; i < 6; ++i) {
      auto* b = view->getContainer()->makeChild<Button>("", Size(100, 60));
      b->setPosition(100, 50 + 100 * static_cast<float>(i));
      b->setTag(i);
      b->setOnTouchUpInside([this](Button& sender) { pressed.push_back(sender.getTag()); });
      buttons.push_back(b);
    }
    scrolls = 0;
  }
  Vec2 offset() const { return view->getContentOffset(); }

  Layer* below = nullptr;
  ScrollView* view = nullptr;
  std::vector<Button*> buttons;
  std::vector<int> pressed;
  int belowTouches = 0;
  int scrolls = 0;
};

TEST_F(ScrollTest, ADragScrollsAlongTheViewsDirectionOnly) {
  ti::drag({280, 150}, {320, 250});  // starts on no button
  EXPECT_EQ(offset(), Vec2(0, -300));
  EXPECT_GT(scrolls, 0);
  EXPECT_TRUE(view->isDragging());
}

TEST_F(ScrollTest, AButtonInsideFiresOnATapButNotAfterADragThatStartedOnIt) {
  // Row 5 (container y 550) shows at world y 100 + 550 - 400 = 250.
  Vec2 row5 = ti::centerOf(*buttons[5]);
  EXPECT_FLOAT_EQ(row5.y, 250);
  ti::tap(row5);
  EXPECT_EQ(pressed, std::vector<int>{5});

  ti::drag(row5, row5 + Vec2(0, -60));  // up-side down: pulls the list down past its top edge
  EXPECT_EQ(pressed, std::vector<int>{5});
  EXPECT_NE(offset().y, -400.0f);
  EXPECT_FALSE(buttons[5]->isHighlighted());
}

TEST_F(ScrollTest, ASmallWobbleIsStillATap) {
  Vec2 row5 = ti::centerOf(*buttons[5]);
  ti::touchBegan(row5);
  ti::touchMoved(row5 + Vec2(3, 2));
  ti::touchEnded(row5 + Vec2(3, 2));
  EXPECT_EQ(pressed, std::vector<int>{5});
  EXPECT_EQ(offset(), Vec2(0, -400));
}

TEST_F(ScrollTest, TouchesOutsideTheVisibleRectangleAreIgnored) {
  // Row 1 (container y 150) lies at world y -150: scrolled out below the view, over what lies below it.
  Vec2 hidden = ti::centerOf(*buttons[1]);
  ASSERT_LT(hidden.y, 100);
  EXPECT_FALSE(buttons[1]->acceptsTouchAt(hidden));
  ti::tap(hidden);
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(belowTouches, 1);  // what is drawn there hears it

  // A world clip rectangle on a button works the same way.
  buttons[5]->setTouchClipRect(Rect(0, 0, 640, 200));
  ti::tap(ti::centerOf(*buttons[5]));
  EXPECT_TRUE(pressed.empty());
}

TEST_F(ScrollTest, NoTouchInsideTheViewLeaksToWhatLiesBelow) {
  ti::tap({280, 120});                 // empty part of the view
  ti::tap(ti::centerOf(*buttons[5]));  // a button (swallowing)
  buttons[4]->setSwallowTouches(false);
  ti::tap(ti::centerOf(*buttons[4]));  // a button that lets touches through
  ti::drag({280, 150}, {280, 260});    // a drag
  EXPECT_EQ(belowTouches, 0);
  EXPECT_EQ(pressed, (std::vector<int>{5, 4}));
  ti::tap({50, 50});  // outside the view
  EXPECT_EQ(belowTouches, 1);
}

TEST_F(ScrollTest, ANonSwallowingButtonStillScrollsOnce) {
  buttons[5]->setSwallowTouches(false);
  Vec2 row5 = ti::centerOf(*buttons[5]);
  ti::drag(row5, row5 + Vec2(0, 100));  // the view hears the touch from the button and by itself
  EXPECT_EQ(offset(), Vec2(0, -300));   // but moves once per move
  EXPECT_TRUE(pressed.empty());
}

TEST_F(ScrollTest, BouncesBackPastAnEdgeAndHoldsTheEdgeWithoutBounce) {
  ti::drag({150, 250}, {150, 130});  // pulls the top of the list down: past the edge
  EXPECT_LT(offset().y, -400);
  run(2.0);
  EXPECT_FLOAT_EQ(offset().y, -400);

  view->setBounceable(false);
  ti::drag({150, 250}, {150, 130});
  EXPECT_FLOAT_EQ(offset().y, -400);
  ti::drag({150, 120}, {150, 290});
  run(2.0);
  EXPECT_LE(offset().y, 0);
  EXPECT_GE(offset().y, -400);
}

TEST_F(ScrollTest, ContentOffsetWithAndWithoutAnimation) {
  view->setContentOffset({0, -100});
  EXPECT_EQ(offset(), Vec2(0, -100));
  EXPECT_EQ(scrolls, 1);
  view->setContentOffset({0, -300}, true);
  EXPECT_EQ(offset(), Vec2(0, -100));
  EXPECT_TRUE(view->isMoving());
  run(0.1);
  EXPECT_GT(offset().y, -300);
  EXPECT_LT(offset().y, -100);
  run(0.2);
  EXPECT_EQ(offset(), Vec2(0, -300));
  EXPECT_FALSE(view->isMoving());
}

TEST_F(ScrollTest, TouchOffLetsTouchesThrough) {
  view->setTouchEnabled(false);
  ti::drag({280, 150}, {280, 250});
  EXPECT_EQ(offset(), Vec2(0, -400));
  EXPECT_EQ(belowTouches, 1);
}

TEST_F(ScrollTest, TellsANodeInsideThatItIsInsideAndWhatItShows) {
  auto visible = visibleRectFor(buttons[2]);
  ASSERT_TRUE(visible.has_value());
  EXPECT_EQ(*visible, Rect(100, 100, 200, 200));
  EXPECT_EQ(enclosingScrollView(buttons[2]), view);
  EXPECT_FALSE(visibleRectFor(below).has_value());
  view->setPosition(120, 80);
  EXPECT_EQ(view->visibleWorldRect(), Rect(120, 80, 200, 200));
}

TEST_F(ScrollTest, AShortListRestsAtItsTop) {
  view->getContainer()->setContentSize({200, 120});
  EXPECT_EQ(view->minContainerOffset(), Vec2(0, 80));
  EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 80));
  view->setBounceable(false);
  view->setContentOffset({0, 0});
  EXPECT_EQ(offset(), Vec2(0, 80));
}

TEST_F(ScrollTest, ClipsItsContentToTheView) {
  RecordingRenderer r;
  director().setRenderer(&r);
  frame();
  auto push = std::find_if(r.calls.begin(), r.calls.end(), [](const auto& c) { return c.what == "push"; });
  ASSERT_NE(push, r.calls.end());
  EXPECT_EQ(push->rect, Rect(100, 100, 200, 200));
  EXPECT_EQ(std::count_if(r.calls.begin(), r.calls.end(), [](const auto& c) { return c.what == "pop"; }), 1);
  director().setRenderer(nullptr);
}

// The view shows container y 400..600. A long list costs only its visible rows: what lies wholly outside the
// view, even grown by its own size, is not walked; what may still reach in is; a node without a size (a plain
// group) is always walked, and so are its children.
TEST_F(ScrollTest, RowsFarOutsideTheClipAreNotWalked) {
  std::vector<std::string> drawn;
  auto add = [&](Node* parent, const std::string& name, float y, Size size) {
    auto* n = parent->makeChild<testing_support::LoggingNode>(name, &drawn);
    n->setContentSize(size);
    n->setPosition(0, y);
    return n;
  };
  Node* c = view->getContainer();
  add(c, "far", 10, {20, 20});
  add(c, "reaching", 350, {100, 40});  // its box ends 10 below the view, its margin reaches in
  add(c, "inside", 450, {100, 40});
  auto* group = c->makeChild<Node>();
  add(group, "grouped", 500, {20, 20});
  RecordingRenderer r;
  director().setRenderer(&r);
  frame();
  EXPECT_EQ(drawn, (std::vector<std::string>{"reaching", "inside", "grouped"}));

  // Without the clip everything is shown, so everything is walked.
  drawn.clear();
  view->setClippingToBounds(false);
  requestRedraw();
  frame();
  EXPECT_EQ(drawn, (std::vector<std::string>{"far", "reaching", "inside", "grouped"}));
  director().setRenderer(nullptr);
}

TEST_F(ScrollTest, TheMouseWheelScrollsTheListUnderThePointer) {
  // The list opens at its top (offset -400); its end is at offset 0.
  struct Case {
    std::string name;
    Vec2 at;
    Vec2 notches;
    float start;
    bool scrolled;
    float offsetY;
  };
  const std::vector<Case> cases = {
      {"down a notch", {200, 200}, {0, -1}, -400, true, -400 + kWheelStep},
      {"down three", {200, 200}, {0, -3}, -400, true, -400 + 3 * kWheelStep},
      {"up at the top", {200, 200}, {0, 1}, -400, false, -400},
      {"up from the end", {200, 200}, {0, 2}, 0, true, -2 * kWheelStep},
      {"down past the end", {200, 200}, {0, -5}, -20, true, 0},
      {"sideways on a vertical list", {200, 200}, {3, 0}, -400, false, -400},
      {"beside the list", {500, 500}, {0, -1}, -400, false, -400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setContentOffset({0, c.start});
    EXPECT_EQ(scrollWheelAt(*scene, c.at, c.notches), c.scrolled);
    EXPECT_EQ(offset(), Vec2(0, c.offsetY));
  }
  EXPECT_TRUE(pressed.empty()) << "a wheel presses nothing";
  EXPECT_EQ(belowTouches, 0);
  view->setVisible(false);
  view->setContentOffset({0, -400});
  EXPECT_FALSE(scrollWheelAt(*scene, {200, 200}, {0, -1})) << "a hidden list does not scroll";
}

}  // namespace
}  // namespace engine
