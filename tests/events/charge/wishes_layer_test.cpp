// The three-day blessing: the open day's button alone (and the row's dot) for each `awardId`, a take that closes
// the day, removes the dot and puts its key into the bag, a refused take that leaves the button, a take pressed
// twice, and the time left that stands while the panel is open.
#include "events/charge/blessing/wishes_layer.h"

#include <gtest/gtest.h>

#include "events/charge/charge_fixture.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class WishesTest : public ChargeTest {
 protected:
  WishesLayer* wishes() {
    ActivityPanel* p = registry.panel(registry.position(ACT_KIND_WISHES));
    return p ? dynamic_cast<WishesLayer*>(p->object.get()) : nullptr;
  }
};

TEST_F(WishesTest, OnlyTheOpenDaysButtonIsEnabledAndATakeClosesIt) {
  start();
  ASSERT_TRUE(dot(ACT_KIND_WISHES));
  open(ACT_KIND_WISHES);
  ASSERT_NE(wishes(), nullptr);
  EXPECT_FALSE(wishes()->btGetKey[0]->isEnabled());
  EXPECT_TRUE(wishes()->btGetKey[1]->isEnabled());
  EXPECT_FALSE(wishes()->btGetKey[2]->isEnabled());
  tap(wishes()->btGetKey[1]);
  EXPECT_EQ(lastInterface(), "activity/boxblessingaward");
  answer({{"ret", 0}, {"msg", "busy"}});
  EXPECT_TRUE(wishes()->btGetKey[1]->isEnabled());
  tap(wishes()->btGetKey[1]);
  ok({{"items", json::array()}});
  EXPECT_FALSE(wishes()->btGetKey[1]->isEnabled());
  EXPECT_EQ(data()["activity"]["daily_boxBlessing"]["awardId"], 0);
  EXPECT_FALSE(dot(ACT_KIND_WISHES));
  tab.resetActLayer();
  tap(showRow(ACT_KIND_WISHES));
  for (engine::Button* b : wishes()->btGetKey) EXPECT_FALSE(b->isEnabled());
}

// What each `awardId` opens: its day's button alone for 1 to 3, none for any other value; the row's dot for any
// value but 0.
struct OpenDayCase {
  json awardId;
  bool dot;
  int open;  // the day whose button is enabled, 0 for none
};

class WishesDays : public WishesTest, public ::testing::WithParamInterface<OpenDayCase> {};

TEST_P(WishesDays, OnlyTheNamedDaysButtonIsEnabled) {
  data()["activity"]["daily_boxBlessing"]["awardId"] = GetParam().awardId;
  start();
  EXPECT_EQ(dot(ACT_KIND_WISHES), GetParam().dot);
  open(ACT_KIND_WISHES);
  ASSERT_NE(wishes(), nullptr);
  EXPECT_TRUE(wishes()->topNode->isVisible());
  for (int day = 1; day <= 3; ++day) EXPECT_EQ(wishes()->btGetKey[day - 1]->isEnabled(), day == GetParam().open) << day;
}

INSTANTIATE_TEST_SUITE_P(AwardIds, WishesDays,
                         ::testing::Values(OpenDayCase{0, false, 0}, OpenDayCase{1, true, 1}, OpenDayCase{3, true, 3},
                                           OpenDayCase{4, true, 0}),
                         [](const ::testing::TestParamInfo<OpenDayCase>& info) {
                           return "AwardId" + info.param.awardId.dump();
                         });

TEST_F(WishesTest, ATakePressedTwiceSendsOneRequestAndItsKeyGoesIntoTheBag) {
  start();
  open(ACT_KIND_WISHES);
  // The row's tap is the kind's analytics event; the panel has none of its own.
  ASSERT_FALSE(sdkEvents.empty());
  EXPECT_EQ(sdkEvents.back(), "Event_Blessing");
  const size_t events = sdkEvents.size();
  const size_t before = posts();
  tap(wishes()->btGetKey[1]);
  tap(wishes()->btGetKey[1]);
  EXPECT_EQ(posts(), before + 1);
  ok({{"items", json::array({{{"prop_id", 100010}, {"num", 1}, {"obj", {{"id", 77}, {"prop_id", 100010}, {"amount", 1}}}}})}});
  EXPECT_EQ(sdkEvents.size(), events);
  const json* key = userInfo->getPropByPropid(100010);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ((*key)["amount"], 1);
}

// The time left is written when the panel fills and stands while it is open; the back button returns to the list,
// and the next filling writes the time anew.
TEST_F(WishesTest, TheTimeLeftIsWrittenAtEachFillingAndDoesNotTick) {
  start();
  open(ACT_KIND_WISHES);
  const std::string first = wishes()->lbTime->getString();
  EXPECT_EQ(first, TurnSecendsToDay(5000, 1, [this](const std::string& k) { return text(k); }));
  run(125);
  EXPECT_EQ(wishes()->lbTime->getString(), first);
  // Back: the panel hides and the list shows again.
  tap(wishes()->mActPayBack);
  EXPECT_FALSE(wishes()->topNode->isVisible());
  EXPECT_TRUE(tab.mActMain->isVisible());
  EXPECT_EQ(tab.GameActShowTag, 0);
  open(ACT_KIND_WISHES);
  EXPECT_EQ(wishes()->lbTime->getString(), TurnSecendsToDay(5000 - 125, 1, [this](const std::string& k) { return text(k); }));
}

}  // namespace
