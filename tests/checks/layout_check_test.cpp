// The layout check of the screenshot tests: what it counts as a fault, what it lets pass, how it names the node.
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/engine_fixture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"

namespace {

using engine::Vec2;
using testing_support::layoutFaults;

class LayoutCheck : public engine::testing_support::EngineTest {
 protected:
  engine::Node& root() { return *scene; }
  // A 300 x 200 board whose bottom left corner stands at (100, 400).
  engine::Scale9Sprite* board() {
    auto panel = std::make_unique<engine::Scale9Sprite>("board_common.png");
    panel->setPreferredSize({300, 200});
    panel->setAnchorPoint({0, 0});
    panel->setPosition(100, 400);
    panel->setName("mBoard");
    return root().addChild(std::move(panel));
  }
  engine::Label* label(engine::Node& parent, const std::string& text, Vec2 at) {
    auto l = std::make_unique<engine::Label>(text, 20);
    l->setPosition(at);
    return parent.addChild(std::move(l));
  }
  engine::Button* button(engine::Node& parent, const std::string& name, Vec2 at) {
    auto b = std::make_unique<engine::Button>("btn_common.png", engine::Size{120, 60});
    b->setName(name);
    b->setPosition(at);
    return parent.addChild(std::move(b));
  }
  engine::Scale9Sprite* tabBar() {
    auto bar = std::make_unique<engine::Scale9Sprite>("frame_bar_bottom.png");
    bar->setPreferredSize({640, 136});
    bar->setPosition(320, 68);
    return root().addChild(std::move(bar), 5);
  }
};

TEST_F(LayoutCheck, ASceneWithEverythingInPlaceHasNoFault) {
  engine::Scale9Sprite* panel = board();
  label(*panel, "Inside", {150, 100});
  button(*panel, "mOk", {150, 40});
  tabBar();
  label(root(), "Over the bar", {320, 60})->setLocalZOrder(6);  // drawn after the bar: a tab's caption
  EXPECT_EQ(layoutFaults(root()), std::vector<std::string>{});
}

TEST_F(LayoutCheck, ALabelPastItsPanelIsNamedWithItsPanelAndHowFar) {
  engine::Scale9Sprite* panel = board();
  engine::Label* wide = label(*panel, "A caption far too long for the board it stands on", {150, 100});
  wide->setName("mCaption");
  const float past = (wide->getMeasuredSize().width - 300) / 2;
  ASSERT_GT(past, 10);
  const auto faults = layoutFaults(root());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0],
            "label \"mCaption\" \"A caption far too long for th...\" in mBoard leaves its panel \"mBoard\" (" +
                std::to_string(static_cast<int>(std::lround(past))) + " px left, " +
                std::to_string(static_cast<int>(std::lround(past))) + " px right)");
}

TEST_F(LayoutCheck, AHiddenLabelAndTheTextBoxNotTheLabelBoxAreWhatCounts) {
  engine::Scale9Sprite* panel = board();
  label(*panel, "A caption far too long for the board it stands on", {150, 100})->setVisible(false);
  // A wide box with a short text in its middle: the text is inside the board.
  engine::Label* boxed = label(*panel, "Short", {150, 100});
  boxed->setDimensions({600, 40});
  boxed->setHorizontalAlignment(engine::HAlign::Center);
  EXPECT_EQ(layoutFaults(root()), std::vector<std::string>{});
  boxed->setHorizontalAlignment(engine::HAlign::Left);
  EXPECT_EQ(layoutFaults(root()).size(), 1u) << "the text now starts at the box's left edge, past the board";
}

TEST_F(LayoutCheck, ALabelDrawnUnderTheTabBarIsAFault) {
  tabBar();
  label(root(), "Row text", {320, 140})->setName("mLowRow");  // its lower half reaches into the bar (top 136)
  label(root(), "Clear of it", {320, 300});
  const auto faults = layoutFaults(root());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("label \"mLowRow\" \"Row text\" reaches"), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find("px under the tab bar"), std::string::npos) << faults[0];
}

TEST_F(LayoutCheck, AButtonPartlyOutsideTheScreenIsAFaultUnlessAListHidesThatPart) {
  button(root(), "mStickingOut", {620, 500});  // 120 wide: 40 px past the right edge
  button(root(), "mGoneAway", {-400, 500});    // wholly outside: nothing of it is shown
  auto list = std::make_unique<engine::ScrollView>(engine::Size{400, 300});
  list->setPosition(100, 100);
  list->setClippingToBounds(true);
  engine::ScrollView* shown = root().addChild(std::move(list));
  button(*shown->getContainer(), "mRowButton", {380, 150});  // past the view's right edge, hidden by it
  button(*shown->getContainer(), "mDeepRow", {200, -200});
  const auto faults = layoutFaults(root());
  EXPECT_EQ(faults, std::vector<std::string>{"button \"mStickingOut\" stands partly outside the screen (40 px right)"});
}

// A scene as the game builds it: a root layer holding pieces (the main frame, each popup), nodes inside them.
class BoardOverlapCheck : public LayoutCheck {
 protected:
  engine::Node& piece(const std::string& name) {
    if (!layer_) layer_ = root().addChild(std::make_unique<engine::Node>());
    auto p = std::make_unique<engine::Node>();
    p->setName(name);
    return *layer_->addChild(std::move(p));
  }
  static engine::Scale9Sprite* plate(engine::Node& parent, const std::string& name, engine::Rect at, int z = 0) {
    auto panel = std::make_unique<engine::Scale9Sprite>("board_common.png");
    panel->setPreferredSize(at.size);
    panel->setAnchorPoint({0, 0});
    panel->setPosition(at.origin);
    panel->setName(name);
    return parent.addChild(std::move(panel), z);
  }

 private:
  engine::Node* layer_ = nullptr;
};

TEST_F(BoardOverlapCheck, ABoardDrawnOverPartOfALabelCoversIt) {
  engine::Node& frame = piece("mFrame");
  engine::Label* caption = label(frame, "Kills 3", {200, 500});
  caption->setName("mKills");
  const float half = caption->getMeasuredSize().width / 2;
  plate(frame, "mBadge", engine::Rect(200, 450, 100, 100));  // a sibling over the caption's right half
  const auto faults = layoutFaults(root());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "label \"mKills\" \"Kills 3\" in mFrame is partly covered by the board \"mBadge\" in mFrame "
                       "drawn over it (" + std::to_string(static_cast<int>(std::lround(half))) + " x " +
                       std::to_string(static_cast<int>(std::lround(caption->getMeasuredSize().height))) + " px)");
}

TEST_F(BoardOverlapCheck, ABoardThatHidesTheWholeTextOrAModalPanelOverItIsNoFault) {
  engine::Node& frame = piece("mFrame");
  label(frame, "Hidden", {200, 500});
  plate(frame, "mCover", engine::Rect(100, 450, 200, 100));  // over the whole text
  label(frame, "Under the picker", {400, 300});
  // A picker the screen raises over itself, holding every touch on it: a popup, however it cuts what is below.
  engine::Node& picker = *frame.addChild(std::make_unique<engine::Node>());
  picker.setName("mPicker");
  plate(picker, "mPickerBoard", engine::Rect(400, 200, 200, 200));
  engine::TouchHandlers modal;
  modal.began = [](const engine::Touch&) { return true; };
  modal.swallow = true;
  modal.hits = [](Vec2) { return true; };
  engine::director().events().addTouchListener(&picker, modal);
  EXPECT_EQ(layoutFaults(root()), std::vector<std::string>{});
}

TEST_F(BoardOverlapCheck, ALabelAcrossTheEdgeOfABoardDrawnBeforeItIsAFaultAndOneWhollyOnItIsNot) {
  engine::Node& frame = piece("mFrame");
  plate(frame, "mStrip", engine::Rect(100, 500, 400, 60));
  label(frame, "Inside the strip", {300, 530});
  label(frame, "Victory", {300, 560})->setName("mVictory");  // centred on the strip's top edge
  // A title on its own ribbon laid across the strip's lower edge: the ribbon hides the edge under it.
  engine::Scale9Sprite* ribbon = plate(frame, "mRibbon", engine::Rect(200, 470, 200, 40));
  label(*ribbon, "Title", {100, 20});
  const auto faults = layoutFaults(root());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("label \"mVictory\" \"Victory\" in mFrame stands across the edge of the board \"mStrip\""),
            std::string::npos)
      << faults[0];
  EXPECT_NE(faults[0].find("px above)"), std::string::npos) << faults[0];
}

TEST_F(BoardOverlapCheck, BoardsOfAnotherPieceAndBoardsOutOfTheTextAreNotJudged) {
  engine::Node& frame = piece("mFrame");
  label(frame, "Under a popup", {300, 500});
  plate(frame, "mFarAway", engine::Rect(400, 100, 100, 100));
  // A popup stands over the frame by design, however much of its text it covers.
  plate(piece("mPopup"), "mPopupBoard", engine::Rect(280, 450, 300, 300));
  // A board hidden behind a list's clip does not cover what it would.
  auto list = std::make_unique<engine::ScrollView>(engine::Size{100, 100});
  list->setPosition(0, 0);
  list->setClippingToBounds(true);
  engine::ScrollView* shown = frame.addChild(std::move(list));
  plate(*shown->getContainer(), "mClippedRow", engine::Rect(250, 450, 100, 100));
  EXPECT_EQ(layoutFaults(root()), std::vector<std::string>{});
}

TEST(LayoutCheckExemptions, OnlyTheListedScreensAreExempt) {
  EXPECT_EQ(testing_support::layoutCheckExemption("login/road/screen"), nullptr);
  EXPECT_EQ(testing_support::layoutCheckExemption(""), nullptr);
}

}  // namespace
