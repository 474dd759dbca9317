// The SDL back end paints again only the pixels that changed, and what it leaves standing is what a full
// painting gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/widgets_fixture.h"

namespace engine {
namespace {

using testing_support::WidgetTest;

// A sheet of three 64x64 pictures: an opaque gradient, a soft disc whose alpha falls off to the edge, and a
// hard-edged half-transparent square with a hole.
Image sheetPixels() {
  Image img;
  img.width = 192;
  img.height = 64;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 192; ++x) {
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      // lx is the column inside one picture, 0 to 63, so the largest products (63 * 4 = 252 for
      // the gradient, 63 * 3 = 189 for the square) still fit a byte.
      const int lx = x % 64;
      if (x < 64) {
        p[0] = static_cast<uint8_t>(lx * 4);
        p[1] = static_cast<uint8_t>(y * 4);
        p[2] = static_cast<uint8_t>(255 - lx * 2);
        p[3] = 255;
      } else if (x < 128) {
        const int dx = lx - 32, dy = y - 32;
        const int d2 = dx * dx + dy * dy;
        p[0] = 250;
        p[1] = static_cast<uint8_t>(120 + lx);
        p[2] = 40;
        // The alpha reaches zero without a step at the rim: 255 in the centre, 255 - 256 / 4 = 191
        // sixteen pixels out, 255 - 1023 / 4 = 0 just inside radius 32. At 1024 the subtraction
        // would give -1 and wrap to 255, hence the separate case.
        p[3] = static_cast<uint8_t>(d2 >= 1024 ? 0 : 255 - d2 / 4);
      } else {
        const bool hole = lx > 24 && lx < 40 && y > 24 && y < 40;
        p[0] = 30;
        p[1] = 200;
        p[2] = static_cast<uint8_t>(lx * 3);
        p[3] = hole ? 0 : 160;
      }
    }
  }
  return img;
}

// Holds the renderer and raw pointers to nodes that the scene owns. build() appends to sprites, so
// a test that builds more than once clears the list before each new build; otherwise sprites[0]
// would still point into the earlier scene.
class RepaintTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    SpriteFrameCache::instance().addSheet(
        "repaint", sheetPixels(),
        {{"grad.png", Rect(0, 0, 64, 64)}, {"disc.png", Rect(64, 0, 64, 64)}, {"square.png", Rect(128, 0, 64, 64)}});
  }
  void TearDown() override {
    // The director was given a raw pointer, so it has to let go of the renderer before reset()
    // destroys it.
    director().setRenderer(nullptr);
    renderer.reset();
    WidgetTest::TearDown();
  }
  // A scene of every kind of call: an opaque background scaled over the canvas, soft and hard-edged pictures,
  // a flipped and a turned one, text, a translucent panel and a clipped list.
  void build(int width, int height) {
    renderer = SdlRenderer::createOffscreen(width, height);
    ASSERT_NE(renderer, nullptr);
    director().setRenderer(renderer.get());
    auto* back = scene->addChild(std::make_unique<Sprite>("grad.png"));
    back->setPosition(320, 480);
    // 64 * 10 = 640 and 64 * 15 = 960: the gradient covers the whole canvas, so every repainted
    // area has a scaled picture beneath it.
    back->setScale(10, 15);
    for (int i = 0; i < 6; ++i) {
      auto* s = scene->addChild(std::make_unique<Sprite>(i % 2 ? "disc.png" : "square.png"));
      // Centres are 90 apart and pictures 64 wide, so sprites[0] has free space around it; the
      // exact pixel counts in the tests below rely on that.
      s->setPosition(80.0f + 90.0f * static_cast<float>(i), 200.0f + 37.0f * static_cast<float>(i));
      sprites.push_back(s);
    }
    sprites[1]->setFlippedX(true);
    sprites[2]->setRotation(20);
    sprites[3]->setScale(1.37f);
    panel = scene->addChild(std::make_unique<ColorLayer>(Color4{0, 0, 40, 120}, Size{300, 90}));
    panel->setPosition(170, 600);
    label = scene->addChild(std::make_unique<Label>("12:00:00", 28));
    label->setPosition(320, 645);
    auto* list = scene->addChild(std::make_unique<ScrollView>(Size{200, 150}));
    list->setPosition(400, 700);
    auto content = std::make_unique<Node>();
    content->setContentSize({200, 400});
    for (int i = 0; i < 6; ++i) {
      auto* row = content->addChild(std::make_unique<Sprite>(i % 2 ? "disc.png" : "grad.png"));
      // Rows reach up to y = 30 + 66 * 5 = 360 in a view only 150 high, so some of them are cut or
      // hidden by the list's clip.
      row->setPosition(60.0f + 25.0f * static_cast<float>(i % 3), 30.0f + 66.0f * static_cast<float>(i));
    }
    list->setContainer(std::move(content));
    frame();
    // Pictures drawn at another size are scaled once from their second drawing on.
    director().drawNow();
  }
  Image canvas() { return *renderer->readPixels(); }
  // The same frame painted whole, from nothing.
  Image paintedWhole() {
    // This also replaces what stood on the target, so partial painting starts again from a
    // complete frame after each call.
    EXPECT_TRUE(director().drawNow());
    return canvas();
  }
  static long differingBytes(const Image& a, const Image& b) {
    // Different sizes give -1, which fails a comparison with 0 just as a differing byte does.
    if (a.rgba.size() != b.rgba.size()) return -1;
    long n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n;
  }

  std::unique_ptr<SdlRenderer> renderer;
  std::vector<Sprite*> sprites;
  ColorLayer* panel = nullptr;
  Label* label = nullptr;
};

// The changes build on each other: each is applied to the scene the previous ones left. A new
// entry must therefore not touch sprites[5] after the entry that removes it, as its pointer stays
// in the list.
TEST_F(RepaintTest, WhatIsLeftStandingIsWhatAWholePaintingGives) {
  struct Change {
    std::string name;
    std::function<void()> apply;
    int frames;  // frames stepped after it
  };
  const std::vector<Change> changes = {
      {"a sub-pixel move", [this] { sprites[0]->setPosition(80.3f, 200.2f); }, 1},
      {"a move of pixels", [this] { sprites[0]->setPosition(93.6f, 211.1f); }, 1},
      {"a move under the panel", [this] { sprites[4]->setPosition(300, 640); }, 1},
      {"a fade", [this] { sprites[1]->setOpacity(90); }, 1},
      {"a tint", [this] { sprites[5]->setColor({255, 120, 120}); }, 1},
      {"a turn", [this] { sprites[2]->setRotation(33); }, 1},
      {"a new size each frame",
       [this] { sprites[3]->runAction(scaleTo(0.5f, 2.2f)); }, 30},
      {"a pulse beside a still picture",
       [this] {
         // Nothing stops this pulse, so the entries after it are also checked while a picture
         // beside them keeps changing its size.
         sprites[1]->runAction(repeatForever(sequence(scaleTo(0.3f, 1.6f), scaleTo(0.3f, 1.0f))));
         sprites[0]->runAction(moveBy(1.0f, {37, 11}));
       },
       50},
      {"new text", [this] { label->setString("11:59:59"); }, 1},
      {"a new node", [this] { scene->addChild(std::make_unique<Sprite>("disc.png"))->setPosition(33, 900); }, 1},
      {"a removed node", [this] { sprites[5]->removeFromParent(); }, 1},
      {"reordered", [this] { sprites[4]->setLocalZOrder(5); }, 1},
      {"hidden", [this] { panel->setVisible(false); }, 1},
      {"an opaque cover",
       [this] { scene->addChild(std::make_unique<Sprite>("grad.png"), 3)->setPosition(sprites[0]->getPosition()); },
       2},
      {"a move under the cover", [this] { sprites[0]->setPosition(sprites[0]->getPosition() + Vec2(7.5f, 3)); }, 1},
      {"the list scrolled", [this] {
         auto* list = dynamic_cast<ScrollView*>(scene->getChildren().back().get());
         if (list) list->setContentOffset({0, -37.5f});
       }, 1},
  };
  // At 640x960 a canvas unit is one target pixel. At 614x921 it is about 0.96 of one, so edges
  // fall between pixels and rounding errors in the repainted areas would show.
  for (Vec2 size : {Vec2(640, 960), Vec2(614, 921)}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    SetUp();
    build(static_cast<int>(size.x), static_cast<int>(size.y));
    for (const Change& c : changes) {
      SCOPED_TRACE(c.name);
      c.apply();
      for (int i = 0; i < c.frames; ++i) {
        frame();
        // Compares after every seventh frame and after the last: for 30 frames at i = 6, 13, 20,
        // 27 and 29. The frames between are left alone so that errors of several partial paintings
        // can add up, which a whole painting each time would wipe out.
        if (i % 7 != 6 && i + 1 != c.frames) continue;
        // Has to be read first, because paintedWhole() paints over the same target.
        const Image left = canvas();
        const Image whole = paintedWhole();
        ASSERT_EQ(differingBytes(left, whole), 0) << "after frame " << i;
      }
    }
    sprites.clear();
    TearDown();
  }
}

TEST_F(RepaintTest, OnlyThePixelsOfWhatChangedArePaintedAgain) {
  struct Case {
    std::string name;
    std::function<void()> apply;
    // Both the old and the new place count. One pixel to the right joins columns 48..112 and
    // 49..113 into 65 columns, 65 * 64 = 4160 pixels; a far move gives two separate squares, 8192.
    // At (80.4, 199.7) the corner lies at 48.4 by 728.3, which still rounds to 48 by 728, so
    // nothing is painted.
    uint64_t pixels;  // painted again by the next frame
  };
  // The square stands at (80, 200) with its centre: the target pixels 48..112 by 728..792 (y down).
  const std::vector<Case> cases = {
      {"asked to draw, nothing new", [] { requestRedraw(); }, 0},
      {"a move within the same pixel", [this] { sprites[0]->setPosition(80.4f, 199.7f); }, 0},
      {"one pixel to the right", [this] { sprites[0]->setPosition(81, 200); }, 65 * 64},
      {"a fade", [this] { sprites[0]->setOpacity(100); }, 64 * 64},
      {"far away: two rectangles", [this] { sprites[0]->setPosition(300, 420); }, 2 * 64 * 64},
      {"removed", [this] { sprites[0]->removeFromParent(); }, 64 * 64},
      {"the same text again", [this] { label->setString("12:00:00"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    build(640, 960);
    // A frame without a change goes first, so that anything build() left to draw is not counted
    // for the case.
    frame();
    // The counters only grow, so each case looks at the difference; auto makes a copy that keeps
    // the old numbers.
    const auto before = renderer->repaintStats();
    c.apply();
    frame();
    const auto after = renderer->repaintStats();
    EXPECT_EQ(after.pixels - before.pixels, c.pixels);
    EXPECT_EQ(after.painted - before.painted, c.pixels ? 1u : 0u) << "a frame that paints nothing presents nothing";
    sprites.clear();
    TearDown();
  }
}

// The cover has the size and place of sprites[0] and a higher z order, so changes to the square
// beneath it cannot be seen and should cost no pixels.
TEST_F(RepaintTest, WhatAnOpaquePictureCoversIsNotPaintedAgain) {
  Image solid;
  solid.width = solid.height = 64;
  solid.rgba.assign(64u * 64u * 4u, 255);
  SpriteFrameCache::instance().addSheet("solid", solid, {{"solid.png", Rect(0, 0, 64, 64)}});
  struct Cover {
    std::string name;
    std::string frame;
    int width, height;
  };
  // A picture with no transparency at all is copied without blending; an opaque part of a sheet with
  // transparent parts is blended, which at full alpha gives its own pixels all the same.
  const std::vector<Cover> covers = {{"an opaque picture", "solid.png", 640, 960},
                                     {"an opaque part of a sheet, scaled", "grad.png", 614, 921}};
  for (const Cover& c : covers) {
    SCOPED_TRACE(c.name);
    SetUp();
    SpriteFrameCache::instance().addSheet("solid", solid, {{"solid.png", Rect(0, 0, 64, 64)}});
    build(c.width, c.height);
    scene->addChild(std::make_unique<Sprite>(c.frame), 3)->setPosition(80, 200);
    frame();
    // The second drawing lets a scaled cover get its kept copy before any pixels are counted.
    director().drawNow();
    // Gives the number of pixels that one frame paints after the change; it steps exactly one
    // frame, so the change must take effect at once.
    auto painted = [this](const std::function<void()>& change) {
      const uint64_t before = renderer->repaintStats().pixels;
      change();
      frame();
      return renderer->repaintStats().pixels - before;
    };
    EXPECT_EQ(painted([this] { sprites[0]->setOpacity(100); }), 0u);
    EXPECT_EQ(painted([this] { sprites[0]->setColor({255, 0, 0}); }), 0u);
    // Ten columns come out from under the cover, and go back under it.
    const uint64_t out = painted([this] { sprites[0]->setPosition(90, 200); });
    EXPECT_GT(out, 0u);
    // Moved from 80 to 90, the square ends at column 122 and the cover at 112, which leaves 10
    // columns showing. On the smaller target these are about 9.6 pixels wide and can touch one
    // column more, hence 11.
    EXPECT_LE(out, 11u * 64);
    // Going back has to restore the same strip, so it costs the same number of pixels.
    EXPECT_EQ(painted([this] { sprites[0]->setPosition(80, 200); }), out);
    // The counts alone would also accept an area wrongly skipped; the comparison with a whole
    // painting rules that out.
    EXPECT_EQ(differingBytes(canvas(), paintedWhole()), 0);
    sprites.clear();
    TearDown();
  }
}

}  // namespace
}  // namespace engine
