/*
 * Checks the free functions that game code calls to send requests, report events and record
 * spending, and then the script-error report. The free functions find their path and tables
 * through one registered RequestEntry, which the fixture installs before each test and removes
 * afterwards. The error report tests use a path directly, because the report goes around the lock,
 * the numbering and the UI and is posted by a short timer.
 */
#include "core/net/http_send.h"

#include <gtest/gtest.h>

#include "core/data/edition_tables.h"
#include "core/start/error_report.h"
#include "devserver/signed_form.h"
#include "engine/scene/director.h"
#include "engine/scene/lifetime.h"
#include "native/fake_native.h"
#include "request_path_fakes.h"

using reqtest::PathRig;

namespace {

// The entry holds plain pointers to the rig's path and the tables, so it is unregistered in
// TearDown, before those members are destroyed.
class RequestEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entry.path = rig.path.get();
    entry.editionTables = &tables;
    // Registered by address, so a field that a test sets on entry later, such as dailySpendAdded,
    // still takes effect.
    setRequestEntry(&entry);
  }
  void TearDown() override { setRequestEntry(nullptr); }

  PathRig rig;
  EditionTables tables{"VEX", "EN"};
  RequestEntry entry;
};

// No reply arrives between the two sends, so the first still holds the lock; the second is dropped
// and its callback never runs.
TEST_F(RequestEntryTest, SecondSendInTheSameFrameIsDropped) {
  int first = 0, second = 0;
  HttpSend("equip/strengthen", {"id=5"}, [&](const nlohmann::json&) { ++first; });
  HttpSend("equip/lock", {"id=6"}, [&](const nlohmann::json&) { ++second; });
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

// A press whose request follows its animation: sent at once when the path is free, else once the request out is
// answered, once; never for an owner that died while it waited (its screen is gone).
TEST_F(RequestEntryTest, ASendWhenFreeWaitsForTheRequestOutAndNotForAnOwnerGone) {
  // Waiting sends are looked at as frames pass, so the test steps the director itself.
  auto frame = [] { engine::director().stepFrame(0.1f); };
  engine::Lifetime kept, gone;
  int keptSends = 0, goneSends = 0;
  sendWhenFree(kept.token(), [&] { ++keptSends; });
  EXPECT_EQ(keptSends, 1) << "nothing out: at once";

  HttpSend("fight/start", {}, [](const nlohmann::json&) {});
  // This waiting action takes the path again by sending, as a real press would.
  sendWhenFree(kept.token(), [&] {
    ++keptSends;
    HttpSend("treasure/hunt", {}, [](const nlohmann::json&) {});
  });
  sendWhenFree(gone.token(), [&] { ++goneSends; });
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(keptSends, 1) << "a request is out";
  // Ended before the reply, so the owner is already dead when the path becomes free.
  gone.end();
  rig.transport.answerLast(200, R"({"ret":0})");
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(keptSends, 2);
  EXPECT_EQ(goneSends, 0);
  ASSERT_EQ(rig.transport.posts.size(), 2u);
  EXPECT_NE(rig.transport.posts.back().url.find("treasure/hunt"), std::string::npos);
  // Frees the path a second time; an action that had stayed registered would run again in the
  // frames that follow.
  rig.transport.answerLast(200, R"({"ret":0})");
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(keptSends, 2) << "sent once";
  EXPECT_EQ(goneSends, 0);
}

// The caller's vector is modified in place and nothing is replaced, so reusing it sends the old
// number and token along with the new ones. Pass a fresh list for each request to avoid this.
TEST_F(RequestEntryTest, AKeptParamsListGrowsOnEachCall) {
  rig.path->USER_TOKEN = "T";
  std::vector<std::string> params{"id=5"};
  HttpSend("equip/strengthen", params, [](const nlohmann::json&) {});
  rig.transport.answerLast(200, R"({"ret":0})");
  HttpSend("equip/strengthen", params, [](const nlohmann::json&) {});
  EXPECT_EQ(params, (std::vector<std::string>{"id=5", "request_num=1", "request_num=2", "token=T", "token=T"}));
}

TEST_F(RequestEntryTest, NoRunMeansNothingIsSent) {
  setRequestEntry(nullptr);
  HttpSend("user/info", {}, [](const nlohmann::json&) { FAIL(); });
  EXPECT_TRUE(rig.transport.posts.empty());
}

// A name without an entry in the token table still makes all three calls. Only the attribution
// call takes the token; the other two take the event name.
TEST_F(RequestEntryTest, SdkEventMakesThreeCallsAttributionFirst) {
  native::FakeNative fake;
  const std::string known(ADJUST_EVENT_NAMES[0]);
  tables.setAdjustTokens({{known, "abc123"}});
  struct Row {
    std::string name;
    std::string token;
  };
  for (const Row& row : {Row{known, "abc123"}, Row{"NotInTheTable", ""}}) {
    fake.clearCalls();
    setSDKEvent(row.name);
    ASSERT_EQ(fake.callNames(),
              (std::vector<std::string>{"setAdjustEvent", "setTalkingDateEvent", "SetTalkingDateAdEvent"}));
    EXPECT_EQ(fake.calls()[0].args, std::vector<std::string>{row.token});
    EXPECT_EQ(fake.calls()[1].args, std::vector<std::string>{row.name});
    EXPECT_EQ(fake.calls()[2].args, std::vector<std::string>{row.name});
  }
}

TEST_F(RequestEntryTest, UseCashForwardsOnlyGivenAmounts) {
  UseCash(25.0);  // the registry is not built yet: nothing to change, nothing fails
  std::vector<double> spends;
  // Installed after the first UseCash, whose 25.0 must be dropped rather than delivered late. A
  // missing amount adds no entry, not even a zero.
  entry.dailySpendAdded = [&](double a) { spends.push_back(a); };
  UseCash(std::nullopt);
  UseCash(20.0);
  UseCash(5.5);  // two spends of one reply: each one on its own
  EXPECT_EQ(spends, (std::vector<double>{20.0, 5.5}));
}

// ---- The script-error report ----

TEST(ErrorReport, BodyIsSignedLikeARequest) {
  // The signature covers the plain text, with two spaces between version and message, while the
  // '&' in the message is encoded in the body and so does not split the item.
  RequestSigning signing{reqtest::fakeSignature, [](const std::string& v) { return native::rfc3986Encode(v); }};
  const std::string body = buildErrorReportBody(signing, "v1.2", "bad & worse", "T");
  auto form = devserver::parseSignedBody(body);
  ASSERT_TRUE(form);
  EXPECT_EQ(devserver::formValue(*form, "err"), "v1.2  bad & worse");
  EXPECT_EQ(devserver::formValue(*form, "token"), "T");
  EXPECT_EQ(form->items.size(), 2u) << "no request number";
  EXPECT_EQ(form->sig, reqtest::fakeSignature("user/err", "err=v1.2  bad & worse&token=T"));
}

TEST(ErrorReport, OnlyOnceAGameServerIsChosenAndDespiteTheLock) {
  PathRig rig;
  // Without a game server address the call returns false and schedules nothing; the full second is
  // well past the 0.1 s delay.
  EXPECT_FALSE(scheduleErrorReport(*rig.path, "v1", "boom"));
  rig.step(1);
  EXPECT_TRUE(rig.transport.posts.empty());

  rig.path->SERVER_ADDRESS = "http://game.test/";
  rig.path->USER_TOKEN = "T";
  // The lock is taken by hand to show that the report goes out regardless, without using up a
  // request number.
  rig.path->NetWorkLock = true;
  EXPECT_TRUE(scheduleErrorReport(*rig.path, "v1", "boom"));
  EXPECT_TRUE(rig.transport.posts.empty()) << "0.1 s later, not at once";
  rig.step(0.2);
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  EXPECT_EQ(rig.transport.posts[0].url, "http://game.test/user/err");
  EXPECT_EQ(rig.path->GameRequestNum, 0);
  EXPECT_TRUE(rig.ui.blockers.empty());
  // After a failed report, three seconds leave time for a retry or a spinner to show up, and
  // neither may.
  rig.transport.answerLast(500, "");
  rig.step(3);
  EXPECT_EQ(rig.transport.posts.size(), 1u) << "never retried";
  EXPECT_TRUE(rig.ui.popups.empty());
  EXPECT_EQ(rig.ui.spinnersShown, 0);
}

TEST(ErrorReport, EndedRunSendsNothing) {
  PathRig rig;
  rig.path->SERVER_ADDRESS = "http://game.test/";
  scheduleErrorReport(*rig.path, "v1", "boom");
  // Ended inside the 0.1 s delay, so the pending timer has to be cancelled or do nothing when it
  // fires.
  rig.path->end();
  rig.step(1);
  EXPECT_TRUE(rig.transport.posts.empty());
}

}  // namespace
