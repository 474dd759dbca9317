/*
 * Drives complete starts and restarts on a fake clock and checks how long a run and the things
 * tied to it live. A run appears when the fake native layer delivers the reset, ends at
 * gameEntrance(), and is kept in its ended state until a later reset or shutDownGame() releases
 * it. The tests hang parts, hooks, timers, requests and listeners on a run, restart, and look for
 * leftovers in the next one. A second group raises script errors at different points of this cycle
 * and checks whether they end as a log line, a popup or a delayed post.
 */
#include "core/run.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/start/error_report.h"
#include "core/net/http_send.h"
#include "engine/scene/error_boundary.h"
#include "start_up_fixture.h"

namespace {

using startup_test::StartUpTest;

// Parts that note their end in a shared log, to see the order in which a run destroys them.
std::vector<std::string>* gPartLog = nullptr;
// The destructor writes only while gPartLog is set, so a part destroyed outside a RunTest leaves
// no trace.
struct FirstPart {
  ~FirstPart() {
    if (gPartLog) gPartLog->push_back("first");
  }
  int value = 0;
};
struct SecondPart {
  ~SecondPart() {
    if (gPartLog) gPartLog->push_back("second");
  }
};

class RunTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    gPartLog = &partLog;
  }
  void TearDown() override {
    // The base class shuts the game down here, which can still destroy parts. The log pointer is
    // therefore cleared afterwards, and must be cleared before partLog dies with the fixture.
    StartUpTest::TearDown();
    gPartLog = nullptr;
  }
  // A whole restart up to the login screen.
  void restart() {
    gameEntrance();
    fake.finishUpdateNoNewVersion();
    // The loading step comes 0.01 s after the scene, so 0.02 s is enough to get past it and open
    // the login screen.
    step(0.02);
  }
  std::vector<std::string> partLog;
};

TEST_F(RunTest, NoRunBeforeTheFirstResetAndNoneAfterARestart) {
  EXPECT_FALSE(hasRun());
  EXPECT_THROW(::run(), std::logic_error);
  startToLoadingScene();
  EXPECT_TRUE(hasRun());
  gameEntrance();
  EXPECT_FALSE(hasRun());
  EXPECT_EQ(endedRunsKept(), 1u);  // kept until the next reset: the restart may come from one of its handlers
  fake.finishUpdateNoNewVersion();
  EXPECT_TRUE(hasRun());
  EXPECT_EQ(endedRunsKept(), 0u);
}

// The screens hook sits between two stages: tables, constants, sound and the request entry already
// exist, while userInfo() still throws. The late hook sees the user components as well.
TEST_F(RunTest, BuildersRunAtTheirPlaceInTheBuildOrder) {
  std::vector<std::string> seen;
  startUp().builders.screens.push_back([&](::Run& r) {
    seen.push_back("screens");
    EXPECT_EQ(&::run(), &r);  // the new run is current while it is built
    EXPECT_NO_THROW(r.editionTables());
    EXPECT_NO_THROW(r.constants());
    EXPECT_NO_THROW(r.sound());
    EXPECT_EQ(currentRequestEntry(), &r.requestEntry());
    EXPECT_THROW(r.userInfo(), std::logic_error);
  });
  startUp().builders.late.push_back([&](::Run& r) {
    seen.push_back("late");
    EXPECT_NO_THROW(r.userInfo());
    EXPECT_NO_THROW(r.userAttr());
    EXPECT_NO_THROW(r.levelChange());
  });
  startToLoadingScene();
  EXPECT_EQ(seen, (std::vector<std::string>{"screens", "late"}));
}

TEST_F(RunTest, EveryResetStartsFromTheStartValues) {
  startToLoadingScene();
  step(0.02);
  ::Run& first = ::run();
  // Each value set here differs from its start value, so anything carried over the restart would
  // fail a check below.
  first.requestPath().USER_TOKEN = "tok";
  first.requestPath().SERVER_ADDRESS = "http://game.test/";
  first.requestPath().GameRequestNum = 9;
  first.config().SetChatReginAddress("127.0.0.1", "9");
  first.part<FirstPart>().value = 5;
  restart();
  ::Run& r = ::run();
  EXPECT_EQ(r.requestPath().USER_TOKEN, "");
  EXPECT_EQ(r.requestPath().SERVER_ADDRESS, "");
  EXPECT_FALSE(r.requestPath().NetWorkLock);
  EXPECT_EQ(r.requestPath().GameRequestNum, 0);
  EXPECT_FALSE(r.config().GetChatAddress().has_value());
  EXPECT_EQ(r.chat().TcpNetworkStatus, TCP_NETWORK_NOT_CONNECTED);
  // part<T>() makes the part on first request. Reading 0 instead of 5 shows that the new run made
  // its own.
  EXPECT_EQ(r.part<FirstPart>().value, 0);
  EXPECT_TRUE(r.userInfo().getUserInfo().empty());
}

TEST_F(RunTest, PartsGoLastMadeFirstWhenTheRunIsReleased) {
  startToLoadingScene();
  ::run().part<FirstPart>();
  ::run().part<SecondPart>();
  // Asking again for a part returns the existing object, so the count below stays at two.
  EXPECT_EQ(&::run().part<FirstPart>(), ::run().findPart<FirstPart>());
  EXPECT_EQ(::run().partCount(), 2u);
  gameEntrance();
  EXPECT_TRUE(partLog.empty());  // ended, not yet released
  shutDownGame();
  EXPECT_EQ(partLog, (std::vector<std::string>{"second", "first"}));
}

// Unlike parts, which wait for the release, these hooks have already run when gameEntrance()
// returns.
TEST_F(RunTest, AtEndHooksRunLastRegisteredFirstWhenTheRunEnds) {
  std::vector<int> order;
  startToLoadingScene();
  ::run().atEnd([&] { order.push_back(1); });
  ::run().atEnd([&] { order.push_back(2); });
  gameEntrance();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(currentRequestEntry(), nullptr);
}

// Each run starts a one-second timer tied to the run and one tied to its scene, as the battle tick and the
// countdown clocks do; each counts into the slot of the run that started it.
TEST_F(RunTest, AfterAnyNumberOfRestartsExactlyOneOfEachRepeatingTimerRuns) {
  std::map<int, int> runTicks, sceneTicks;
  int runs = 0;
  startUp().openLogin = [&](::Run& r) {
    // openLogin is called once in each run, so the counter numbers the runs. The id is captured by
    // value, which keeps a timer counting into the slot of its own run.
    const int id = ++runs;
    engine::director().scheduler().schedule([&runTicks, id](float) { ++runTicks[id]; }, r.token(), 1.0f);
    r.scene->schedule([&sceneTicks, id](float) { ++sceneTicks[id]; }, 1.0f);
  };
  startToLoadingScene();
  step(0.02);
  for (int i = 0; i < 3; ++i) {
    step(0.5);  // restart in the middle of an interval
    restart();
  }
  // The first start plus three restarts.
  ASSERT_EQ(runs, 4);
  runTicks.clear();
  sceneTicks.clear();
  // Five full intervals and a small margin for the fifth tick. The maps are compared whole, so a
  // surviving timer of runs 1 to 3 would show up as an extra key beside {4, 5}.
  step(5.001);
  EXPECT_EQ(runTicks, (std::map<int, int>{{4, 5}}));
  EXPECT_EQ(sceneTicks, (std::map<int, int>{{4, 5}}));
}

TEST_F(RunTest, ALateReplyOfAnEndedRunDoesNothing) {
  int oldReplies = 0, newReplies = 0;
  startToLoadingScene();
  step(0.02);
  // This request stays unanswered across the restart. Its post keeps index 0 in the transport, and
  // the new run's request gets index 1.
  HttpSend("user/info", {}, [&](const nlohmann::json&) { ++oldReplies; });
  ASSERT_EQ(transport.posts.size(), 1u);
  restart();
  HttpSend("user/info", {}, [&](const nlohmann::json&) { ++newReplies; });
  ASSERT_EQ(transport.posts.size(), 2u);

  transport.answer(0, 200, R"({"ret":0})");  // the old run's reply arrives after the restart
  EXPECT_EQ(oldReplies, 0);
  EXPECT_TRUE(::run().requestPath().NetWorkLock);  // the new run's request is still out
  EXPECT_TRUE(ui.popups.empty());
  transport.answer(1, 200, R"({"ret":0})");
  EXPECT_EQ(newReplies, 1);
  EXPECT_FALSE(::run().requestPath().NetWorkLock);
}

TEST_F(RunTest, ANativeEventReachesOnlyTheListenerOfTheCurrentRun) {
  std::map<int, int> heard;
  int runs = 0;
  startUp().openLogin = [&](::Run& r) {
    const int id = ++runs;
    engine::director().events().addCustomListener(
        native::kNotificationRefreshDiamond, [&heard, id](const nlohmann::json&) { ++heard[id]; }, r.token());
  };
  startToLoadingScene();
  step(0.02);
  restart();
  restart();
  fake.raiseEvent(native::kNotificationRefreshDiamond);
  // Three runs registered a listener, but only the third hears the event. After the next
  // gameEntrance() no run is current, so the second event leaves the count at 1.
  EXPECT_EQ(heard, (std::map<int, int>{{3, 1}}));
  gameEntrance();
  fake.raiseEvent(native::kNotificationRefreshDiamond);
  EXPECT_EQ(heard, (std::map<int, int>{{3, 1}}));
}

// A part whose handler restarts the game and then still uses its own members, as a logout button might.
struct RestartingPart {
  int pressed = 0;
  void onLogout() {
    gameEntrance();
    ++pressed;
  }
};

TEST_F(RunTest, ARestartFromAHandlerOfTheRunItselfIsSafe) {
  startToLoadingScene();
  step(0.02);
  // The reference outlives the end of the run because the ended run is kept, parts included. It
  // must not be used after the reset further down, which releases that run.
  RestartingPart& p = ::run().part<RestartingPart>();
  ::run().scene->scheduleOnce([&p] { p.onLogout(); }, 0.05f);
  step(0.1);
  EXPECT_FALSE(hasRun());
  EXPECT_EQ(p.pressed, 1);  // still alive: released only by the next reset
  fake.finishUpdateNoNewVersion();
  EXPECT_EQ(endedRunsKept(), 0u);
}

// The same for a reset that the native layer delivers from inside a handler of the current run.
struct ResettingPart {
  int pressed = 0;
  void onDone() {
    ModulesClear();
    ++pressed;
  }
};

// Here the reset comes without a gameEntrance() before it, so one call both ends the old run and
// builds the new one while the old run's handler is still on the stack.
TEST_F(RunTest, AResetFromAHandlerOfTheRunItselfIsSafe) {
  startToLoadingScene();
  step(0.02);
  ::Run* first = &::run();
  ResettingPart& p = first->part<ResettingPart>();
  first->scene->scheduleOnce([&p] { p.onDone(); }, 0.05f);
  step(0.1);
  ASSERT_TRUE(hasRun());
  // The old run is still held, so its address cannot have been reused and comparing pointers is
  // meaningful.
  EXPECT_NE(&::run(), first);
  EXPECT_EQ(p.pressed, 1);
  EXPECT_EQ(endedRunsKept(), 1u);
  // One login from SetUp and one from the new run, whose loading step also fits into the 0.1 s.
  EXPECT_EQ(loginsOpened, 2);
}

// ---- the script-error handler and its "user/err" report

class ScriptErrorTest : public RunTest {
 protected:
  // Starts each test with the login screen open and the loading step done, so bTestVersion already
  // holds the configured 0 and a test may overwrite it.
  void SetUp() override {
    RunTest::SetUp();
    startToLoadingScene();
    step(0.02);
  }
  size_t postsTo(const std::string& url) const {
    size_t n = 0;
    for (const auto& p : transport.posts) n += p.url == url;
    return n;
  }
};

// SERVER_ADDRESS is empty in a new run, which holds the report back. The message and the trace
// still reach the log.
TEST_F(ScriptErrorTest, BeforeAGameServerIsChosenNothingIsSent) {
  coredata_test::LogCapture log;
  engine::reportScriptError("boom", "frame 1");
  step(1);
  EXPECT_TRUE(transport.posts.empty());
  EXPECT_TRUE(ui.popups.empty());
  EXPECT_TRUE(log.contains("script error: boom"));
  EXPECT_TRUE(log.contains("frame 1"));
}

TEST_F(ScriptErrorTest, AfterOneReportFollowsATenthOfASecondLaterEvenWhileTheLockIsHeld) {
  HttpRequestPath& path = ::run().requestPath();
  path.SERVER_ADDRESS = "http://game.test/";
  // The space in the token makes the expected body depend on how the token is encoded.
  path.USER_TOKEN = "tok en";
  HttpSend("user/info", {}, [](const nlohmann::json&) {});
  ASSERT_TRUE(path.NetWorkLock);
  ASSERT_EQ(transport.posts.size(), 1u);

  EXPECT_EQ(ScriptErrorHandler("bad field", "trace"), "bad field");
  // At 0.05 s the report is still waiting; the next step brings the total to 0.15 s, past the
  // tenth of a second.
  step(0.05);
  EXPECT_EQ(postsTo("http://game.test/user/err"), 0u);
  step(0.1);
  ASSERT_EQ(postsTo("http://game.test/user/err"), 1u);
  const auto& report = transport.posts.back();
  EXPECT_EQ(report.body, buildErrorReportBody(path.signing(), fake.finalVersion, "bad field", "tok en"));
  EXPECT_EQ(report.body.find("request_num"), std::string::npos);
  EXPECT_TRUE(path.NetWorkLock);  // the report takes no lock and leaves the request's alone
  // Only user/info was counted; the report neither carries nor uses up a request number.
  EXPECT_EQ(path.GameRequestNum, 1);
  EXPECT_TRUE(ui.popups.empty());
  step(5);
  EXPECT_EQ(postsTo("http://game.test/user/err"), 1u);
}

// The address is set, so it is the end of the run within the delay, not a missing server, that
// stops the report.
TEST_F(ScriptErrorTest, AReportOfAnEndedRunIsNeverSent) {
  ::run().requestPath().SERVER_ADDRESS = "http://game.test/";
  ScriptErrorHandler("late", "");
  gameEntrance();
  step(1);
  EXPECT_EQ(postsTo("http://game.test/user/err"), 0u);
}

TEST_F(ScriptErrorTest, ATestBuildShowsTheErrorInAMidPopupInsteadOfReporting) {
  ::run().bTestVersion = true;
  ::run().requestPath().SERVER_ADDRESS = "http://game.test/";
  ScriptErrorHandler("line 1\nline 2", "frame a\nframe b");
  step(1);
  ASSERT_EQ(ui.count("raw"), 1u);
  const auto& popup = ui.popups.back();
  EXPECT_EQ(popup.extra, "prompt");
  EXPECT_EQ(popup.label.text, std::string(kScriptErrorPrefix) + "line 1line 2frame aframe b");
  EXPECT_EQ(popup.label.fontSize, FontSize4);
  EXPECT_EQ(popup.label.area, engine::Size(490, 510));
  EXPECT_EQ(postsTo("http://game.test/user/err"), 0u);
}

TEST_F(ScriptErrorTest, ATestBuildOnlyLogsErrorsBeforeTheLoadingStepReadTheFlag) {
  auto config = startup_test::defaultConfig();
  config["TestVersion"] = 1;
  writeConfig(config);
  restart();
  ASSERT_TRUE(::run().bTestVersion);
  // This repeats restart() without its final step, which leaves the new run in the gap where the
  // flag still has its start value.
  gameEntrance();
  fake.finishUpdateNoNewVersion();  // the loading scene, before afterSceneCreate
  ASSERT_FALSE(::run().bTestVersion);
  ScriptErrorHandler("early", "");
  EXPECT_EQ(ui.count("raw"), 0u);
  step(0.02);
  ScriptErrorHandler("later", "");
  EXPECT_EQ(ui.count("raw"), 1u);
}

// The first callback throws at 0.01 s and the second must still run at 0.02 s. The 0.2 s also
// covers the report's delay, so exactly one post with the encoded message is expected.
TEST_F(ScriptErrorTest, AnErrorInsideAHandlerOfTheRunIsAbandonedAndTheRunGoesOn) {
  ::run().requestPath().SERVER_ADDRESS = "http://game.test/";
  int after = 0;
  ::run().scene->scheduleOnce([] { throw std::runtime_error("missing field"); }, 0.01f);
  ::run().scene->scheduleOnce([&after] { ++after; }, 0.02f);
  step(0.2);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(postsTo("http://game.test/user/err"), 1u);
  EXPECT_NE(transport.posts.back().body.find("missing%20field"), std::string::npos);
}

}  // namespace
