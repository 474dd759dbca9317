// Headless pictures of the guide on the home tab (render/guide_intro.png: a chain's intro popup with the
// guide's figure; render/guide_hand.png: the hand and its mask over the equipment tab button), from the fixture
// player document, to be looked at; and the guide text's contrast on the board as it is drawn.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "guide_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace guidetest {
namespace {

class GuideScreenshots : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    attachHomeToFrame(home, *frame);
    home.deps().guide = [this] { return &guide; };
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    GuideTest::TearDown();
    engine::SpriteFrameCache::instance().unloadSheet(kGuideSheet);
  }
  void shoot(const std::string& name) {
    const std::string path = uitest::renderDir() + "/guide_" + name + ".png";
    ASSERT_TRUE(renderer->saveScreenshot(path)) << path;
  }
  // The drawn colour at a canvas point (origin bottom left).
  engine::Color3 drawnAt(engine::Vec2 p) {
    auto image = renderer->readPixels();
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    const engine::Color4 c = image->pixel(static_cast<int>(p.x), image->height - 1 - static_cast<int>(p.y));
    return {c.r, c.g, c.b};
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(GuideScreenshots, IntroAndHandOnTheHomeTab) {
  frame->InitGameUi();
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());
  ASSERT_TRUE(guidePopupShown());
  // The figure, the board, the arrow and the hand are the guide's own pictures, not placeholders.
  for (const char* name : {"pic_guide_npc.png", "pic_guide_board.png", "pic_guide_next.png", "pic_hand1.png",
                           "pic_hand2.png"})
    EXPECT_NE(engine::SpriteFrameCache::instance().find(name), nullptr) << name;
  shoot("intro");

  // The text area's edges hold no text; there the board shows, and both text colours read clearly on it.
  engine::Node* area = guideLayer()->findDescendant("ly_desc");
  ASSERT_NE(area, nullptr);
  const engine::Vec2 origin = area->convertToWorldSpace({0, 0});
  const engine::Size size = area->getContentSize();
  for (engine::Vec2 at : {origin + engine::Vec2(6, 6), origin + engine::Vec2(size.width - 6, 6),
                          origin + engine::Vec2(6, size.height - 6),
                          origin + engine::Vec2(size.width - 6, size.height - 6)}) {
    const engine::Color3 board = drawnAt(at);
    for (engine::Color3 text : kGuideTextColours)
      EXPECT_GE(contrastRatio(text, board), 4.5) << "at " << at.x << "," << at.y << " on (" << int(board.r) << ","
                                                 << int(board.g) << "," << int(board.b) << ")";
  }

  closeGuidePopup();
  run(0.5);
  ASSERT_TRUE(holdsHand(node("mMainButton3")));
  shoot("hand");
}

}  // namespace
}  // namespace guidetest
