// Pictures of the activity list and of the world-level and exchange panels, compared with their references under
// tests/reference/events/<group>/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/sdl_renderer.h"
#include "engine/scene/director.h"
#include "events/events_fixture.h"
#include "support/reference_image.h"

namespace {

using nlohmann::json;

// Keeps the events fixture's own bag and leaves start() to the test, so the document can still be
// changed before the list is built.
class EventsScreenshots : public eventstest::EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    // The director must let go of the renderer before the member that owns it is destroyed.
    engine::director().setRenderer(nullptr);
    EventsTest::TearDown();
  }
  void shoot(const std::string& name) {
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "events/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(EventsScreenshots, TheListAndTheTwoPanels) {
  self()["regdays"] = 3;
  start(3000000);
  shoot("tab/activity_list");
  tap(showRow(ACT_KIND_LEVEL));
  // The last collection lies 3 * 3600 + 100 = 10900 s before the clock set by start(), which is
  // three full hours and a little more.
  answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"world_level", 40}, {"get_time", 3000000 - 3 * 3600 - 100}}}});
  shoot("worldlevel/world_level");
  // Brings the list back so that the next row can be tapped. The exchange needs no answer, as its
  // record is already in the document.
  tab.resetActLayer();
  tap(showRow(ACT_KIND_EXC));
  shoot("collect/exchange");
}

}  // namespace
