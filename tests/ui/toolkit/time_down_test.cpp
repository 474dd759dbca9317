/*
 * Exercises the countdown registry with time supplied by the tests, first through direct ticks and
 * later through a scheduler driven by a fake clock. The first tick takes a base reading; later
 * ticks subtract the elapsed whole seconds from running entries and add them to both server times.
 * Entries are found by id, and their labels and callbacks may disappear or change the registry
 * while a tick is under way. The zone tests alter TZ for the whole process, and the scheduler
 * tests also replace the engine's clock and log sink, so their fixtures restore these in TearDown.
 */
#include "ui/toolkit/time_down.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/scene/clock.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/label.h"
#include "engine/scene/log.h"

using nlohmann::json;

namespace {

// A whole number of seconds, so that any fraction in a test comes from its offset alone.
constexpr double kT0 = 1'700'000'000;

// A registry that has taken the time once, so the next tick measures a real step.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { td.tick(kT0); }
  // The offset counts from the start, not from the previous tick: tickAt(1) followed by tickAt(2)
  // is a step of one second.
  void tickAt(double offset) { td.tick(kT0 + offset); }
  TimeDown td;
};

// ---- ids ----

TEST_F(Registry, IdsAreHandedOutOnceAndKeepNamingTheirEntry) {
  // Passing 0 and passing nothing both ask for a new entry. The initialisers of one declaration
  // run from left to right, so the ids are 1, 2 and 3 in this order.
  int a = td.registerEntry(0), b = td.registerEntry(), c = td.registerEntry(0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  td.setTimeInfo(a, 10);
  td.unregister(b);
  td.setTimeInfo(c, 99);
  EXPECT_EQ(td.getTimeById(a), 10);
  EXPECT_EQ(td.getTimeById(b), 0);
  EXPECT_EQ(td.getTimeById(c), 99);
  // Id 2 is free by now but is not handed out again; otherwise a screen still holding it would
  // read someone else's countdown.
  EXPECT_EQ(td.registerEntry(0), 4);

  // The newest entry going does not free its id; the screen that held it gets a new entry.
  td.unregister(4);
  EXPECT_EQ(td.registerEntry(4), 5);
  td.unregister(c);
  int again = td.registerEntry(c);
  EXPECT_EQ(again, 6);
  // The new entry starts empty and does not inherit the 99 seconds that were stored under the old
  // id.
  EXPECT_EQ(td.getTimeById(again), 0);
  EXPECT_EQ(td.getTimeById(a), 10);  // nobody took another screen's entry
}

TEST_F(Registry, RegisterOfALiveIdChangesNothing) {
  int id = td.registerEntry();
  int calls = 0;
  td.setTimeInfo(
      id, 30, {}, [&] { ++calls; }, TimeDown::HH_MM_SS);
  // Registering a live id returns it and keeps its time, callback and format, so a caller need not
  // check first whether it is already registered.
  EXPECT_EQ(td.registerEntry(id), id);
  const auto* e = td.entry(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->remaining, 30);
  EXPECT_TRUE(e->callback);
  EXPECT_EQ(e->format, TimeDown::HH_MM_SS);
  EXPECT_EQ(td.entryCount(), 1u);
}

TEST_F(Registry, UnregisterOfZeroOrUnknownChangesNothing) {
  int id = td.registerEntry();
  td.setTimeInfo(id, 5);
  td.unregister(0);
  td.unregister(42);
  td.unregister(-1);
  EXPECT_EQ(td.entryCount(), 1u);
  EXPECT_EQ(td.getTimeById(id), 5);
}

TEST_F(Registry, SetTimeInfoClearsWhatIsLeftOutAndIgnoresUnknownIds) {
  int id = td.registerEntry();
  td.setTimeInfo(
      id, 5, {}, [] {}, TimeDown::HH_MM_SS);
  // Each call replaces the whole setting. A caller who wants to change just the time has to pass
  // the callback and the format again.
  td.setTimeInfo(id);
  const auto* e = td.entry(id);
  EXPECT_FALSE(e->remaining);
  EXPECT_FALSE(e->callback);
  EXPECT_FALSE(e->format);
  // Setting an unknown id must not create an entry, and reading one gives 0.
  td.setTimeInfo(77, 5);
  EXPECT_EQ(td.entryCount(), 1u);
  EXPECT_EQ(td.getTimeById(0), 0);
  EXPECT_EQ(td.getTimeById(-3), 0);
}

// ---- steps ----

TEST_F(Registry, CallbackRunsOnceAtTheThirdTick) {
  int id = td.registerEntry();
  int calls = 0;
  // The time goes 3, 2, 1, 0 and the callback runs on reaching 0. Later ticks neither repeat it
  // nor push the time below 0.
  td.setTimeInfo(id, 3, {}, [&] { ++calls; });
  for (int s = 1; s <= 2; ++s) tickAt(s);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(td.getTimeById(id), 1);
  tickAt(3);
  EXPECT_EQ(calls, 1);
  for (int s = 4; s <= 8; ++s) tickAt(s);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(td.getTimeById(id), 0);
  EXPECT_EQ(td.entryCount(), 1u);  // stays until unregistered
}

TEST_F(Registry, StepIsMeasuredNotCounted) {
  struct Step {
    double at;  // seconds after the start (fractions are cut to whole seconds)
    double expectedLeft;
  };
  // Each clock reading is cut to whole seconds before subtracting, not the difference. From 2.5 to
  // 4.1 only 1.6 seconds pass, yet the readings 2 and 4 take two seconds off, 98 to 96, so no
  // fraction is lost over time.
  const Step steps[] = {{1.9, 99}, {2.0, 98}, {2.5, 98}, {4.1, 96}, {4.2, 96}};
  int id = td.registerEntry();
  td.setTimeInfo(id, 100);
  for (const auto& s : steps) {
    tickAt(s.at);
    EXPECT_EQ(td.getTimeById(id), s.expectedLeft) << s.at;
  }
}

TEST_F(Registry, ALongSuspensionIsOneBigStep) {
  int calls5 = 0, calls20 = 0, calls60 = 0;
  // The fourth entry is given no time; the step must pass over it and leave it reading 0.
  int a = td.registerEntry(), b = td.registerEntry(), c = td.registerEntry(), idle = td.registerEntry();
  td.setTimeInfo(a, 5, {}, [&] { ++calls5; });
  td.setTimeInfo(b, 20, {}, [&] { ++calls20; });
  td.setTimeInfo(c, 60, {}, [&] { ++calls60; });
  // Both server times are compared as differences, so the test does not depend on the value they
  // start from.
  double server0 = td.serverTime(), zone0 = td.serverTimeZone();
  tickAt(30);
  EXPECT_EQ(calls5, 1);
  EXPECT_EQ(calls20, 1);
  EXPECT_EQ(calls60, 0);
  EXPECT_EQ(td.getTimeById(a), -25);  // below 0 by what the long step took
  EXPECT_EQ(td.getTimeById(c), 30);
  EXPECT_EQ(td.getTimeById(idle), 0);
  EXPECT_EQ(td.serverTime() - server0, 30);
  EXPECT_EQ(td.serverTimeZone() - zone0, 30);
  tickAt(31);
  EXPECT_EQ(calls5 + calls20, 2);
  EXPECT_EQ(td.getTimeById(a), -25);  // run-out entries are left alone
}

TEST(RegistryStart, FirstTickOfAFreshRegistryOnlyTakesTheTime) {
  TimeDown td;
  int id = td.registerEntry();
  td.setTimeInfo(id, 10);
  // Measured from zero, this first step would take 1,700,000,000 seconds off the entry at once.
  td.tick(kT0);
  EXPECT_EQ(td.getTimeById(id), 10);
  td.tick(kT0 + 1);
  EXPECT_EQ(td.getTimeById(id), 9);
}

// ---- callbacks that change the registry ----

TEST_F(Registry, CallbackMayUnregisterItsOwnEntry) {
  int id = td.registerEntry();
  int calls = 0;
  td.setTimeInfo(id, 1, {}, [&] {
    ++calls;
    td.unregister(id);  // destroys the entry holding this very function
  });
  // Registered after the entry that removes itself, so it is reached later in the same tick. Its
  // fall from 5 to 4 shows that the walk survived the removal.
  int later = td.registerEntry();
  td.setTimeInfo(later, 5);
  tickAt(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(td.entry(id), nullptr);
  EXPECT_EQ(td.getTimeById(later), 4);  // the tick went on
}

TEST_F(Registry, EntryRemovedByACallbackIsNotVisitedAndNewOnesWaitForTheNextTick) {
  // The lower id is visited first, so its callback runs before the tick reaches the victim.
  int first = td.registerEntry(), victim = td.registerEntry();
  int added = 0;
  td.setTimeInfo(victim, 10);
  td.setTimeInfo(first, 1, {}, [&] {
    td.unregister(victim);
    added = td.registerEntry();
    td.setTimeInfo(added, 3);
  });
  tickAt(1);
  EXPECT_EQ(td.entry(victim), nullptr);
  ASSERT_NE(added, 0);
  // Still 3, because the entry was added during the tick; the next tick takes the first second off
  // it.
  EXPECT_EQ(td.getTimeById(added), 3);
  tickAt(2);
  EXPECT_EQ(td.getTimeById(added), 2);
}

TEST_F(Registry, ThrowingCallbackDoesNotStopTheTick) {
  std::vector<std::string> errors;
  engine::setScriptErrorHandler([&](const std::string& m, const std::string&) { errors.push_back(m); });
  // The throwing entry comes first, so the second callback can only run if the exception was
  // caught inside the tick.
  int bad = td.registerEntry(), good = td.registerEntry();
  int goodCalls = 0;
  td.setTimeInfo(bad, 1, {}, [] { throw std::runtime_error("boom"); });
  td.setTimeInfo(good, 1, {}, [&] { ++goodCalls; });
  tickAt(1);
  // The handler refers to the local vector, so it is removed before any assertion can leave the
  // test early.
  engine::setScriptErrorHandler({});
  EXPECT_EQ(goodCalls, 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

// ---- labels ----

TEST_F(Registry, LabelShowsTheRemainingTimeAndAGoneLabelIsSkipped) {
  auto keep = std::make_unique<engine::Label>();
  auto gone = std::make_unique<engine::Label>();
  int a = td.registerEntry(), b = td.registerEntry();
  // After one second 3724 are left, that is 1 hour, 2 minutes and 4 seconds.
  td.setTimeInfo(a, 3725, TimeDown::LabelRef(keep.get()), {}, TimeDown::HH_MM_SS);
  td.setTimeInfo(b, 70, TimeDown::LabelRef(gone.get()));
  gone.reset();  // the screen destroyed its label before unregistering
  tickAt(1);
  EXPECT_EQ(keep->getString(), "01:02:04");
  // The countdown goes on from 70 to 69 although there is no label left to write to.
  EXPECT_EQ(td.getTimeById(b), 69);
}

// ---- formats ----

TEST(DownTimeFormat, Table) {
  struct Case {
    double seconds;
    std::optional<int> format;
    const char* text;
  };
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the minute format drops the hour and shows
  // 02:05. A missing or unknown format falls back to minutes and seconds. Negative times and NaN
  // show as zero, and hours may grow past two digits: 360000 / 3600 = 100.
  const Case cases[] = {
      {3725, TimeDown::HH_MM_SS, "01:02:05"},
      {3725, TimeDown::MM_SS, "02:05"},
      {3725, std::nullopt, "02:05"},
      {3725, 7, "02:05"},
      {-5, TimeDown::HH_MM_SS, "00:00:00"},
      {-5, TimeDown::MM_SS, "00:00"},
      {0, TimeDown::HH_MM_SS, "00:00:00"},
      {59, TimeDown::MM_SS, "00:59"},
      {60, TimeDown::MM_SS, "01:00"},
      {36000, TimeDown::HH_MM_SS, "10:00:00"},
      {360000, TimeDown::HH_MM_SS, "100:00:00"},
      {86399, TimeDown::HH_MM_SS, "23:59:59"},
      {std::nan(""), TimeDown::HH_MM_SS, "00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDownTime(c.seconds, c.format), c.text) << c.seconds << " " << c.format.value_or(0);
  }
}

TEST(DownTimeFormat, SetDownTimeForLabelWritesTheLabel) {
  engine::Label label;
  SetDownTimeForLabel(&label, 125, TimeDown::MM_SS);
  EXPECT_EQ(label.getString(), "02:05");
  SetDownTimeForLabel(nullptr, 125, TimeDown::MM_SS);  // no label: nothing to write
}

// ---- server-zone time ----

// Runs the body under each of several device time zones (POSIX rules, no zone database needed).
class DeviceZones : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because a later setenv may invalidate the pointer from getenv. An unset
    // variable is remembered as such, since unset and empty are different states.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the zone it has read, so it must be told to read TZ again after a
    // change.
    tzset();
  }
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // POSIX offsets have the opposite sign to the usual notation: CST-8 is eight hours ahead of UTC
  // and NST3:30 three and a half behind. The set covers summer time, a half-hour offset and the
  // far end at fourteen hours ahead.
  static constexpr const char* kZones[] = {"UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0", "LINT-14", "NST3:30"};

 private:
  std::optional<std::string> saved_;
};

TEST_F(DeviceZones, ServerWallClockSurvivesTheDeviceZone) {
  for (const char* tz : kZones) {
    use(tz);
    auto v = parseServerZoneTime("2024-03-05 20:00:00");
    ASSERT_TRUE(v) << tz;
    // Only the text is compared: the number may differ from zone to zone as long as parsing and
    // formatting agree.
    EXPECT_EQ(formatLocalDateTime(*v), "2024-03-05 20:00:00") << tz;
    EXPECT_EQ(formatLocalDateTime(*v + 1), "2024-03-05 20:00:01") << tz;
  }
}

TEST_F(DeviceZones, DifferencesOfTwoServerTimesIgnoreTheZone) {
  // The guild war counts down as a parsed server time less serverTimeZone.
  for (const char* tz : kZones) {
    use(tz);
    // Thirty seconds to midnight plus ten make 40, across the end of a month. None of the zones
    // changes its offset that night.
    auto now = parseServerZoneTime("2024-06-30 23:59:30");
    auto next = parseServerZoneTime("2024-07-01 00:00:10");
    ASSERT_TRUE(now && next) << tz;
    EXPECT_EQ(*next - *now, 40) << tz;
  }
}

TEST(ServerZoneText, MalformedTextsAreRefused) {
  // The layout is fixed to the character, and the values must form a real date: 29 February passes
  // in 2024 but not in 2023. A leading plus is refused although common number parsers accept it,
  // and the last row holds a byte that is negative where char is signed.
  const char* bad[] = {
      "",
      "2024-03-05",
      "2024-3-5 20:00:00",
      "2024-03-05 20:00",
      "2024-03-05 20:00:00 ",
      "2024/03/05 20:00:00",
      "2024-03-05_20:00:00",
      "20x4-03-05 20:00:00",
      "2024-13-05 20:00:00",
      "2024-00-05 20:00:00",
      "2024-02-30 20:00:00",
      "2023-02-29 20:00:00",
      "2024-03-05 24:00:00",
      "2024-03-05 20:60:00",
      "2024-03-05 20:00:60",
      "+024-03-05 20:00:00",
      "2024-03-05 20:00:0\xff",
  };
  for (const char* text : bad) EXPECT_FALSE(parseServerZoneTime(text)) << text;
  EXPECT_TRUE(parseServerZoneTime("2024-02-29 00:00:00"));
  EXPECT_TRUE(parseServerZoneTime("2024-02-29T23:59:59"));
}

// ---- the timers ----

class Schedule : public DeviceZones {
 protected:
  void SetUp() override {
    // The base must save TZ before use() overwrites it, or the wrong zone would be restored at the
    // end.
    DeviceZones::SetUp();
    use("CST-8");
    engine::setClock(&clock);
    engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink({});
    // The clock is a member of this fixture, so the engine has to let go of it before the fixture
    // is destroyed.
    engine::setClock(nullptr);
    DeviceZones::TearDown();
  }
  // Moves the wall clock on and runs the scheduler in frames of 0.25 s.
  void run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.25) {
      // The clock moves before the scheduler runs, so a timer firing in this frame reads the new
      // time. 0.25 is exact in binary, so four frames make exactly one second.
      clock.advance(0.25);
      scheduler.update(0.25f);
    }
  }
  engine::FakeClock clock{kT0};
  engine::Scheduler scheduler;
  std::vector<std::string> logs;
  // The server time lies 10,000 seconds behind the fake clock, so mistaking one for the other
  // would show.
  json data = {{"server_time", 1'699'990'000}, {"server_time_zone", "2024-03-05 20:00:00"}};
};

TEST_F(Schedule, InitReadsTheDocumentAndTicksEverySecond) {
  TimeDown td;
  auto clockLabel = std::make_unique<engine::Label>();
  td.setServerClockLabel(TimeDown::LabelRef(clockLabel.get()));
  td.InitTimeDownSchedule(data, scheduler);
  EXPECT_EQ(td.serverTime(), 1'699'990'000);
  EXPECT_EQ(formatLocalDateTime(td.serverTimeZone()), "2024-03-05 20:00:00");
  int id = td.registerEntry();
  td.setTimeInfo(id, 10);
  run(1);
  // The first second already counts, so the base reading was taken without costing the entry
  // anything.
  EXPECT_EQ(td.getTimeById(id), 9);
  EXPECT_EQ(td.serverTime(), 1'699'990'001);
  EXPECT_EQ(clockLabel->getString(), "2024-03-05 20:00:01");
  run(3);
  EXPECT_EQ(td.getTimeById(id), 6);
  EXPECT_EQ(clockLabel->getString(), "2024-03-05 20:00:04");
  clockLabel.reset();
  run(1);  // the clock label went with its screen: nothing written, nothing broken
  EXPECT_EQ(td.getTimeById(id), 5);
}

TEST_F(Schedule, EnteringAgainKeepsOneTickAndStopEndsIt) {
  TimeDown td;
  td.InitTimeDownSchedule(data, scheduler);
  td.InitTimeDownSchedule(data, scheduler);
  int id = td.registerEntry();
  td.setTimeInfo(id, 100);
  run(5);
  EXPECT_EQ(td.getTimeById(id), 95);
  td.stop();
  EXPECT_FALSE(td.running());
  // The wall clock still moves on five seconds here, so the unchanged 95 shows that no tick has
  // read it.
  run(5);
  EXPECT_EQ(td.getTimeById(id), 95);
}

TEST_F(Schedule, TimersEndWithTheRunAndWithTheRegistry) {
  {
    engine::Lifetime run1;
    TimeDown td;
    td.InitTimeDownSchedule(data, scheduler, run1.token());
    int id = td.registerEntry();
    td.setTimeInfo(id, 100);
    run(2);
    run1.end();  // the restart ends the run
    run(3);
    // Two seconds were taken before the run ended and none of the three after it, so 100 becomes
    // 98.
    EXPECT_EQ(td.getTimeById(id), 98);
    EXPECT_FALSE(td.running());
  }
  auto td = std::make_unique<TimeDown>();
  td->InitTimeDownSchedule(data, scheduler);
  // The scheduler outlives the registry here, so its timers must be dropped along with the
  // registry.
  td.reset();  // the reset throws the registry away with the run
  run(3);      // no timer calls into it
  SUCCEED();
}

TEST_F(Schedule, MalformedZoneTextIsRefusedWithALogLine) {
  TimeDown td;
  auto clockLabel = std::make_unique<engine::Label>();
  clockLabel->setString("unchanged");
  td.setServerClockLabel(TimeDown::LabelRef(clockLabel.get()));
  data["server_time_zone"] = "05/03/2024 8pm";
  td.InitTimeDownSchedule(data, scheduler);
  EXPECT_FALSE(td.serverTimeZoneValid());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("server_time_zone"), std::string::npos);
  run(2);
  EXPECT_EQ(clockLabel->getString(), "unchanged");
  // A refused zone text affects the zone clock and its label alone; the server time still gains
  // its two seconds.
  EXPECT_EQ(td.serverTime(), 1'699'990'002);  // the rest still runs
}

TEST_F(Schedule, MissingFieldsNeverThrow) {
  TimeDown td;
  // A text where a number is expected counts as 0, and a null document is treated like one without
  // fields. Counting then starts from 0, so one second later the server time is 1.
  td.InitTimeDownSchedule(json{{"server_time", "soon"}}, scheduler);
  EXPECT_EQ(td.serverTime(), 0);
  EXPECT_FALSE(td.serverTimeZoneValid());
  td.InitTimeDownSchedule(json(nullptr), scheduler);
  run(1);
  EXPECT_EQ(td.serverTime(), 1);
}

}  // namespace
