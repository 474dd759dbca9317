// Headless pictures of the bag tab inside the main frame: both lists of the bag a new account of the stand-in
// game server starts with (equipment of every place and quality, props of every kind), the equipment list
// scrolled down, and a filtered list, compared with tests/reference/items/bag/.
#include <gtest/gtest.h>

#include "devserver/game_data_index.h"
#include "devserver/player_document.h"
#include "engine/render/sdl_renderer.h"
#include "items/bag/bag_fixture.h"
#include "items/screens_fixture.h"
#include "support/reference_image.h"
#include "support/test_paths.h"

namespace {

using nlohmann::json;

class BagScreenshots : public bagtest::BagInFrame {
 protected:
  void SetUp() override {
    starter = screentest::starterBag();
    BagInFrame::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    BagInFrame::TearDown();
  }
  json equips() override { return starter["bag_equip"]; }
  json props() override { return starter["bag_prop"]; }
  json document() override {
    json doc = BagInFrame::document();
    doc["data"]["info"]["bagslots"] = starter["bagslots"];
    return doc;
  }
  void shoot(const std::string& name) {
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "items/bag/" + name));
  }
  json starter;
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(BagScreenshots, BothListsOfANewAccountsBag) {
  shoot("equipment");
  // Scrolled to the end of the list.
  bag.bagEquipScroll->setContentOffset({0, 0});
  shoot("equipment_end");
  tap(bag.mEquipLayerThing);
  shoot("props");
  tap(bag.mBagLayerEquipBtn);
  bag.refreshEquipList(16);  // the red items
  bag.refreshEquipLayer();
  shoot("red_items");
}

}  // namespace
