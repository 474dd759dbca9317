#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/layout/demo_screen.h"
#include "engine/render/sdl_renderer.h"
#include "engine/scene/actions.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/widgets_fixture.h"
#include "support/test_paths.h"

namespace engine {
namespace {

using testing_support::EngineTest;

std::string outputDir() { return ::testing_support::renderDir(); }

// A pixel of the canvas (y up) read from a 640x960 frame.
Color4 at(const Image& img, float x, float y) { return img.pixel(static_cast<int>(x), static_cast<int>(960 - 1 - y)); }

::testing::AssertionResult near(Color4 got, Color4 want, int tolerance = 6) {
  auto d = [](uint8_t a, uint8_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)); };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                       << ") want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                       << ")";
}

Image quadrants() {
  // 2x2 pixels: top-left red, top-right green, bottom-left blue, bottom-right white.
  Image img;
  img.width = 2;
  img.height = 2;
  img.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  return img;
}

class RenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    r = SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(r, nullptr);
  }
  void TearDown() override {
    director().setRenderer(nullptr);
    EngineTest::TearDown();
  }
  Image draw(const std::function<void()>& f) {
    r->beginFrame({0, 0, 0, 255});
    f();
    r->endFrame();
    return *r->readPixels();
  }
  std::unique_ptr<SdlRenderer> r;
};

TEST_F(RenderTest, CanvasOriginIsBottomLeftAndColourAndOpacityShow) {
  Image img = draw([&] {
    r->fillRect(Rect(0, 0, 10, 10), Affine{}, {255, 0, 0, 255});
    r->fillRect(Rect(100, 900, 20, 20), Affine{}, {0, 0, 255, 128});
  });
  EXPECT_TRUE(near(at(img, 5, 5), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(img, 5, 20), {0, 0, 0, 255}));
  EXPECT_TRUE(near(at(img, 110, 910), {0, 0, 128, 255}));  // half opaque over black
}

TEST_F(RenderTest, TexturesKeepTheirUprightOrientationAndFlip) {
  auto tex = r->createTexture(quadrants());
  ASSERT_NE(tex, nullptr);
  Rect src(0, 0, 2, 2), dst(0, 0, 100, 100);
  Image img = draw([&] { r->drawTexture(*tex, src, dst, Affine{}, {255, 255, 255, 255}); });
  EXPECT_TRUE(near(at(img, 25, 75), {255, 0, 0, 255}, 40));  // top-left of the picture at the top left
  EXPECT_TRUE(near(at(img, 75, 25), {255, 255, 255, 255}, 40));
  Image flipped = draw([&] { r->drawTexture(*tex, src, dst, Affine{}, {255, 255, 255, 255}, true, true); });
  EXPECT_TRUE(near(at(flipped, 25, 75), {255, 255, 255, 255}, 40));
  EXPECT_TRUE(near(at(flipped, 75, 25), {255, 0, 0, 255}, 40));
  // A negative scale mirrors like a flip; rotation goes through the general path.
  Affine mirror{-1, 0, 0, 1, 100, 0};
  Image mirrored = draw([&] { r->drawTexture(*tex, src, dst, mirror, {255, 255, 255, 255}); });
  EXPECT_TRUE(near(at(mirrored, 25, 75), {0, 255, 0, 255}, 40));
  Affine rot90{0, -1, 1, 0, 0, 100};  // 90 degrees clockwise about the origin, moved back on screen
  Image rotated = draw([&] { r->drawTexture(*tex, src, dst, rot90, {255, 255, 255, 255}); });
  EXPECT_TRUE(near(at(rotated, 75, 75), {255, 0, 0, 255}, 60));  // the red corner turned to the top right
}

TEST_F(RenderTest, ClipsNestAndTintMultiplies) {
  Image img = draw([&] {
    r->pushClip(Rect(0, 0, 200, 200));
    r->pushClip(Rect(100, 100, 300, 300));
    r->fillRect(Rect(0, 0, 640, 960), Affine{}, {0, 255, 0, 255});
    r->popClip();
    r->popClip();
  });
  EXPECT_TRUE(near(at(img, 150, 150), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(img, 50, 50), {0, 0, 0, 255}));
  EXPECT_TRUE(near(at(img, 250, 250), {0, 0, 0, 255}));

  Image white;
  white.width = white.height = 4;
  white.rgba.assign(64, 255);
  auto tex = r->createTexture(white);
  Image tinted = draw([&] {
    r->drawTexture(*tex, Rect(0, 0, 4, 4), Rect(0, 0, 40, 40), Affine{}, {255, 128, 0, 255});
  });
  EXPECT_TRUE(near(at(tinted, 20, 20), {255, 128, 0, 255}, 3));
}

TEST_F(RenderTest, LabelsRasteriseReadableText) {
  director().setRenderer(r.get());
  auto* bg = scene->makeChild<ColorLayer>(Color4{0, 0, 0, 255}, Size(640, 960));
  (void)bg;
  auto* l = scene->makeChild<Label>("WWWW", 40);
  l->setPosition(320, 480);
  l->setColor({255, 255, 0});
  frame();
  Image img = *r->readPixels();
  Rect box = l->getWorldBoundingBox();
  int lit = 0;
  for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y) {
    for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
      Color4 c = at(img, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 200 && c.g > 200 && c.b < 60) ++lit;
    }
  }
  EXPECT_GT(lit, 200);
  EXPECT_TRUE(near(at(img, box.minX() - 10, 480), {0, 0, 0, 255}));
}

// A centred label that only caps its line width must draw its text centred on its position, not shifted by
// the unused part of the cap.
TEST_F(RenderTest, CentredLabelWithMaxLineWidthDrawsCentred) {
  director().setRenderer(r.get());
  scene->makeChild<ColorLayer>(Color4{0, 0, 0, 255}, Size(640, 960));
  auto* l = scene->makeChild<Label>("WWWW", 40);
  l->setHorizontalAlignment(HAlign::Center);
  l->setMaxLineWidth(600);
  l->setPosition(320, 480);
  l->setColor({255, 255, 0});
  frame();
  Image img = *r->readPixels();
  int minX = 640, maxX = -1;
  for (int y = 440; y < 520; ++y) {
    for (int x = 0; x < 640; ++x) {
      Color4 c = at(img, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 200 && c.g > 200 && c.b < 60) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  }
  ASSERT_GE(maxX, minX);
  EXPECT_NEAR((minX + maxX) / 2.0, 320.0, 6.0);
}

TEST_F(RenderTest, TheDemoDrawsHeadlessWithItsKnownNodesInPlace) {
  SpriteFrameCache::instance().clear();
  director().setRenderer(r.get());
  DemoScene* demo = static_cast<DemoScene*>(director().runScene(createDemoScene()));
  ASSERT_NE(demo, nullptr);
  run(1.0);
  EXPECT_TRUE(errors.empty());
  Image img = *r->readPixels();
  ASSERT_TRUE(savePng(img, outputDir() + "/demo.png"));

  EXPECT_TRUE(near(at(img, 10, 440), {18, 24, 38, 255}));  // background
  EXPECT_TRUE(near(at(img, 10, 190), {28, 36, 58, 255}));  // footer band
  Color4 start = at(img, 60, 140);
  EXPECT_GT(start.g, start.r + 60);  // green start button
  EXPECT_GT(start.g, start.b + 60);
  Color4 locked = at(img, 450, 140);  // disabled: grey
  EXPECT_LT(std::abs(locked.r - locked.b), 20);
  EXPECT_GT(locked.r, 80);
  Color4 hp = at(img, 230, 820);
  EXPECT_GT(hp.r, 200);  // the filled part of the bar
  Color4 empty = at(img, 420, 820);
  EXPECT_LT(empty.r, 80);  // the part beyond 75 %
  EXPECT_TRUE(near(at(img, 546, 772), SpriteFrameCache::placeholderColorFor("icon_mystery.png")));
  // The fifth row lies partly below the list's view: its hidden part is clipped away.
  EXPECT_TRUE(near(at(img, 340, 440), {18, 24, 38, 255}));
  Color4 row = at(img, 340, 700);
  EXPECT_FALSE(near(row, {18, 24, 38, 255}));

  // Pressing the start button changes the status line and redraws it.
  test_input::tapNode(*demo->startButton);
  EXPECT_EQ(demo->presses(), 1);
  EXPECT_EQ(demo->status->getString(), "Started! (1)");
  test_input::tapNode(*demo->lockedButton);
  EXPECT_EQ(demo->status->getString(), "Started! (1)");
}

// A picture that no loaded sheet has is drawn as a placeholder panel and named for the frame that drew it; the
// next frame starts the list anew, so a screen that no longer shows it is not blamed for it.
TEST_F(RenderTest, TheDirectorNamesThePlaceholdersOfItsNewestFrameOnly) {
  SpriteFrameCache::instance().clear();
  director().setRenderer(r.get());
  Scene* scene = director().runScene(std::make_unique<Scene>());
  ASSERT_NE(scene, nullptr);
  Sprite* missing = scene->addChild(std::make_unique<Sprite>("no_sheet_has_this.png"));
  missing->setPosition(320, 480);
  run(0.1);
  EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{"no_sheet_has_this.png"});
  missing->removeFromParent();
  run(0.1);
  EXPECT_TRUE(placeholdersDrawn().empty());
}

// A bitmap label whose font was not found draws in the system font; the frame names the font it asked for, and the
// check of a finished screen names it beside the placeholders, each once; the next frame starts anew.
TEST_F(RenderTest, TheDirectorNamesTheBitmapFontsItsNewestFrameDrewInTheSystemFont) {
  SpriteFrameCache::instance().clear();
  clearBitmapFonts();
  director().setRenderer(r.get());
  Scene* scene = director().runScene(std::make_unique<Scene>());
  ASSERT_NE(scene, nullptr);
  auto* shipped = scene->addChild(std::make_unique<BitmapLabel>("12", "demo_digits"));
  shipped->setPosition(100, 100);
  run(0.1);
  EXPECT_TRUE(fallbackFontsDrawn().empty());
  EXPECT_EQ(standInsDrawn(), "");
  for (const char* font : {"no_such_number", "no_such_number.fnt"})
    scene->addChild(std::make_unique<BitmapLabel>("34", font))->setPosition(320, 480);
  scene->addChild(std::make_unique<Sprite>("no_sheet_has_this.png"))->setPosition(320, 200);
  run(0.1);
  EXPECT_EQ(fallbackFontsDrawn(), (std::set<std::string>{"no_such_number", "no_such_number.fnt"}));
  EXPECT_EQ(standInsDrawn(),
            "placeholder panels for pictures no loaded sheet has: no_sheet_has_this.png; the system font for bitmap "
            "fonts not found: no_such_number no_such_number.fnt");
  EXPECT_EQ(standInsDrawn({"no_sheet_has_this.png"}),
            "the system font for bitmap fonts not found: no_such_number no_such_number.fnt");
  scene->removeAllChildren();
  run(0.1);
  EXPECT_TRUE(fallbackFontsDrawn().empty());
}

// A frame's renderer copy is held while pictures draw it, and goes once it has been out of the pictures for a
// while of the director's time: after a screen that draws sixty pictures a second as after one that draws none.
TEST_F(RenderTest, AFrameNoLongerDrawnGivesBackItsPictureWithinSecondsHoweverManyPicturesAreDrawn) {
  SpriteFrameCache& cache = SpriteFrameCache::instance();
  cache.clear();
  cache.addSheet("Idle", quadrants(), {{"kept.png", Rect(0, 0, 2, 2)}, {"gone.png", Rect(0, 0, 1, 1)}});
  director().setRenderer(r.get());
  Scene* scene = director().runScene(std::make_unique<Scene>());
  ASSERT_NE(scene, nullptr);
  scene->addChild(std::make_unique<Sprite>("kept.png"))->setPosition(100, 100);
  // Moving every picture keeps the director drawing whatever else the screen holds.
  Sprite* moving = scene->addChild(std::make_unique<Sprite>("kept.png"));
  moving->runAction(std::make_unique<RepeatForever>(std::make_unique<MoveBy>(1.0f, Vec2(50, 0))));
  Sprite* closing = scene->addChild(std::make_unique<Sprite>("gone.png"));
  closing->setPosition(300, 300);
  run(0.1);
  const FramePtr kept = cache.find("kept.png"), gone = cache.find("gone.png");
  ASSERT_TRUE(kept && gone);
  ASSERT_GT(gone->textureBytes(), 0u);
  closing->removeFromParent();

  struct Case {
    const char* screen;
    bool drawing;
  };
  for (const Case& c : {Case{"a screen that keeps drawing", true}, Case{"a screen that stands still", false}}) {
    SCOPED_TRACE(c.screen);
    if (!c.drawing) {
      closing = scene->addChild(std::make_unique<Sprite>("gone.png"));
      run(0.1);
      ASSERT_GT(gone->textureBytes(), 0u);
      moving->stopAllActions();
      closing->removeFromParent();
    }
    const uint64_t before = SpriteFrameCache::picturesDrawn();
    run(SpriteFrameCache::kIdleSeconds / 2);
    EXPECT_GT(gone->textureBytes(), 0u) << "a picture closed a moment ago may be shown again";
    run(SpriteFrameCache::kIdleSeconds / 2 + SpriteFrameCache::kSweepSeconds + 0.1);
    EXPECT_EQ(gone->textureBytes(), 0u) << "no picture drew it for " << SpriteFrameCache::kIdleSeconds << " s";
    EXPECT_GT(kept->textureBytes(), 0u) << "the last picture drew it";
    if (c.drawing)
      EXPECT_GT(SpriteFrameCache::picturesDrawn() - before, 60u);
    else
      EXPECT_LE(SpriteFrameCache::picturesDrawn() - before, 1u);
  }
}

// A picture that lies just beyond the target's edge (the strips above and below a canvas that fills the window)
// touches none of its pixels: its renderer copy is never made.
TEST_F(RenderTest, APictureThatOnlyMeetsTheTargetsEdgeIsNotMade) {
  SpriteFrameCache& cache = SpriteFrameCache::instance();
  cache.clear();
  cache.addSheet("Edge", quadrants(), {{"strip.png", Rect(0, 0, 2, 2)}});
  director().setRenderer(r.get());
  Scene* scene = director().runScene(std::make_unique<Scene>());
  ASSERT_NE(scene, nullptr);
  Sprite* above = scene->addChild(std::make_unique<Sprite>("strip.png"));
  above->setAnchorPoint({0.5f, 0});
  above->setPosition(320, 960);
  Sprite* below = scene->addChild(std::make_unique<Sprite>("strip.png"));
  below->setAnchorPoint({0.5f, 0});
  below->setScaleY(-1);
  below->setPosition(320, 0);
  run(0.1);
  EXPECT_EQ(cache.find("strip.png")->textureBytes(), 0u);
  below->setPosition(320, 1);
  run(0.1);
  EXPECT_GT(cache.find("strip.png")->textureBytes(), 0u) << "one row inside the canvas is drawn";
}

TEST_F(RenderTest, APictureDrawnAtAnotherSizeIsScaledOnceAndLooksTheSame) {
  auto tex = r->createTexture(quadrants());
  ASSERT_NE(tex, nullptr);
  // Past the canvas' edges, where the software path would scale through a temporary surface.
  Rect src(0, 0, 2, 2), dst(-20, -20, 680, 1000);
  auto frame = [&](Color4 tint) { return draw([&] { r->drawTexture(*tex, src, dst, Affine{}, tint); }); };
  const Color4 white{255, 255, 255, 255};
  Image first = frame(white);
  EXPECT_EQ(r->scaledCopies(), 0u) << "a size seen once may be a step of a zoom";
  Image second = frame(white);
  EXPECT_EQ(r->scaledCopies(), 1u);
  for (int i = 0; i < 5; ++i) frame(white);
  EXPECT_EQ(r->scaledCopies(), 1u) << "kept, not made again";
  Image later = frame(white);
  for (Vec2 p : {Vec2(10, 950), Vec2(630, 950), Vec2(10, 10), Vec2(630, 10), Vec2(320, 480)}) {
    EXPECT_TRUE(near(at(later, p.x, p.y), at(first, p.x, p.y), 2)) << p.x << "," << p.y;
  }
  EXPECT_TRUE(near(at(later, 10, 950), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(later, 630, 10), {255, 255, 255, 255}));
  // The tint and the opacity still apply to the kept copy.
  Image tinted = frame({255, 0, 0, 128});
  EXPECT_TRUE(near(at(tinted, 630, 10), {128, 0, 0, 255}));
  EXPECT_EQ(r->scaledCopies(), 1u);
  // A zoom asks for a new size each frame: nothing of it is kept.
  for (int i = 0; i < 10; ++i) {
    Rect step(0, 0, 100 + 10 * static_cast<float>(i), 100 + 10 * static_cast<float>(i));
    draw([&] { r->drawTexture(*tex, src, step, Affine{}, white); });
  }
  EXPECT_EQ(r->scaledCopies(), 1u);
}

}  // namespace
}  // namespace engine
