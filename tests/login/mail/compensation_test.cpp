// Compensation: the rows of what is owed, the account and payment claims (result 0 and "ok" both needed), and
// the end of the compensation once nothing is left.
#include "login/mail/compensation.h"

#include <gtest/gtest.h>

#include <ctime>

#include "login/tasks/tasks_fixture.h"

namespace {

using json = nlohmann::json;
using taskstest::TasksTest;

json payment(const std::string& openId, double payTime, double price, double itemId) {
  return {{"open_id", openId}, {"pay_time", payTime}, {"price", price}, {"item_id", itemId}};
}

class CompensationTest : public TasksTest {
 protected:
  json owed() {
    return {{"user", {{"createTime", "2025-03-01 10:00"}, {"cash", 300}, {"gold", 50000}}},
            {"pays", json::array({payment("op-1", 1741348800, 4.99, 11), payment("op-2", 1741435200, 9.99, 12)})}};
  }
  std::vector<CompensateCell*> rows() {
    std::vector<CompensateCell*> out;
    if (!compensation.mGameMailChoose) return out;
    uitest::collectNodes(*compensation.mGameMailChoose, [&](engine::Node& n) {
      if (auto* b = dynamic_cast<engine::Button*>(&n))
        if (auto* cell = b->ownerAs<CompensateCell>()) out.push_back(cell);
    });
    return out;
  }
  void claimRow(size_t i) {
    auto r = rows();
    ASSERT_LT(i, r.size());
    engine::test_input::tapNode(*r[i]->btGetCompen);
  }
};

TEST_F(CompensationTest, TheAccountRowComesFirstThenOnePaymentRowEach) {
  compensation.GameCompensateLayerEnter(owed());
  ASSERT_TRUE(compensation.isOpen());
  EXPECT_EQ(compensation.mTitleGameEmail->getString(), "Compensation");
  EXPECT_EQ(compensation.mButtonClose->getTitle(), "Close");
  auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->mytype, 1);
  EXPECT_EQ(r[0]->lbDescTime->getString(), "Since: 2025-03-01 10:00");
  EXPECT_EQ(r[0]->lbDescCompen->getString(), "Account compensation: Diamonds 300  Silver 50000");
  EXPECT_EQ(r[0]->btGetCompen->getTitle(), "Claim");
  EXPECT_EQ(r[1]->mytype, 2);
  EXPECT_EQ(r[1]->tag, 0u);
  EXPECT_EQ(r[1]->lbDescTime->getString(), "Paid on: " + compensationPayTime(1741348800));
  EXPECT_EQ(r[1]->lbDescCompen->getString(), "Payment $4.99 x2");
  EXPECT_EQ(r[2]->tag, 1u);
  // Top to bottom, 120 each.
  EXPECT_GT(r[0]->btGetCompen->convertToWorldSpace({}).y, r[1]->btGetCompen->convertToWorldSpace({}).y);
}

// A record of five thousand payments builds the account row and at most kCompensatePaysMost payment rows.
TEST_F(CompensationTest, AHugeRecordBuildsABoundedList) {
  json info = owed();
  for (int i = 0; i < 5000; ++i) info["pays"].push_back(payment("op-x", 1741348800 + i, 1, 11));
  compensation.GameCompensateLayerEnter(info);
  EXPECT_EQ(rows().size(), kCompensatePaysMost + 1);
}

TEST_F(CompensationTest, PaymentTimesAreLocalDateAndTime) {
  const std::time_t t = 1741348800;
  std::tm local{};
  localtime_r(&t, &local);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_EQ(compensationPayTime(1741348800), expected);
  EXPECT_EQ(compensationPayTime(1741348800).size(), 19u);
  EXPECT_EQ(compensationPayTime(-1e200), "");
}

TEST_F(CompensationTest, ARecordWithNeitherPartClosesAtOnceAndTheHomeButtonGoes) {
  compensation.GameCompensateLayerEnter(json::object());
  EXPECT_FALSE(compensation.isOpen());
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"removeHomeButton"}));
}

TEST_F(CompensationTest, OnlyPaymentsShowNoAccountRow) {
  json info = owed();
  info.erase("user");
  compensation.GameCompensateLayerEnter(info);
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->mytype, 2);
}

struct GrantCase {
  double ret;
  const char* msg;
  bool granted;
};

TEST_F(CompensationTest, AnAccountClaimCountsOnlyWithResultZeroAndOk) {
  const GrantCase cases[] = {{0, "ok", true}, {0, "fail", false}, {0, "", false}, {5, "ok", false}};
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(std::string(c.msg) + " " + jsonx::numberText(c.ret));
    popups()->removeAllChildren();
    compensation.GameCompensateLayerExit();
    compensation.GameCompensateLayerEnter(owed());
    const double cash = userInfo->getCash();
    claimRow(0);
    EXPECT_EQ(lastInterface(), "indemnity/getuser");
    answer({{"items", json::array({{{"prop_id", 100001}, {"num", 300}}})}}, c.ret, c.msg);
    EXPECT_EQ(jsonx::has(compensation.UserCompensateInfo, "user"), !c.granted);
    EXPECT_EQ(userInfo->getCash(), cash + (c.granted ? 300 : 0));
    auto r = rows();
    ASSERT_EQ(r.size(), c.granted ? 2u : 3u);
    EXPECT_EQ(r[0]->mytype, c.granted ? 2 : 1);
  }
}

TEST_F(CompensationTest, APaymentClaimSendsItsIdentifiersAndTheLaterRowsMoveUpAndKeepWorking) {
  compensation.GameCompensateLayerEnter(owed());
  claimRow(1);
  EXPECT_EQ(lastInterface(), "indemnity/getpay");
  EXPECT_TRUE(lastHas("openId=op-1"));
  EXPECT_TRUE(lastHas("payTime=1741348800"));
  EXPECT_TRUE(lastHas("itemId=11"));
  answer(json::object(), 0, "ok");
  EXPECT_EQ(calls, (std::vector<std::string>{"sendRefreshCash"}));
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1]->tag, 0u);
  EXPECT_EQ(r[1]->lbDescCompen->getString(), "Payment $9.99 x2");

  claimRow(1);
  EXPECT_TRUE(lastHas("openId=op-2"));
  EXPECT_TRUE(lastHas("itemId=12"));
  answer(json::object(), 0, "fail");
  EXPECT_EQ(rows().size(), 2u) << "another message changes nothing";
  claimRow(1);
  answer(json::object(), 0, "ok");
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_FALSE(jsonx::has(compensation.UserCompensateInfo, "pays") && !compensation.UserCompensateInfo["pays"].empty());
}

TEST_F(CompensationTest, ClaimingTheLastEntryClosesThePopupAndRemovesTheHomeButton) {
  json info = {{"user", {{"createTime", 1741348800}, {"cash", 10}, {"gold", 0}}}};
  compensation.GameCompensateLayerEnter(info);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->lbDescTime->getString(), "Since: 1741348800") << "shown as the reply gives it";
  claimRow(0);
  answer({{"items", json::array()}}, 0, "ok");
  EXPECT_FALSE(compensation.isOpen());
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"removeHomeButton"}));
}

TEST_F(CompensationTest, TheHomeButtonFetchesTheRecordAndOpensThePopupOnce) {
  compensation.onHomeCompensateClick();
  EXPECT_EQ(lastInterface(), "indemnity/info");
  answer(owed());
  EXPECT_TRUE(compensation.isOpen());
  EXPECT_EQ(rows().size(), 3u);
  compensation.GameCompensateLayerEnter(json::object());
  EXPECT_TRUE(compensation.isOpen()) << "an open popup is left as it is";
  EXPECT_EQ(rows().size(), 3u);

  engine::test_input::tapNode(*compensation.mButtonClose);
  EXPECT_FALSE(compensation.isOpen());
  EXPECT_TRUE(calls.empty()) << "closing keeps the home button";

  compensation.onHomeCompensateClick();
  answer(nullptr, 9);
  EXPECT_FALSE(compensation.isOpen()) << "a failed fetch leaves the popup closed";
}

}  // namespace
