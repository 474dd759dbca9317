/*
 * Checks sprite, bar, button, edit-box, effect and label nodes, and the resource lookup beneath
 * them, through their public calls. A typical test writes files into a scratch resource root or
 * adds a sheet straight to the shared sprite-frame cache, builds a node, drives it with simulated
 * touches or stepped time, then reads back its state. Files have to be in place before the node or
 * sheet that reads them is made. The frame cache, resource root, search paths, loaded fonts and
 * edit-box focus are shared beyond a single node, so some tests clear or restore them by hand.
 * Tests that need time or touches put their nodes under the fixture's scene, which owns them; the
 * others use nodes on the stack.
 */
#include <gtest/gtest.h>

#include "engine/layout/parsed_resources.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/particle_system.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/skeleton.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/test_input.h"
#include "widgets_fixture.h"

namespace engine {
namespace {

using testing_support::RecordingRenderer;
using testing_support::WidgetTest;
namespace ti = test_input;

// Builds an image of one colour, four bytes per pixel in r, g, b, a order. The width is widened to
// size_t before the multiplication, so the byte count is not computed in int; 64 by 32 gives 8192
// bytes. Both sizes must be non-negative, since a negative one would turn into a huge count.
Image solid(int w, int h, Color4 c) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = c.r;
    img.rgba[i + 1] = c.g;
    img.rgba[i + 2] = c.b;
    img.rgba[i + 3] = c.a;
  }
  return img;
}

// ---- nine-slice

TEST(NineSlice, CornersKeepTheirSizeEdgesAndCentreStretch) {
  // Source rectangles count y down from the top of the frame, destination rectangles count it up
  // from the bottom of the node. With caps of 10, the centre of a 100 by 50 target is 100 - 20 =
  // 80 wide and 50 - 20 = 30 high, and the top row starts at y = 50 - 10 = 40.
  NineSliceParts p = nineSliceParts({30, 30}, Insets(10), {100, 50});
  ASSERT_EQ(p.count, 9);
  // Top row first, left to right; y runs up in the node.
  EXPECT_EQ(p.parts[0].src, Rect(0, 0, 10, 10));
  EXPECT_EQ(p.parts[0].dst, Rect(0, 40, 10, 10));
  EXPECT_EQ(p.parts[2].dst, Rect(90, 40, 10, 10));
  EXPECT_EQ(p.parts[4].src, Rect(10, 10, 10, 10));
  EXPECT_EQ(p.parts[4].dst, Rect(10, 10, 80, 30));
  // The last part is the bottom right corner: lowest in the source at y 20, yet at y 0 in the
  // node.
  EXPECT_EQ(p.parts[8].src, Rect(20, 20, 10, 10));
  EXPECT_EQ(p.parts[8].dst, Rect(90, 0, 10, 10));
}

TEST(NineSlice, UnevenInsetsAndATargetSmallerThanTheCaps) {
  // Four different insets show which side each one belongs to: left 5, top 10, right 15, bottom
  // 20. The source centre starts at (5, 10) and measures 40 - 5 - 15 = 20 by 40 - 10 - 20 = 10. In
  // the target it starts at y 20, the bottom inset, because y is flipped there, and measures 80 by
  // 70.
  NineSliceParts p = nineSliceParts({40, 40}, Insets(5, 10, 15, 20), {100, 100});
  ASSERT_EQ(p.count, 9);
  EXPECT_EQ(p.parts[4].src, Rect(5, 10, 20, 10));
  EXPECT_EQ(p.parts[4].dst, Rect(5, 20, 80, 70));
  // Caps of 10 + 10 into 16: they shrink to 8 each and the stretching parts vanish.
  NineSliceParts small = nineSliceParts({30, 30}, Insets(10), {16, 16});
  // Only the four corners remain, as parts without area are left out of the count. The top left
  // one sits at y = 16 - 8 = 8.
  EXPECT_EQ(small.count, 4);
  EXPECT_EQ(small.parts[0].dst, Rect(0, 8, 8, 8));
  // Insets beyond half the frame are cut to half: no centre is left in the frame.
  NineSliceParts huge = nineSliceParts({20, 20}, Insets(80), {100, 100});
  // An inset of 80 on a frame of 20 becomes 10 a side, which uses up the whole frame. The target
  // has room for a centre, but there are no source pixels to stretch into it.
  EXPECT_EQ(huge.count, 4);
}

class NodeKindsTest : public WidgetTest {};

TEST_F(NodeKindsTest, NineSliceSpriteDrawsNineParts) {
  // The sheet goes into the cache directly, with no files, so the frame is found and its 30 by 30
  // size becomes the sprite's first preferred size.
  SpriteFrameCache::instance().addSheet("T", solid(30, 30, {255, 0, 0, 255}), {{"panel.png", Rect(0, 0, 30, 30)}});
  RecordingRenderer r;
  Scale9Sprite s("panel.png", Insets(10));
  EXPECT_EQ(s.getPreferredSize(), Size(30, 30));
  s.setPreferredSize({100, 50});
  // The recording renderer makes no textures, so parts draw only on a back end that has them: count fills of
  // the placeholder path instead, and the parts through the geometry function above.
  s.draw(r, Affine{}, {255, 255, 255, 255});
  // A frame that is found must not fall back to the placeholder panel, so nothing at all is
  // recorded here. The missing frame below is the contrast: it does draw a panel.
  EXPECT_TRUE(r.calls.empty());
  Scale9Sprite missing("no_such_frame.png", Insets(10));
  missing.setPreferredSize({200, 80});
  missing.draw(r, Affine{}, {255, 255, 255, 255});
  ASSERT_FALSE(r.calls.empty());
  EXPECT_EQ(r.calls.front().rect, Rect(0, 0, 200, 80));  // one panel at the preferred size
}

// ---- sprite frames

TEST_F(NodeKindsTest, APlaceholderHasTheConfiguredSizeOr100AndAStableColour) {
  // Maps a frame name to the size its placeholder takes. It is written before the sprites are
  // made, as their content size is read straight after construction; a name not listed gets 100 by
  // 100.
  res.write("sheets/placeholders.json", R"({"wide.png": [300, 40]})");
  Sprite wide("wide.png");
  Sprite other("something_else.png");
  EXPECT_TRUE(wide.isPlaceholder());
  EXPECT_EQ(wide.getContentSize(), Size(300, 40));
  EXPECT_EQ(other.getContentSize(), Size(100, 100));
  // The colour depends on the name alone, so a missing picture looks the same wherever it is
  // shown, while these two names can be told apart.
  EXPECT_EQ(SpriteFrameCache::placeholderColorFor("wide.png"), SpriteFrameCache::placeholderColorFor("wide.png"));
  EXPECT_NE(SpriteFrameCache::placeholderColorFor("wide.png"), SpriteFrameCache::placeholderColorFor("tall.png"));
  RecordingRenderer r;
  wide.draw(r, Affine{}, {255, 255, 255, 255});
  ASSERT_GE(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].rect, Rect(0, 0, 300, 40));  // the panel; its name follows as text
}

TEST_F(NodeKindsTest, SheetsLoadFromTheirJsonAndImageAndUnload) {
  // Writing an empty file first creates the sheets folder, which has to exist before the PNG is
  // saved into it. The real description replaces the empty one below.
  res.write("sheets/Icons.json", "");
  ASSERT_TRUE(savePng(solid(64, 32, {0, 0, 255, 255}), res.root() + "/sheets/Icons.png"));
  // The image is 64 wide. Frame b.png ends exactly at 32 + 32 = 64 and is kept; bad.png would end
  // at 60 + 32 = 92 and is dropped without failing the rest of the sheet.
  res.write("sheets/Icons.json", R"({"image": "Icons.png", "frames": {
      "a.png": {"x": 0, "y": 0, "w": 32, "h": 32}, "b.png": {"x": 32, "y": 0, "w": 32, "h": 32},
      "bad.png": {"x": 60, "y": 0, "w": 32, "h": 32}}})");
  auto& cache = SpriteFrameCache::instance();
  ASSERT_TRUE(cache.loadSheet("Icons"));
  EXPECT_TRUE(cache.isSheetLoaded("Icons"));
  ASSERT_NE(cache.find("b.png"), nullptr);
  EXPECT_EQ(cache.find("b.png")->rect, Rect(32, 0, 32, 32));
  EXPECT_EQ(cache.find("bad.png"), nullptr);  // outside the image
  // Pixel (40, 10) is counted in the whole sheet image, not within the frame; it falls inside
  // b.png, which covers x 32 to 63.
  EXPECT_EQ(cache.find("b.png")->image->pixels().pixel(40, 10), (Color4{0, 0, 255, 255}));

  // Made while the sheet is loaded, so it holds the real frame. That hold is what keeps the image
  // alive after the unload.
  Sprite keep("a.png");
  cache.unloadSheet("Icons");
  EXPECT_EQ(cache.find("a.png"), nullptr);
  EXPECT_TRUE(cache.frame("a.png")->placeholder());
  EXPECT_FALSE(keep.isPlaceholder());         // a shown sprite keeps its picture
  EXPECT_EQ(cache.removeUnusedImages(), 0u);  // ... and so its image
  // Setting the same name again looks it up afresh. The sheet is gone, so the sprite takes a
  // placeholder and lets go of the last frame using the image, which can now be removed.
  keep.setSpriteFrame("a.png");
  EXPECT_EQ(cache.removeUnusedImages(), 1u);

  // A description without an image and a sheet with no file at all both report failure through the
  // return value.
  res.write("sheets/Broken.json", R"({"frames": {}})");
  EXPECT_FALSE(cache.loadSheet("Broken"));
  EXPECT_FALSE(cache.loadSheet("Absent"));
}

// The screen tests and fuzz targets keep sheets as parsed; a sheet loaded again is still the file as it now reads.
TEST_F(NodeKindsTest, AKeptSheetIsTheFileAsItNowReads) {
  // Switches on the keeping of parsed files for the loads below; the last line of the test
  // switches it off again so that later tests do not inherit it.
  keepParsedResources(true);
  res.write("sheets/Kept.json", "");
  ASSERT_TRUE(savePng(solid(64, 32, {0, 0, 255, 255}), res.root() + "/sheets/Kept.png"));
  // Builds the sheet text with only the frame's x varying, so the x read back tells which version
  // of the file was used.
  const auto sheet = [](int x) {
    return R"({"image": "Kept.png", "frames": {"a.png": {"x": )" + std::to_string(x) +
           R"(, "y": 0, "w": 32, "h": 32}}})";
  };
  auto& cache = SpriteFrameCache::instance();
  struct Load {
    std::string text;
    bool loads;
    float x;
  };
  // The steps run in order on one file: a first load, the same text again, changed text, valid
  // JSON without frames, and text that does not parse. The last two must fail even though a good
  // version was parsed before. Their x is a filler and is not checked.
  for (const Load& step : {Load{sheet(0), true, 0}, Load{sheet(0), true, 0}, Load{sheet(32), true, 32},
                           Load{R"({"image": "Kept.png"})", false, 0}, Load{"{ frames: ", false, 0}}) {
    SCOPED_TRACE(step.text);
    res.write("sheets/Kept.json", step.text);
    // Unloading first makes every step a new load and removes the frame of the step before, so a
    // stale x cannot pass. In the first step nothing is loaded yet, and the call has to cope with
    // that.
    cache.unloadSheet("Kept");
    ASSERT_EQ(cache.loadSheet("Kept"), step.loads);
    if (step.loads) {
      ASSERT_NE(cache.find("a.png"), nullptr);
      EXPECT_EQ(cache.find("a.png")->rect.origin.x, step.x);
    }
  }
  keepParsedResources(false);
}

// Two sheets may carry one frame (the same picture in both). Unloading the sheet that was loaded last leaves the
// frame drawable from the other, which is still loaded; unloading that one too leaves a placeholder.
TEST_F(NodeKindsTest, AFrameTwoSheetsCarryStaysWhileEitherIsLoaded) {
  auto& cache = SpriteFrameCache::instance();
  // Both sheets carry button.png at the same size but at different places, x 0 in Kit and x 40 in
  // Frame, so the rectangle shows which sheet answers.
  cache.addSheet("Kit", solid(40, 20, {255, 0, 0, 255}), {{"button.png", Rect(0, 0, 40, 20)}});
  cache.addSheet("Frame", solid(80, 20, {255, 0, 0, 255}),
                 {{"bar.png", Rect(0, 0, 40, 20)}, {"button.png", Rect(40, 0, 40, 20)}});
  ASSERT_NE(cache.find("button.png"), nullptr);
  EXPECT_EQ(cache.find("button.png")->rect, Rect(40, 0, 40, 20));  // the sheet loaded last wins

  cache.unloadSheet("Frame");
  ASSERT_NE(cache.find("button.png"), nullptr);
  // Back to Kit's rectangle: the later sheet only covered the earlier entry and did not replace
  // it. The name bar.png was in Frame alone, so it goes.
  EXPECT_EQ(cache.find("button.png")->rect, Rect(0, 0, 40, 20));
  EXPECT_EQ(cache.find("bar.png"), nullptr);
  EXPECT_FALSE(Sprite("button.png").isPlaceholder());

  cache.unloadSheet("Kit");
  EXPECT_EQ(cache.find("button.png"), nullptr);
}

// Each frame lasts 0.1 s. After 0.05 s the first is shown, at 0.15 s the second, and past 0.3 s
// the action has ended and the last frame stays.
TEST_F(NodeKindsTest, AnimateSwapsFramesOnceOrForever) {
  auto* s = scene->makeChild<Sprite>("f0.png");
  Animation once;
  once.frames = {"f1.png", "f2.png", "f3.png"};
  once.delayPerUnit = 0.1f;
  s->runAction(animate(once));
  frame(0.05f);
  EXPECT_EQ(s->getSpriteFrameName(), "f1.png");
  frame(0.1f);
  EXPECT_EQ(s->getSpriteFrameName(), "f2.png");
  run(1.0);
  EXPECT_EQ(s->getSpriteFrameName(), "f3.png");
  EXPECT_EQ(s->getNumberOfRunningActions(), 0u);

  Animation loop = once;
  // Zero loops means repeat without end. One pass takes 0.3 s, so after 10.05 s some 33 passes are
  // over and the action is still running.
  loop.loops = 0;
  s->runAction(animate(loop));
  run(10.05, 0.1);
  EXPECT_EQ(s->getNumberOfRunningActions(), 1u);

  // The endless action has to be stopped, or it would go on setting frames over the next check.
  // f0.png is then set so that it is the frame to be restored.
  s->stopAllActions();
  s->setSpriteFrame("f0.png");
  Animation restore = once;
  restore.restoreOriginalFrame = true;
  s->runAction(animate(restore));
  run(1.0);
  EXPECT_EQ(s->getSpriteFrameName(), "f0.png");
}

// ---- progress bar

TEST_F(NodeKindsTest, ProgressBarFillsFromTheChosenEdge) {
  // Gives the bar a placeholder of 200 by 20, so no image is needed. A quarter is then 50 across
  // or 5 up; filling from the right starts at 200 - 50 = 150, and from the top at 20 - 5 = 15.
  res.write("sheets/placeholders.json", R"({"bar.png": [200, 20]})");
  ProgressBar bar("bar.png");
  bar.setPercentage(25);
  EXPECT_EQ(bar.filledRect(), Rect(0, 0, 50, 20));
  bar.setDirection(BarDirection::RightToLeft);
  EXPECT_EQ(bar.filledRect(), Rect(150, 0, 50, 20));
  bar.setDirection(BarDirection::BottomToTop);
  EXPECT_EQ(bar.filledRect(), Rect(0, 0, 200, 5));
  bar.setDirection(BarDirection::TopToBottom);
  EXPECT_EQ(bar.filledRect(), Rect(0, 15, 200, 5));
  // Values outside 0 to 100 are clamped when set, so the getter returns the clamped value and not
  // the one passed in.
  bar.setPercentage(140);
  EXPECT_FLOAT_EQ(bar.getPercentage(), 100);
  bar.setPercentage(-3);
  EXPECT_FLOAT_EQ(bar.getPercentage(), 0);
}

TEST_F(NodeKindsTest, ProgressToAnimatesFromWhereTheBarStands) {
  auto* bar = scene->makeChild<ProgressBar>("bar.png");
  bar->setPercentage(20);
  // The start value is taken from the bar, not from zero: halfway from 20 to 80 is 50, where a
  // start at zero would give 40. The second run goes beyond the one-second duration and the bar
  // must stop at 80 exactly.
  bar->runAction(progressTo(1.0f, 80));
  run(0.5, 0.25);
  EXPECT_NEAR(bar->getPercentage(), 50, 0.5);
  run(1.0, 0.25);
  EXPECT_FLOAT_EQ(bar->getPercentage(), 80);
}

// ---- button

class ButtonTest : public WidgetTest {
 protected:
  // The base set-up runs first because the button is added to its scene. The button is centred on
  // (320, 480) and covers x 260 to 380 and y 450 to 510; the touch points in the tests below are
  // chosen against that box.
  void SetUp() override {
    WidgetTest::SetUp();
    button = scene->makeChild<Button>("btn.png", Size(120, 60));
    button->setPosition(320, 480);
    button->setOnTouchUpInside([this](Button& sender) {
      EXPECT_EQ(&sender, button);
      ++fired;
    });
  }
  // Owned by the scene, so this pointer is valid only while the button stays in the tree.
  Button* button = nullptr;
  int fired = 0;
};

// A press that began on the button stays with it when the finger slides off: the highlight follows
// the position, and only the place of release decides whether the handler fires.
TEST_F(ButtonTest, HighlightsWhileHeldInsideAndFiresOnTouchUpInside) {
  EXPECT_EQ(button->getState(), Button::State::Normal);
  ti::touchBegan({320, 480});
  EXPECT_EQ(button->getState(), Button::State::Highlighted);
  ti::touchMoved({500, 480});  // slid off
  EXPECT_EQ(button->getState(), Button::State::Normal);
  ti::touchMoved({330, 485});  // and back on
  EXPECT_EQ(button->getState(), Button::State::Highlighted);
  ti::touchEnded({330, 485});
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(button->getState(), Button::State::Normal);

  ti::touchBegan({320, 480});
  ti::touchEnded({500, 480});  // released outside
  EXPECT_EQ(fired, 1);
  ti::tap({100, 100});  // not on it
  EXPECT_EQ(fired, 1);
}

TEST_F(ButtonTest, ADisabledButtonNeitherHighlightsNorFires) {
  button->setEnabled(false);
  EXPECT_EQ(button->getState(), Button::State::Disabled);
  ti::touchBegan({320, 480});
  EXPECT_EQ(button->getState(), Button::State::Disabled);
  ti::touchEnded({320, 480});
  EXPECT_EQ(fired, 0);
  // activate() goes the same way as a tap without any touch. It returns whether the handler was
  // run, so it is refused while the button is disabled.
  EXPECT_FALSE(button->activate());
  button->setEnabled(true);
  EXPECT_TRUE(button->activate());
  EXPECT_EQ(fired, 1);
}

// The button itself stays visible throughout; only its parent is hidden. The touch test therefore
// has to look at the ancestors as well as at the node's own flag.
TEST_F(ButtonTest, AHiddenButtonOrOneWithAHiddenParentIgnoresTouches) {
  auto* holder = scene->makeChild<Node>();
  auto* inner = holder->makeChild<Button>("btn.png", Size(100, 100));
  inner->setPosition(100, 100);
  int innerFired = 0;
  inner->setOnTouchUpInside([&](Button&) { ++innerFired; });
  holder->setVisible(false);
  ti::tap({100, 100});
  EXPECT_EQ(innerFired, 0);
  holder->setVisible(true);
  ti::tap({100, 100});
  EXPECT_EQ(innerFired, 1);
}

TEST_F(ButtonTest, TitlesAndBackgroundsPerStateFallBackToNormal) {
  button->setTitle(Button::State::Normal, "Buy");
  button->setTitle(Button::State::Disabled, "Sold out");
  EXPECT_EQ(button->getTitle(Button::State::Highlighted), "Buy");
  EXPECT_EQ(button->getTitle(Button::State::Disabled), "Sold out");
  button->setTitleColor(Button::State::Normal, {200, 100, 50});
  EXPECT_EQ(button->getTitleColor(Button::State::Highlighted), (Color3{200, 100, 50}));
  // The dimmed colour is 0.6 of the normal one in each channel: 200, 100, 50 become 120, 60, 30.
  // The highlighted state takes the normal colour unchanged.
  EXPECT_EQ(button->getTitleColor(Button::State::Disabled), (Color3{120, 60, 30}));  // dimmed unless set
  button->setBackground(Button::State::Disabled, "btn_off.png");
  EXPECT_EQ(button->getBackgroundFrameName(Button::State::Highlighted), "btn.png");
  EXPECT_EQ(button->getBackgroundFrameName(Button::State::Disabled), "btn_off.png");
}

TEST_F(ButtonTest, SwallowsUnlessToldNot) {
  auto* below = scene->makeChild<Layer>();
  // Puts the layer behind the button, so the button hears a touch first and decides whether the
  // layer hears it too. The layer covers the tapped point.
  below->setLocalZOrder(-1);
  below->setContentSize({640, 960});
  int belowTouches = 0;
  TouchHandlers h;
  h.began = [&](const Touch&) {
    ++belowTouches;
    return true;
  };
  director().events().addTouchListener(below, h);
  ti::tap({320, 480});
  EXPECT_EQ(belowTouches, 0);
  button->setSwallowTouches(false);
  ti::tap({320, 480});
  EXPECT_EQ(belowTouches, 1);
  // The button fired on both taps; letting a touch through does not cost it the press.
  EXPECT_EQ(fired, 2);
}

TEST_F(ButtonTest, AButtonRemovedByItsOwnHandlerIsSafe) {
  // The handler takes the button out of the tree while its own touch is still being delivered.
  // After the next frame a second tap at the same place must find nothing, so the count stays at
  // one and no error is recorded. The member pointer is not used after the removal.
  button->setOnTouchUpInside([this](Button& b) {
    ++fired;
    b.removeFromParent();
  });
  ti::tap({320, 480});
  frame();
  ti::tap({320, 480});
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(errors.empty());
}

// ---- edit box

class EditBoxTest : public WidgetTest {
 protected:
  // Records events in the order they arrive, so a test can compare the whole sequence and not just
  // the final text.
  void SetUp() override {
    WidgetTest::SetUp();
    box = scene->makeChild<EditBox>(Size(300, 50), "field.png");
    box->setPosition(320, 300);
    box->setOnEvent([this](EditBox&, EditBox::Event e) { events.push_back(e); });
  }
  EditBox* box = nullptr;
  std::vector<EditBox::Event> events;
};

TEST_F(EditBoxTest, ATapFocusesAndTypingFollowsTheMaximumLength) {
  // The first insert leaves three characters, so only one of the next three fits and the rest is
  // cut off. An insert that is cut short still counts as one change. The sequence below is focus,
  // two inserts, one delete, then submit, which reports Return before the focus is lost.
  box->setMaxLength(4);
  ti::tap({320, 300});
  EXPECT_TRUE(box->isFocused());
  box->insertText("ab装");
  box->insertText("备强化");
  EXPECT_EQ(box->getText(), "ab装备");  // four characters, not four bytes
  box->deleteBackward();
  EXPECT_EQ(box->getText(), "ab装");
  box->submit();
  EXPECT_FALSE(box->isFocused());
  EXPECT_EQ(events,
            (std::vector<EditBox::Event>{EditBox::Event::Began, EditBox::Event::Changed, EditBox::Event::Changed,
                                         EditBox::Event::Changed, EditBox::Event::Return, EditBox::Event::Ended}));
}

// The limit is six in every case. Without a measure it counts characters, so two letters and four
// wide ones fit; with the measure a wide letter costs two. Text that does not fit whole is cut
// between characters, never inside one.
TEST_F(EditBoxTest, AMeasuredLimitKeepsWhatFitsAsThePlayerTypes) {
  // A wide letter counts two, as a signature counts them.
  auto wide = [](std::string_view t) { return displayWidth(std::string(t)); };
  struct Case {
    bool measured;
    std::vector<std::string> typed;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {true, {"abcd", "ef"}, "abcdef"},
      {true, {"abcdef", "g"}, "abcdef"},
      {true, {"ab", "装备"}, "ab装备"},
      {true, {"abc", "装备"}, "abc装"},  // the second wide letter would make seven
      {true, {"abcde", "装"}, "abcde"},
      {true, {"Grüße"}, "Grüße"},  // accented letters are one each, and kept whole
      {false, {"ab装备强化"}, "ab装备强化"},
      {false, {"ab装备强化x"}, "ab装备强化"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    // One box serves all cases, so text, measure and limit are set anew each time. An empty
    // measure brings back plain character counting.
    box->setText("");
    box->setLengthMeasure(c.measured ? EditBox::LengthMeasure(wide) : EditBox::LengthMeasure());
    box->setMaxLength(6);
    box->focus();
    for (const std::string& t : c.typed) box->insertText(t);
    EXPECT_EQ(box->getText(), c.kept);
  }
}

TEST_F(EditBoxTest, TextPlaceholderAndEnabled) {
  box->setPlaceholder("Name");
  box->setText("line\nbreak");
  // The box holds a single line, so a line break in text set from code becomes a space.
  EXPECT_EQ(box->getText(), "line break");
  box->setReturnType(EditBox::ReturnType::Send);
  EXPECT_EQ(box->getReturnType(), EditBox::ReturnType::Send);
  box->setEnabled(false);
  ti::tap({320, 300});
  EXPECT_FALSE(box->isFocused());
  // A disabled box neither takes the focus from a tap nor accepts typed text, while its existing
  // text stays readable.
  box->insertText("x");
  EXPECT_EQ(box->getText(), "line break");
}

// The focus is one value shared by the edit boxes. Focusing a second box takes it from the first,
// and removing the focused box must reset it, or it would point at a node that has left the tree.
TEST_F(EditBoxTest, OneBoxHasTheFocusAndARemovedBoxGivesItUp) {
  auto* other = scene->makeChild<EditBox>(Size(300, 50), "field.png");
  other->setPosition(320, 600);
  box->focus();
  other->focus();
  EXPECT_FALSE(box->isFocused());
  EXPECT_EQ(EditBox::focused(), other);
  other->removeFromParent();
  EXPECT_EQ(EditBox::focused(), nullptr);
}

// ---- effects without and with files

TEST_F(NodeKindsTest, EffectsWithoutTheirFilesDrawNothingButTakeEveryCall) {
  // The second argument is a folder below particles, and the extension is added to the name.
  // Neither effect has a file here, yet both must record their calls and keep their animation
  // state.
  auto* p = scene->makeChild<ParticleSystem>("fire", "bodybg_2");
  auto* s = scene->makeChild<Skeleton>("hero_1");
  EXPECT_FALSE(p->hasResource());
  EXPECT_EQ(p->getFileName(), "particles/bodybg_2/fire.json");
  EXPECT_FALSE(s->hasResource());
  p->stopSystem();
  p->resetSystem();
  s->setAnimation(0, "animation", true);
  s->addAnimation(0, "wind", true);
  EXPECT_EQ(s->getCurrentAnimation(), "animation");
  EXPECT_TRUE(s->isLooping());
  RecordingRenderer r;
  // The director is given the address of a local renderer, so it is reset to null before that
  // renderer goes out of scope.
  director().setRenderer(&r);
  run(0.5);
  director().setRenderer(nullptr);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(p->callLog(),
            (std::vector<std::string>{"create particles/bodybg_2/fire.json", "stopSystem", "resetSystem"}));
  EXPECT_EQ(s->callLog(), (std::vector<std::string>{"create skeletons/hero_1.json", "setAnimation 0 animation true",
                                                    "addAnimation 0 wind true"}));
  run(0.1);
  EXPECT_EQ(s->getCurrentAnimation(), "wind");  // a queued loop follows at once
}

TEST_F(NodeKindsTest, EffectsWithTheirFilesAnimate) {
  // At 100 particles a second the cap of 10 is reached after 0.1 s, and with a life of 5 s none
  // has died when the count is read after one second.
  res.write("particles/puff.json", R"({"maxParticles": 10, "emissionRate": 100, "life": 5})");
  res.write("skeletons/dummy.json", R"({"parts": [{"name": "body", "frame": "b.png"}],
      "animations": {"idle": {"duration": 1, "keys": {"body": [{"t": 0}, {"t": 1, "position": [0, 10]}]}}}})");
  // The name ends in .plist, but the file found is puff.json: the extension given is replaced.
  auto* p = scene->makeChild<ParticleSystem>("puff.plist");
  auto* s = scene->makeChild<Skeleton>("dummy");
  ASSERT_TRUE(p->hasResource());
  ASSERT_TRUE(s->hasResource());
  EXPECT_EQ(s->getAnimationNames(), std::vector<std::string>{"idle"});
  s->setAnimation(0, "idle", false);
  run(1.0);
  EXPECT_EQ(p->getParticleCount(), 10u);  // capped
  p->stopSystem();
  p->setAutoRemoveOnFinish(true);
  // The node removes itself during the run, after which p must not be used. The handle can still
  // be asked whether the node exists. Six seconds outlast the 5 s life of the last particle.
  WeakHandle<ParticleSystem> weak(p);
  run(6.0);
  EXPECT_FALSE(weak.alive());  // gone once the last particle died
}

TEST_F(NodeKindsTest, BitmapLabelsUseTheirFontOrFallBackToTheSystemFont) {
  res.write("fonts/digits.json", "");
  ASSERT_TRUE(savePng(solid(20, 10, {255, 255, 255, 255}), res.root() + "/fonts/digits.png"));
  res.write("fonts/digits.json", R"({"image": "digits.png", "lineHeight": 10,
      "glyphs": {"1": {"x": 0, "y": 0, "w": 8, "h": 10, "advance": 9}, "2": {"x": 10, "y": 0, "w": 8, "h": 10}}})");
  // The next test writes a different file under this same font name, so fonts loaded earlier are
  // dropped before the label reads its own.
  clearBitmapFonts();
  BitmapLabel withFont("1212", "digits.fnt");
  EXPECT_FALSE(withFont.usesSystemFont());
  // Glyph 2 has no advance and falls back to its width of 8, glyph 1 advances by 9; the text is 34
  // wide in all.
  EXPECT_EQ(withFont.getContentSize(), Size(9 + 8 + 9 + 8, 10));
  BitmapLabel without("1212", "no_such_font");
  EXPECT_TRUE(without.usesSystemFont());
  EXPECT_FLOAT_EQ(without.getContentSize().width, textWidth("1212", {kDefaultFontName, 24}));
}

// A bitmap label draws a glyph per letter every frame, so a server's text of megabytes lays out as its first
// kMaxLaidOutBytes bytes, in its own font as in the system font it falls back to.
TEST_F(NodeKindsTest, ABitmapLabelLaysOutOnlyTheFirstBytesOfALongText) {
  res.write("fonts/digits.json", "");
  ASSERT_TRUE(savePng(solid(20, 10, {255, 255, 255, 255}), res.root() + "/fonts/digits.png"));
  res.write("fonts/digits.json", R"({"image": "digits.png", "lineHeight": 10,
      "glyphs": {"1": {"x": 0, "y": 0, "w": 8, "h": 10, "advance": 9}}})");
  clearBitmapFonts();
  // A megabyte of one-byte letters, so bytes and glyphs count the same and the expected width is
  // simply 9 times the limit.
  const std::string text(1 << 20, '1');
  BitmapLabel withFont(text, "digits.fnt");
  ASSERT_FALSE(withFont.usesSystemFont());
  EXPECT_EQ(withFont.getContentSize(), Size(9.0f * kMaxLaidOutBytes, 10));
  EXPECT_EQ(withFont.getString().size(), text.size());  // the text itself is kept whole
  BitmapLabel without(text, "no_such_font");
  EXPECT_FLOAT_EQ(without.getContentSize().width,
                  textWidth(std::string(kMaxLaidOutBytes, '1'), {kDefaultFontName, 24}));
}

// ---- resources

TEST_F(NodeKindsTest, ResourcesResolveUnderTheRootAndItsSearchPathsOnly) {
  res.write("GameConfig.json", "{}");
  res.write("a.txt", "root");
  res.write("hd/a.txt", "hd");
  EXPECT_EQ(readResourceText("GameConfig.json"), "{}");
  EXPECT_EQ(readResourceText("a.txt"), "root");
  addSearchPath("hd");
  // A search path is tried before the root itself, so the same name now gives the other file until
  // the paths are cleared.
  EXPECT_EQ(readResourceText("a.txt"), "hd");
  clearSearchPaths();
  EXPECT_EQ(readResourceBytes("a.txt")->size(), 4u);
  EXPECT_FALSE(readResourceText("missing.txt").has_value());
  EXPECT_EQ(fullResourcePath("missing.txt"), "");
  std::string full = fullResourcePath("a.txt");
  // Lookups hand back a path that starts with the root, and such a path is accepted as input
  // again; absolute paths elsewhere are refused below.
  EXPECT_EQ(full, res.root() + "/a.txt");
  EXPECT_EQ(readResourceText(full), "root");  // a full path handed back in
  // Nothing outside the root is ever opened.
  res.write("../outside_widgets.txt", "secret");
  // The file really exists beside the root, so the refusal comes from the root rule and not from a
  // missing file. The second form starts in a real subfolder and climbs out from there.
  EXPECT_FALSE(readResourceText("../outside_widgets.txt").has_value());
  EXPECT_FALSE(readResourceText("hd/../../outside_widgets.txt").has_value());
  EXPECT_FALSE(readResourceText("/etc/hostname").has_value());
  // It lies next to the scratch folder and not inside it, so it is deleted here by name.
  std::filesystem::remove(std::filesystem::path(res.root()).parent_path() / "outside_widgets.txt");
}

}  // namespace
}  // namespace engine
