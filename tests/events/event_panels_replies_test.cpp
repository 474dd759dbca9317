// The event panels' purchase replies with one field they read absent, null or of the wrong type: a hunt or an
// offer whose price or items cannot be read takes no currency and gives nothing; a count read on its own keeps only
// its own value. And the sale's offer list stops at its cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/event_panels_fixture.h"
#include "events/flashsale/flash_sale.h"
#include "events/hunt/lost_treasure.h"
#include "support/reply_cases.h"

namespace {

using eventstest::EventPanelsTest;
using nlohmann::json;

class EventPanelsRepliesTest : public EventPanelsTest {
 protected:
  json state() {
    LostTreasureLayer* hunt = panelObject<LostTreasureLayer>(ACT_KIND_FIND);
    return {{"self", self()},
            {"props", data().value("bag_prop", json())},
            {"activities", registry.Activity_ActArr},
            {"hunt", hunt ? hunt->IndianaJonesInfo : json()}};
  }
};

TEST_F(EventPanelsRepliesTest, AFieldMissingFromAPurchaseReplyKeepsWhatTheDocumentHolds) {
  LostTreasureLayer* hunt = open<LostTreasureLayer>(ACT_KIND_FIND);
  ASSERT_NE(hunt, nullptr);
  const json huntInfo = eventstest::huntState();
  const json gains =
      json::array({{{"prop_id", 100013}, {"num", 1}, {"obj", {{"id", 601}, {"prop_id", 100013}, {"amount", 1}}}}});
  using testing_support::RequestFields;
  const std::vector<RequestFields> cases = {
      {"activity/buyIndianaJones",
       [this, hunt, huntInfo] {
         tab.resetActLayer();
         tap(showRow(ACT_KIND_FIND));
         answer({{"ret", 0}, {"msg", "ok"}, {"data", huntInfo}});
         tap(hunt->node("btHunt1"));
         run(1);  // the hunt leaves 0.65 s after its tap
       },
       {{"cost_cash", 20},
        {"normal_items", gains},
        {"got_adv_id", 0},
        {"adv_items", json::array()},
        {"new_adv_id", 1},
        {"free_used_today", 1}},
       {"cost_cash"},
       {{"free_used_today", [hunt] { return hunt->IndianaJonesInfo["free_used_today"]; }}},
       {}},
      {"activity/buyLimitPurchase",
       [this] {
         tab.resetActLayer();
         tap(showRow(ACT_KIND_FLASH));
         FlashSaleLayer* sale = panelObject<FlashSaleLayer>(ACT_KIND_FLASH);
         answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"info", json::array({eventstest::saleOffer(12, 2, 20)})}}}});
         tap(sale->cells().at(0)->nodeAs<engine::Button>("buttonclike"));
       },
       {{"items", gains}, {"cost_cash", 20}},
       {"items", "cost_cash"},
       {},
       {}},
  };
  testing_support::runReplyTable(testing_support::requestCases(cases, [this] { return state(); }),
                                 {[this] { return posts(); }, [this] { return lastInterface(); },
                                  [this](const json& payload) {
                                    answer({{"ret", 0}, {"msg", "ok"}, {"data", payload}});
                                  },
                                  [this] { run(5); }});
}

// A sale reply without its list of offers keeps the rows on show.
TEST_F(EventPanelsRepliesTest, ASaleReplyWithoutOffersKeepsTheRows) {
  FlashSaleLayer* sale = open<FlashSaleLayer>(ACT_KIND_FLASH);
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data", {{"info", json::array({eventstest::saleOffer(12, 2, 20), eventstest::saleOffer(13, 2, 30)})}}}});
  ASSERT_EQ(sale->cells().size(), 2u);
  tab.resetActLayer();
  tap(showRow(ACT_KIND_FLASH));
  answer({{"ret", 0}, {"msg", "ok"}, {"data", json::object()}});
  EXPECT_EQ(sale->cells().size(), 2u);
}

TEST_F(EventPanelsRepliesTest, TheSaleDrawsAtMostItsOfferCap) {
  FlashSaleLayer* sale = open<FlashSaleLayer>(ACT_KIND_FLASH);
  json offers = json::array();
  for (int i = 1; i <= 500; ++i) offers.push_back(eventstest::saleOffer(i, 2, 20));
  answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"info", offers}}}});
  EXPECT_EQ(sale->cells().size(), kMaxFlashSaleOffers);
}

}  // namespace
