/*
 * Drives a list row through simulated touches and checks when its callback fires: taps, drags,
 * cancelled touches, clipped or hidden rows, and a button lying on the row. The fixture builds a
 * scene with a scroll view and six rows, and the callbacks write into the shared fired list and
 * ticks counter that the tests read. Touches are given in world coordinates, so a gesture hits the
 * intended row only while the list stands at the offset set during setup. A test that scrolls and
 * then goes on must put the offset back and clear the list first.
 */
#include "workshop/common/master_filter_item.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "support/fresh_director.h"

namespace {

using engine::Vec2;
namespace ti = engine::test_input;

// A 400x200 list view at (100, 100) onto six 400x100 rows stacked from the container's bottom, scrolled so rows
// 5 (world y 200..300) and 4 (world y 100..200) show; each row records its tag when it fires. Row 5 carries a
// swallowing tick button at its right end, as the pickers' rows do.
class MasterFilterItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::freshDirector(clock);
    scene = engine::director().runScene(std::make_unique<engine::Scene>());
    auto container = std::make_unique<engine::Layer>();
    container->setContentSize({400, 600});
    view = scene->makeChild<engine::ScrollView>(engine::Size(400, 200), std::move(container));
    view->setPosition(100, 100);
    // Row i starts at world y 100 + 100 * i - 400, so row 5 covers 200 to 300 and row 4 covers 100
    // to 200. The y values in the gestures rest on this offset.
    view->setContentOffset({0, -400});
    for (int i = 0; i < 6; ++i) {
      std::unique_ptr<MasterFilterItem> row = makeMasterFilterItem();
      row->setContentSize({400, 100});
      row->setPosition(0, 100 * static_cast<float>(i));
      row->setTag(i);
      // The clip rectangle is in world coordinates and equals the view's own, so a row scrolled
      // out of sight takes no touch.
      row->setTouchClipRect(engine::Rect(100, 100, 400, 200));
      row->setExternFun([this](MasterFilterItem& r) { fired.push_back(r.getTag()); });
      // The container owns the rows; the vector keeps plain pointers, valid until the scene goes.
      rows.push_back(view->getContainer()->addChild(std::move(row)));
    }
    tick = rows[5]->makeChild<engine::Button>("", engine::Size(60, 60));
    tick->setPosition(360, 50);
    tick->setOnTouchUpInside([this](engine::Button&) { ++ticks; });
  }
  // Members are destroyed after TearDown, so the director is reset while the clock handed to it in
  // SetUp still exists.
  void TearDown() override { engine::director().reset(); }

  engine::FakeClock clock;
  engine::Scene* scene = nullptr;
  engine::ScrollView* view = nullptr;
  std::vector<MasterFilterItem*> rows;
  engine::Button* tick = nullptr;
  std::vector<int> fired;
  int ticks = 0;
};

struct Gesture {
  const char* name;
  std::vector<Vec2> path;  // began at the first point, moved through the middle ones, ended at the last
  std::vector<int> fired;
};

TEST_F(MasterFilterItemTest, OnlyAReleaseInsideAfterAMoveBelowTheDragThresholdToggles) {
  const Vec2 row5{200, 250}, row4{200, 150};
  const float slop = engine::ScrollView::kDragThreshold;
  // Most paths stay at x 200, far from the tick button near world x 460, so the count of ticks
  // must stay 0 throughout.
  const std::vector<Gesture> gestures = {
      {"tap", {row5, row5}, {5}},
      {"wobble below the threshold", {row5, row5 + Vec2(3, 2), row5 + Vec2(-2, 3)}, {5}},
      {"drag that scrolls the list", {row5, row5 + Vec2(0, 20), row5 + Vec2(0, 60)}, {}},
      {"drag back to its start", {row5, row5 + Vec2(0, 40), row5}, {}},
      {"drag onto the next row", {row5, row5 + Vec2(0, -50), row4}, {}},
      {"one move exactly at the threshold", {row5, row5 + Vec2(slop, 0)}, {}},
      {"began outside the list, ended on a row", {Vec2(200, 50), row4}, {}},
      {"began on a row, released just outside it", {Vec2(200, 298), Vec2(200, 303)}, {}},
  };
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    fired.clear();
    // The scrolling cases leave the list moved; without this the next gesture would land on other
    // rows.
    view->setContentOffset({0, -400});
    ti::touchBegan(g.path.front());
    // A path of two points sends no move here: its second point arrives with the release alone.
    for (size_t i = 1; i + 1 < g.path.size(); ++i) ti::touchMoved(g.path[i]);
    ti::touchEnded(g.path.back());
    EXPECT_EQ(fired, g.fired);
    EXPECT_EQ(ticks, 0);
  }
}

TEST_F(MasterFilterItemTest, ADragThatBeganOnARowStillScrollsTheList) {
  // Starts on row 4 and moves up by 100, so the offset must rise above -400 although a row lay
  // under the finger.
  ti::drag({200, 150}, {200, 250});
  EXPECT_GT(view->getContentOffset().y, -400.0f) << "the list under the row heard the drag";
  EXPECT_TRUE(fired.empty());
}

TEST_F(MasterFilterItemTest, ACancelledTouchTogglesNothing) {
  ti::touchBegan({200, 250});
  ti::touchCancelled({200, 250});
  // The release after the cancel checks that the row has forgotten the touch.
  ti::touchEnded({200, 250});
  EXPECT_TRUE(fired.empty());
}

TEST_F(MasterFilterItemTest, TheTickButtonTakesItsTapAloneSoTheCandidateTogglesOnce) {
  ti::tapNode(*tick);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(fired.empty());
}

TEST_F(MasterFilterItemTest, RowsOutsideTheClipRectangleOrUnderAHiddenAncestorTakeNoTouch) {
  // Row 3 lies at world y 0..100 below the view; without the view it would still be cut by its own rectangle.
  std::unique_ptr<MasterFilterItem> loose = makeMasterFilterItem();
  loose->setContentSize({400, 100});
  loose->setPosition(100, 0);
  loose->setTag(9);
  loose->setExternFun([this](MasterFilterItem& r) { fired.push_back(r.getTag()); });
  MasterFilterItem* free = scene->addChild(std::move(loose));
  ti::tap({300, 50});
  EXPECT_EQ(fired, std::vector<int>{9});  // no clip rectangle: anywhere inside its own rectangle
  // The row covers y 0 to 100 and the clip starts at 60, which leaves 60 to 100: the tap at 50 is
  // dropped and the one at 70 fires, hence a single 9.
  free->setTouchClipRect(engine::Rect(100, 60, 400, 200));
  fired.clear();
  ti::tap({300, 50});
  ti::tap({300, 70});
  EXPECT_EQ(fired, std::vector<int>{9});

  fired.clear();
  // The rows' own visible flags stay set, so the row has to look at its ancestors too.
  view->setVisible(false);
  ti::tap({200, 250});
  EXPECT_TRUE(fired.empty());
}

TEST_F(MasterFilterItemTest, ARowWithoutACallbackIgnoresTapsAndALaterCallbackReplacesTheFirst) {
  std::unique_ptr<MasterFilterItem> row = makeMasterFilterItem();
  row->setContentSize({100, 100});
  // Covers 520 to 620 by 800 to 900, clear of the list, so the tap at (570, 850) can reach no
  // other row.
  row->setPosition(520, 800);
  MasterFilterItem* bare = scene->addChild(std::move(row));
  ti::tap({570, 850});
  // Calling the callback directly must be harmless too while none is set.
  bare->doExternFun();
  int first = 0, second = 0;
  bare->setExternFun([&](MasterFilterItem&) { ++first; });
  bare->setExternFun([&](MasterFilterItem&) { ++second; });
  ti::tap({570, 850});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
