/*
 * Checks how server replies to tab requests reach a TabRecords and when the frame then changes
 * tab. A test taps a button or calls the nav handler, the transport keeps the request as its last
 * post, and answer() feeds a JSON reply to that post, so a request has to be sent first. The
 * records are attached to the frame before build().
 */
#include "ui/frame/tab_records.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "ui/ui_builders.h"

namespace {

using frametest::FrameTest;
using nlohmann::json;

// The frame with the stand-in records in its record seams, as the UI's builders put them.
class TabRecordsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    records = std::make_unique<TabRecords>();
    attachTabRecords(*records, *frame);
    build();
    frame->UI_LAYER->setVisible(true);
  }
  void TearDown() override {
    records.reset();
    FrameTest::TearDown();
  }
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }

  std::unique_ptr<TabRecords> records;
};

// Each button's request, and on result code 0 the record and then the switch; a refusal changes nothing.
TEST_F(TabRecordsTest, EachRequestStoresItsRecordThenSwitches) {
  struct Row {
    const char* control;
    const char* interfaceName;
    const char* item;  // the request's own item, or none
    int tab;
    std::function<json()> stored;
  };
  // With an empty list the shop sort has nothing to reorder, so the stored record can be compared
  // with the whole payload.
  const json payload = {{"info", {{"id", 5}, {"list", json::array()}}}, {"rank", 12}};
  const Row rows[] = {
      {"mHomeShopButton", "shop/info", "id=3", kTabShop, [this] { return records->UserShopInfo; }},
  };
  for (const Row& r : rows) {
    frame->ShowNew(kTabHome);
    const size_t before = rig.transport.posts.size();
    tap(node(r.control));
    ASSERT_EQ(rig.transport.posts.size(), before + 1) << r.control;
    EXPECT_EQ(lastUrl(), std::string("http://game.test/") + r.interfaceName);
    if (r.item) {
      EXPECT_NE(lastBody().find(r.item), std::string::npos) << r.interfaceName;
    }

    // The refusal carries the same data as the good reply below, so only `ret` decides whether it
    // is stored.
    answer({{"ret", 7}, {"data", payload}});
    EXPECT_TRUE(shown(kTabHome)) << r.interfaceName;
    EXPECT_NE(r.stored(), payload) << r.interfaceName;

    tap(node(r.control));
    answer({{"ret", 0}, {"data", payload}});
    EXPECT_TRUE(shown(r.tab)) << r.interfaceName;
    EXPECT_EQ(r.stored(), payload) << r.interfaceName;
  }
}

// Equal ids fall back to prop_id: (3,1), (1,9), (1,4), (2,7) becomes (1,4), (1,9), (2,7), (3,1).
TEST_F(TabRecordsTest, TheLuckShopListIsSortedByIdThenPropId) {
  frame->nav.onShopClick();
  answer({{"ret", 0},
          {"data",
           {{"info",
             {{"list", json::array({{{"id", 3}, {"prop_id", 1}}, {{"id", 1}, {"prop_id", 9}}, {{"id", 1}, {"prop_id", 4}},
                                    {{"id", 2}, {"prop_id", 7}}})}}}}}});
  json order = json::array();
  for (const auto& e : records->UserShopInfo["info"]["list"]) order.push_back({e["id"], e["prop_id"]});
  EXPECT_EQ(order, json::parse("[[1,4],[1,9],[2,7],[3,1]]"));
}

TEST_F(TabRecordsTest, AReplyAfterTheFrameIsGoneDoesNothing) {
  frame->nav.onShopClick();
  // The completion callback is copied out so that it can run by hand after the frame is destroyed.
  // Storing needs only the records and still happens; just the switch is dropped.
  auto pending = rig.transport.posts.back().done;
  frame.reset();
  pending(engine::HttpResponse{200, R"({"ret":0,"data":{"n":1}})"});
  EXPECT_EQ(records->UserShopInfo, (json{{"n", 1}})) << "the record is the feature's and outlives the frame";
}

}  // namespace
