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
  const json payload = {{"info", {{"id", 5}, {"list", json::array()}}}, {"rank", 12}};
  const Row rows[] = {
      {"mHomeFamilyButton", "union/info", "id=3", kTabFamily, [this] { return records->UserFamilyInfo; }},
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

    answer({{"ret", 7}, {"data", payload}});
    EXPECT_TRUE(shown(kTabHome)) << r.interfaceName;
    EXPECT_NE(r.stored(), payload) << r.interfaceName;

    tap(node(r.control));
    answer({{"ret", 0}, {"data", payload}});
    EXPECT_TRUE(shown(r.tab)) << r.interfaceName;
    EXPECT_EQ(r.stored(), payload) << r.interfaceName;
  }
}

TEST_F(TabRecordsTest, TheGuildAsksFirstAndItsTabRefusesAfterTheReply) {
  gates.family = false;
  const size_t before = rig.transport.posts.size();
  frame->nav.onFamilyClick();
  EXPECT_EQ(rig.transport.posts.size(), before + 1) << "no gate before the request";
  answer({{"ret", 0}, {"data", {{"info", {{"id", 9}}}}}});
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckFamily", "FamilyNotOpen"}));
  EXPECT_TRUE(shown(kTabHome));
  EXPECT_TRUE(records->bUserHasFamily) << "the record stays stored";

  struct Row {
    json payload;
    bool hasFamily;
  };
  gates.family = true;
  for (const Row& r : {Row{{{"info", {{"id", 9}}}}, true}, Row{{{"list", json::array()}}, false},
                       Row{{{"info", nullptr}}, false}}) {
    frame->ShowNew(kTabHome);
    frame->nav.onFamilyClick();
    answer({{"ret", 0}, {"data", r.payload}});
    EXPECT_EQ(records->bUserHasFamily, r.hasFamily) << r.payload.dump();
    EXPECT_TRUE(shown(kTabFamily));
  }
}

TEST_F(TabRecordsTest, AReplyAfterTheFrameIsGoneDoesNothing) {
  frame->nav.onFamilyClick();
  auto pending = rig.transport.posts.back().done;
  frame.reset();
  pending(engine::HttpResponse{200, R"({"ret":0,"data":{"n":1}})"});
  EXPECT_EQ(records->UserFamilyInfo, (json{{"n", 1}})) << "the record is the feature's and outlives the frame";
}

}  // namespace
