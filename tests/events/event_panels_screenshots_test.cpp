// Pictures of the four event panels (with the bundle popup, the hunt's prize popup and the gem picker), compared
// with their references under tests/reference/events/<group>/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/sdl_renderer.h"
#include "engine/scene/director.h"
#include "events/event_panels_fixture.h"
#include "support/reference_image.h"

namespace {

using nlohmann::json;

// Each picture is drawn by an offscreen renderer owned by the test, while the director only
// borrows it. The activity tab is already open when a test body starts, so a test taps a row,
// answers the request if the panel sent one, and shoots.
class EventPanelsScreenshots : public eventstest::EventPanelsTest {
 protected:
  void SetUp() override {
    EventPanelsTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    // Replaces the whole bag of the events fixture, so none of its stacks remain. The gem pictures
    // depend on this order: the workshop test picks entry 0, the stack of two of prop 101404.
    data()["bag_prop"] = json::array({{{"id", 31}, {"prop_id", 101404}, {"amount", 2}},
                                      {{"id", 32}, {"prop_id", 101104}, {"amount", 1}},
                                      {{"id", 33}, {"prop_id", 101205}, {"amount", 1}},
                                      {{"id", 34}, {"prop_id", 100300}, {"amount", 2}}});
    // Comes after the bag and the four activity records are in place, because the frame and the
    // registry are built here from the document.
    start(3000000);
  }
  void TearDown() override {
    // Runs while the renderer still exists: the member is destroyed only after TearDown, and the
    // director would otherwise keep a pointer to freed memory.
    engine::director().setRenderer(nullptr);
    EventPanelsTest::TearDown();
  }
  void shoot(const std::string& name) {
    // The 0.2 s lets what the last tap or answer started move on; the frame is then stepped by
    // zero seconds, so the picture shows that same moment.
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "events/" + name));
  }
  static json item(int id, int num) { return {{"prop_id", id}, {"num", num}}; }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(EventPanelsScreenshots, TheRankingTribute) {
  tap(showRow(ACT_KIND_LIST));
  json rows = json::object();
  // The amounts fall by rank through integer division: row 1 has 60000 and "300", row 4 has 15000
  // and "75". One prop's amount is a number and the other's a string, so both forms are drawn.
  for (int i = 1; i <= 6; ++i) rows[std::to_string(i)] = {{"100002", 60000 / i}, {"100001", std::to_string(300 / i)}};
  rows["1"]["100801"] = 3;
  // Both boards share the same rows. "Hero" is the player's own name from the fixture, second in
  // the first ranking and third in the fourth; the two rankings between them are empty.
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"power_config", rows},
            {"arena_config", rows},
            {"rankList",
             json::array({json::array({{{"name", "Brannoc"}}, {{"name", "Hero"}}}), json::array(), json::array(),
                          json::array({{{"name", "Ilsa"}}, {{"name", "Torvald"}}, {{"name", "Hero"}}})})}}}});
  shoot("tribute/ranking_tribute");
}

TEST_F(EventPanelsScreenshots, TheFlashSaleAndItsBundle) {
  tap(showRow(ACT_KIND_FLASH));
  auto offer = [](int id, int type, int price, json items, int bought, int rnUser, int sold, int stock, int vip) {
    return json{{"id", id},           {"type", type},         {"price", price * 2}, {"price_co", price},
                {"items", items},     {"userBought", bought}, {"rn_user", rnUser},  {"serverBought", sold},
                {"rn_server", stock}, {"vip_min", vip}};
  };
  // One row per state: a single item with its server stock used up (10 of 10), a bundle with 38 of
  // 50 left, and an offer from vip 1 while the player has vip 0.
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"info", json::array({offer(1, 2, 20, json::array({item(101104, 1)}), 0, 3, 10, 10, 0),
                                  offer(2, 1, 60,
                                        json::array({item(100002, 20000), item(100005, 2), item(100006, 1),
                                                     item(100009, 1), item(100012, 1)}),
                                        0, 1, 12, 50, 0),
                                  offer(4, 1, 150, json::array({item(100001, 30)}), 0, 2, 19, 20, 1)})}}}});
  shoot("flashsale/flash_sale");
  // The second offer is the bundle. Its 60 is within the 100 cash the fixture gives; a higher
  // price than the cash held would report a shortage instead of opening the popup.
  tap(panelObject<FlashSaleLayer>(ACT_KIND_FLASH)->cells().at(1)->node("buttonclike"));
  shoot("flashsale/flash_sale_bundle");
}

TEST_F(EventPanelsScreenshots, TheTreasureHuntAndItsPrize) {
  tap(showRow(ACT_KIND_FIND));
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"info",
             {{"free_per_day", 1},
              {"max_per_day", 30},
              {"price_one", 20},
              {"price_ten", 180},
              {"adv_items",
               json::array({{{"items", json::array({item(100001, 50), item(100801, 1), item(101405, 1)})}}})}}},
            {"today_used", 3},
            {"free_used_today", 0},
            {"aim_adv_id", 1}}}});
  shoot("hunt/treasure_hunt");
  tap(panelObject<LostTreasureLayer>(ACT_KIND_FIND)->node("btPreview"));
  shoot("hunt/treasure_prize");
}

TEST_F(EventPanelsScreenshots, TheGemWorkshopWithAPairAndItsPicker) {
  tap(showRow(ACT_KIND_JEWEL));
  auto* panel = panelObject<JewelManiaLayer>(ACT_KIND_JEWEL);
  tap(panel->node("btChose"));
  shoot("gemshop/gem_picker");
  // The choice is handed to the panel directly rather than by a tap inside the picker.
  panel->onClickChoseJewel(data()["bag_prop"][0]);
  tap(panel->node("btChoseGreen"));
  shoot("gemshop/gem_workshop");
}

}  // namespace
