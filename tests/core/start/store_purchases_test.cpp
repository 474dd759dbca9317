// The store's calls back outlive the runs: what the native part hands over while no run serves it waits, in its
// order, for the next run that attaches; a run that has ended hears nothing.
#include "core/start/store_purchases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/fake_native.h"
#include "native/native_part.h"

namespace {

class StorePurchasesTest : public ::testing::Test {
 protected:
  void TearDown() override { native::client() = native::ClientCallbacks{}; }

  StorePurchaseInbox::Handlers recorder(std::vector<std::string>& heard) {
    return {[&heard](const std::string& t) { heard.push_back("receipt " + t); },
            [&heard](const std::string& o) { heard.push_back("order " + o); }};
  }

  native::FakeNative fake;
  StorePurchaseInbox inbox;
};

TEST_F(StorePurchasesTest, CallsBetweenTwoRunsReachTheNextRunInTheirOrder) {
  std::vector<std::string> first, second;
  inbox.connectNative();
  {
    engine::Lifetime run;
    inbox.attach(recorder(first), run.token());
    fake.sendGoogleBuySuccess("r1");
    fake.sendAppStoreBuyOrderid("o1");
  }  // the run ends: a restart's update screen stands
  fake.sendGoogleBuySuccess("r2");
  fake.sendAppStoreBuyOrderid("o2");
  fake.sendGoogleBuySuccess("r3");
  EXPECT_EQ(first, (std::vector<std::string>{"receipt r1", "order o1"})) << "an ended run hears nothing more";
  EXPECT_EQ(inbox.heldCount(), 3u);

  engine::Lifetime next;
  inbox.attach(recorder(second), next.token());
  EXPECT_EQ(second, (std::vector<std::string>{"receipt r2", "order o2", "receipt r3"}));
  EXPECT_EQ(inbox.heldCount(), 0u);
  fake.sendAppStoreBuyOrderid("o3");
  EXPECT_EQ(second.back(), "order o3") << "a live run hears the calls at once";
}

TEST_F(StorePurchasesTest, AttachingPointsTheNativeSlotsAtTheInboxEvenAfterTheyWereCleared) {
  std::vector<std::string> heard;
  native::client() = native::ClientCallbacks{};
  engine::Lifetime run;
  inbox.attach(recorder(heard), run.token());
  fake.sendGoogleBuySuccess("r1");
  EXPECT_EQ(heard, (std::vector<std::string>{"receipt r1"}));
}

}  // namespace
