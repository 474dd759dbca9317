/*
 * Checks the short notes that CommonNote() stacks on the note layer, from their placing and timing
 * to their removal. A single text appears at once, while a series is shown step by step from the
 * next frame on. `ctx.notes` carries the state from one note to the next: `top` is where the stack
 * ends, `layerY` how far the layer has moved up, and `goneHeight` what vanished notes have left to
 * make up for. When the last note goes, all of it returns to the start, which expectStartState()
 * checks.
 */
#include "ui/toolkit/common_note.h"

#include <gtest/gtest.h>

#include "engine/widgets/color_layer.h"
#include "ui/ui_fixture.h"

namespace {

using engine::Vec2;
using uitest::UiTest;

class Notes : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Notes go to NOTE_LAYER, so the root layers must exist before the first call.
    addRootLayers();
  }
  engine::Layer* noteLayer() const { return ctx.roots.NOTE_LAYER.get(); }
  // Keeps the layer's child order, so back() is the newest note; children that are not labels are
  // left out.
  std::vector<engine::Label*> labels() const {
    std::vector<engine::Label*> out;
    for (const auto& c : noteLayer()->getChildren())
      if (auto* l = dynamic_cast<engine::Label*>(c.get())) out.push_back(l);
    return out;
  }
  float layerY() const { return noteLayer()->getPositionY(); }
  static float heightOf(const engine::Label* l) { return l->getContentSize().height; }
  // The state after the last note has gone: both positions at 480, half of the 960 screen height,
  // and no height left over. The ASSERT guards the two optionals that are read after it, but it
  // leaves only this helper, not the calling test.
  void expectStartState() {
    EXPECT_TRUE(labels().empty());
    EXPECT_FLOAT_EQ(layerY(), 480);
    ASSERT_TRUE(ctx.notes.top && ctx.notes.layerY);
    EXPECT_DOUBLE_EQ(*ctx.notes.top, 480);
    EXPECT_DOUBLE_EQ(*ctx.notes.layerY, 480);
    EXPECT_DOUBLE_EQ(ctx.notes.goneHeight, 0);
    EXPECT_TRUE(ctx.notes.notesOnScreen.empty());
  }
};

TEST_F(Notes, ASingleNoteStandsInPlaceAndIsGoneAfterItsLife) {
  int started = 0;
  CommonNote("Not enough silver.", std::nullopt, [&] { ++started; });
  auto shown = labels();
  ASSERT_EQ(shown.size(), 1u);
  engine::Label* note = shown[0];
  const float h = heightOf(note);
  EXPECT_EQ(note->getString(), "Not enough silver.");
  EXPECT_EQ(note->getFontSize(), FontSize3);
  EXPECT_EQ(note->getColor(), COLOR_WHITE);
  EXPECT_EQ(note->getAnchorPoint(), Vec2(0.5f, 1));
  // With the anchor at the top edge, y is the note's upper border. A note 40 high has it at 480 -
  // 40 = 440, and the layer moves up by 0.6 x 40 to 504.
  EXPECT_EQ(note->getPosition(), Vec2(320, 480 - h)) << "no rise for a lone note";
  EXPECT_NEAR(layerY(), 480 + 0.6 * h, 1e-3);
  EXPECT_EQ(started, 0) << "the callback waits for the next frame";
  frame();
  EXPECT_EQ(started, 1);
  run(0.2);
  EXPECT_EQ(note->getPosition(), Vec2(320, 480 - h));
  // About 3.7 s after the call the note is partly faded but still a child of the layer; the next
  // 0.15 s remove it.
  run(3.5);
  EXPECT_EQ(labels().size(), 1u) << "still fading";
  EXPECT_LT(note->getOpacity(), 255);
  run(0.15);
  EXPECT_EQ(started, 1);
  expectStartState();
}

// A note floats over other text: a dark band behind it, drawn before it and as wide as its lines, keeps it
// readable, and fades with it.
TEST_F(Notes, ANoteHasADarkBandBehindItsText) {
  struct Case {
    const char* text;
  };
  const Case cases[] = {{"Saved."},
                        {"A note long enough to wrap at the note width of six hundred units, so that it takes two "
                         "lines or more on the screen."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommonNote(c.text);
    engine::Label* note = labels().back();
    auto* band = dynamic_cast<engine::ColorLayer*>(note->getChildByName("noteBand"));
    ASSERT_NE(band, nullptr);
    EXPECT_LT(band->getLocalZOrder(), 0) << "drawn before the text";
    // The band follows the measured text, not the 600 wrap width. Its box is in the note's own
    // coordinates, so its middle is compared with half of the note's content width.
    const engine::Size text = note->getMeasuredSize();
    const engine::Rect box = band->getBoundingBox();
    EXPECT_GE(box.size.width, text.width);
    EXPECT_LE(box.size.width, 600);
    EXPECT_GE(box.size.height, note->getContentSize().height);
    EXPECT_NEAR((box.minX() + box.maxX()) / 2, note->getContentSize().width / 2, 0.5);
    // The three channels together stay under 180, less than 60 each on average.
    EXPECT_LT(band->getColor().r + band->getColor().g + band->getColor().b, 3 * 60);
    EXPECT_GE(band->getOpacity(), 150);
    // Lets this note vanish before the next case, so that each case starts with an empty layer.
    run(4);
  }
}

// With both notes 40 high, the first has its top at 440. The second starts at 440 - 80 = 360 and
// rises to 400 within 0.15 s, while the layer jumps from 504 to 528 without any animation.
TEST_F(Notes, ASecondNoteStacksBelowAndRisesWhileTheStackMovesUp) {
  CommonNote("first");
  run(1);
  const float h1 = heightOf(labels()[0]);
  const float top1 = 480 - h1;
  const float layer1 = layerY();
  CommonNote("second, a little longer");
  auto shown = labels();
  ASSERT_EQ(shown.size(), 2u);
  const float h2 = heightOf(shown[1]);
  EXPECT_NEAR(layerY(), layer1 + 0.6 * h2, 1e-3) << "the stack moves up at once";
  EXPECT_NEAR(shown[1]->getPositionY(), top1 - h2 - h2, 1e-3) << "it starts its own height lower";
  run(0.15);
  EXPECT_NEAR(shown[1]->getPositionY(), top1 - h2, 1e-3) << "and rises into its place below the first";
  EXPECT_NEAR(shown[0]->getPositionY(), top1, 1e-3);
}

TEST_F(Notes, VanishedNotesPushTheNextOneUpByTheirShareAtMost320) {
  // Sixteen notes at once, one more 2 s later; at 4 s the sixteen are gone and the late one still stands.
  CommonNote(std::vector<std::string>(16, "burst"), std::nullopt, {}, 0.0);
  run(2);
  CommonNote("late");
  run(2);
  ASSERT_EQ(labels().size(), 1u);
  // The height stays saved as long as one note stands, because the state is reset only when the
  // layer is empty.
  const double gone = ctx.notes.goneHeight;
  ASSERT_GT(gone, 320) << "the sixteen notes' share";
  const float before = layerY();
  CommonNote("pushed");
  const float h = heightOf(labels().back());
  // The saved height is added on top of the usual 0.6 of the new note, but at most 320 of it: a
  // share of 500 would still give 320. It is used up at once, and what exceeds the limit is
  // dropped rather than kept for the next note.
  EXPECT_NEAR(layerY(), before + 0.6 * h + 320, 1e-3);
  EXPECT_DOUBLE_EQ(ctx.notes.goneHeight, 0);

  run(4);
  expectStartState();
  // A smaller share counts whole: one note gone while another stands.
  CommonNote("a");
  run(2);
  // "b" has to be on screen when "a" goes, or the reset would clear the share before it could be
  // read.
  CommonNote("b");
  run(2);
  ASSERT_EQ(labels().size(), 1u);
  const double share = ctx.notes.goneHeight;
  EXPECT_GT(share, 0);
  EXPECT_LT(share, 320);
  const float base = layerY();
  CommonNote("c");
  EXPECT_NEAR(layerY(), base + 0.6 * heightOf(labels().back()) + share, 1e-3);
}

TEST_F(Notes, ALongBurstKeepsTheNewestNoteInView) {
  CommonNote(std::vector<std::string>(30, "again"), std::nullopt, {}, 0.0);
  frame();
  ASSERT_EQ(labels().size(), 30u);
  ASSERT_TRUE(ctx.notes.top && ctx.notes.layerY);
  // Without the cap the stack would stand 0.4 x 30 notes high below the middle.
  EXPECT_DOUBLE_EQ(960 - *ctx.notes.top - *ctx.notes.layerY, 280);
  // The state is kept in double but the node's position in float, hence the cast.
  EXPECT_FLOAT_EQ(layerY(), static_cast<float>(*ctx.notes.layerY));
  run(4);
  expectStartState();
}

// A reply's list of gains notes one line each: a list of thousands shows the first kNoteSeriesMost, whether it
// comes as texts or as the reply's own list.
TEST_F(Notes, ASeriesLongerThanTheCapShowsTheCap) {
  std::vector<std::string> texts;
  for (int i = 1; i <= 5000; ++i) texts.push_back("gain " + std::to_string(i));
  // The vector and the JSON list take different overloads, and both must apply the same limit. An
  // interval of 0.0 puts the whole series on screen within one frame.
  const std::vector<std::function<void()>> calls = {[&] { CommonNote(texts, std::nullopt, {}, 0.0); },
                                                    [&] { CommonNote(nlohmann::json(texts), std::nullopt, {}, 0.0); }};
  for (size_t c = 0; c < calls.size(); ++c) {
    SCOPED_TRACE(c);
    calls[c]();
    frame();
    const auto shown = labels();
    ASSERT_EQ(shown.size(), kNoteSeriesMost);
    EXPECT_EQ(shown.front()->getString(), "gain 1");
    EXPECT_EQ(shown.back()->getString(), "gain " + std::to_string(kNoteSeriesMost));
    // The first call's notes must be gone, since the second run counts the labels from zero.
    run(4);
    expectStartState();
  }
}

TEST_F(Notes, ASeriesShowsItsTextsInOrderEveryInterval) {
  const std::vector<std::string> texts = {"one", "two", "three", "four", "five"};
  const std::vector<engine::Color3> colours = {COLOR_RED, COLOR_GREEN, COLOR_CYAN, COLOR_BLUE, COLOR_ORANGE};
  int started = 0;
  CommonNote(texts, colours, [&] { ++started; });
  EXPECT_TRUE(labels().empty()) << "the first step fires on the next frame";
  std::vector<double> shownAt;
  double t = 0;
  size_t seen = 0;
  while (t < 0.5) {
    // Steps of 0.01 s give the moment each label appears to within one step, which is why 0.011 is
    // allowed around the 0.08 interval. Five notes need four intervals, 0.32 s, well inside the
    // 0.5 s watched.
    frame(0.01f);
    t += 0.01;
    // Labels are only added during this time, so `seen` marks the first one without a recorded
    // time.
    for (; seen < labels().size(); ++seen) shownAt.push_back(t);
  }
  ASSERT_EQ(shownAt.size(), 5u);
  for (size_t k = 1; k < 5; ++k) EXPECT_NEAR(shownAt[k] - shownAt[k - 1], 0.08, 0.011) << k;
  auto shown = labels();
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(shown[k]->getString(), texts[k]);
    EXPECT_EQ(shown[k]->getColor(), colours[k]);
  }
  EXPECT_EQ(started, 5) << "once per note";

  // A single colour applies to the whole series. The five earlier notes are still standing, so the
  // new ones are at 5 and 6.
  CommonNote(std::vector<std::string>{"x", "y"}, COLOR_GREEN);
  run(0.2);
  EXPECT_EQ(labels()[5]->getColor(), COLOR_GREEN);
  EXPECT_EQ(labels()[6]->getColor(), COLOR_GREEN);
}

// The callback belongs to a note that is really shown. A number or null gives neither note nor
// callback, and in a mixed list just the texts count, so `[1, "text", null]` runs it once.
TEST_F(Notes, NothingShowsForANonTextOrBeforeTheNoteLayerExists) {
  int started = 0;
  auto cb = [&] { ++started; };
  CommonNote(nlohmann::json(42), std::nullopt, cb);
  CommonNote(nlohmann::json(), std::nullopt, cb);
  CommonNote(nlohmann::json::parse(R"([1, "text", null])"), std::nullopt, cb);
  run(0.5);
  ASSERT_EQ(labels().size(), 1u) << "only the text of the list";
  EXPECT_EQ(labels()[0]->getString(), "text");
  EXPECT_EQ(started, 1);

  noteLayer()->removeFromParent();
  CommonNote("lost", std::nullopt, cb);
  CommonNote(std::vector<std::string>{"lost"}, std::nullopt, cb);
  run(0.5);
  EXPECT_EQ(started, 1);

  setUiContext(nullptr);
  CommonNote("no run");  // no context at all: nothing, and no failure
  // The context is put back for the fixture's own teardown.
  setUiContext(&ctx);
}

TEST_F(Notes, AWideTextWrapsAndCountsItsFullHeight) {
  CommonNote("short");
  // The height of one line is measured first, so the check for several lines does not depend on
  // the font.
  const float line = heightOf(labels()[0]);
  run(4);
  const std::string wide =
      "This note is far too long to stand on one line of six hundred units, so it wraps onto several lines.";
  CommonNote(wide);
  engine::Label* note = labels().at(0);
  EXPECT_LE(note->getContentSize().width, 600);
  EXPECT_GE(note->getStringNumLines(), 2);
  const float h = heightOf(note);
  EXPECT_GT(h, 1.5f * line);
  // The layer moves by 0.6 of the wrapped height, not of a single line, or the next note would be
  // placed wrongly.
  EXPECT_NEAR(layerY(), 480 + 0.6 * h, 1e-3);
}

TEST_F(Notes, NotesTakeNoTouches) {
  int below = 0;
  // This layer covers the whole 640 x 960 screen, so a tap at the note's place must reach it
  // unless the note takes the touch.
  auto* game = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(320, 480)), 1);
  SetTouchEventForLayer(*game, [&](const engine::Touch&) { ++below; });
  CommonNote("tap through me");
  engine::test_input::tapNode(*labels()[0]);
  EXPECT_EQ(below, 1);
}

// The day limit is only a note, while missing coupons open a popup with a choice. Its Recharge
// button calls `ctx.onMainPay` once and closes the popup.
TEST_F(Notes, ShortageHelpers) {
  CommonTodayLimit();
  ASSERT_EQ(labels().size(), 1u);
  EXPECT_EQ(labels()[0]->getString(), lan.MultiLan("CD_countIsNotEnough"));
  EXPECT_NE(labels()[0]->getString(), "CD_countIsNotEnough") << "the text exists";

  int pays = 0;
  ctx.onMainPay = [&] { ++pays; };
  CommonCouponNeed();
  ASSERT_EQ(popupCount(), 1u);
  engine::Node& popup = *popups()->getChildren()[0];
  auto* text = uitest::labelWithText(popup, lan.MultiLan("CD_couponIsNotEnough_7"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getContentSize(), engine::Size(460, 100));
  EXPECT_EQ(text->getFontSize(), 30);
  EXPECT_NE(uitest::labelWithText(popup, "Notice"), nullptr);
  tap(uitest::buttonTitled(popup, "Recharge"));
  EXPECT_EQ(pays, 1);
  EXPECT_EQ(popupCount(), 0u);
}

}  // namespace
