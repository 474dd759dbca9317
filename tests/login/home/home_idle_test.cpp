// The home tab left alone: its decorations never stop (the clouds over the background, the marks' pulses on
// the gift, sign-in and task buttons, the marquee, the server clock), and a second of it paints again only
// what they cover, counted by the back end, in a target of a window's size.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "home_fixture.h"

namespace hometest {
namespace {

class HomeIdle : public HomeTest {
 protected:
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    renderer.reset();
    HomeTest::TearDown();
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(HomeIdle, AnIdleSecondPaintsAgainOnlyWhatTheDecorationsCover) {
  // The size SDL gives the window on a 1280x1024 desktop: every picture is drawn scaled.
  renderer = engine::SdlRenderer::createOffscreen(614, 921);
  ASSERT_NE(renderer, nullptr);
  engine::director().setRenderer(renderer.get());
  frame->seams.BagLayerEnter = {};
  frame->seams.GameEnteringFinish = {};
  self()["logon_days"] = 3;
  // Quests done and waiting: the gift, sign-in and task buttons carry their pulsing marks.
  setQuests(json::array({{{"id", 10001}}, {{"id", 10002}}, {{"id", 10005}}, {{"id", 20001}}, {{"id", 50001}},
                         {{"id", 60001}}}));
  frame->InitGameUi();
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());

  const auto before = renderer->repaintStats();
  const uint64_t canvas = 614u * 921u;
  run(1.0);
  const auto after = renderer->repaintStats();
  ASSERT_GT(after.painted, before.painted) << "the decorations move";
  // Painting the canvas whole at each frame that changed would be 60 canvases; the decorations cover about a
  // twentieth of it (a cloud's strip above the tab bar, three marks, the clock).
  EXPECT_LT(after.pixels - before.pixels, 60 * canvas / 10);
  // And what is left standing is the picture itself.
  const engine::Image left = *renderer->readPixels();
  ASSERT_TRUE(engine::director().drawNow());
  EXPECT_TRUE(left.rgba == renderer->readPixels()->rgba);
}

}  // namespace
}  // namespace hometest
