// Plays run by the client program itself, headless, against the stand-in servers on free loopback ports: every
// shipped play as scripts/launch runs it (play_runs.h), what a run without a display prints, in order, the exit
// status a failed play gives, a few shipped plays on servers that drop a member of their replies, a refine answered
// late under the back key, and a stopped client's return to the login after an hour away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/play/play_script.h"
#include "play_runs.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using plays::ClientRun;
using plays::shellQuoted;

namespace {

constexpr const char* kBattleHourPlay = "battle_hour.play";
// The plays whose tests below check more than that they finish.
constexpr const char* kCheckedApart[] = {
    kBattleHourPlay,          "item_screens.play",     "charge_activities.play", "event_panels.play",
    "stage_map_offline.play", "pvp_raid_clash.play",   "workshop.play",          "artifact.play",
    "smelt_forge.play",       "smelt_guide.play",      "wings_tokens.play",      "mastery.play",
    "companions.play",        "companion_growth.play", "shops_2_buyer.play",     "guild_5_war.play"};
// The guest road to the creation screen.
constexpr const char* kGuestLogin = R"(wait screen login
wait popup news
tap popup_close
tap mLoginEnterGameBtn
wait node bt_GuestLogin
tap bt_GuestLogin
wait node mLoginEnterGameBtn
tap mLoginEnterGameBtn
wait screen create
)";
// The guest road to the home tab, with a new hero of the class the shipped plays pick and a generated name.
const std::string kGuestToHome = std::string(kGuestLogin) + R"(wait node btLoginRegister5 10
tap btLoginRegister5
tap 516 150
wait node mCreateActor 10
tap mCreateActor
wait screen "tab home"
)";
// The guest road with a typed name, to the main frame.
const std::string kGuestRoad = std::string(kGuestLogin) + R"(tap mNameBox
type "Play Tester"
tap mCreateActor
wait screen frame
)";
// What the allocator may keep on top of a steady working set between two readings of the resident size.
constexpr long long kMemorySlackKb = 2048;

// What a player's document holds, in the form the client prints after a play: level, experience, silver, premium
// currency, the prop stacks (instance id, prop id, amount) and the equipment's instance ids, each list sorted.
nlohmann::json playerSummary(const nlohmann::json& document) {
  auto number = [](const nlohmann::json& o, const char* key) {
    return o.contains(key) && o[key].is_number() ? o[key].get<double>() : 0.0;
  };
  nlohmann::json props = nlohmann::json::array(), equipment = nlohmann::json::array();
  for (const auto& stack : document.value("bag_prop", nlohmann::json::array()))
    props.push_back({number(stack, "id"), number(stack, "prop_id"), number(stack, "amount")});
  for (const auto& item : document.value("bag_equip", nlohmann::json::array())) equipment.push_back(number(item, "id"));
  std::sort(props.begin(), props.end());
  std::sort(equipment.begin(), equipment.end());
  const nlohmann::json& info = document["info"];
  return {{"level", number(info, "level")},
          {"exp", number(info, "exp")},
          {"gold", number(info, "gold")},
          {"cash", number(info, "cash")},
          {"props", props},
          {"equipment", equipment}};
}

// The player summary the client printed on quitting; null when it printed none.
nlohmann::json printedPlayer(const ClientRun& run) {
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  return printed.empty() ? nlohmann::json() : nlohmann::json::parse(printed);
}

class Plays : public plays::PlayRuns {
 protected:
  std::string writePlay(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(Plays, ANewGuestWalksToTheHomeTabAndEveryScreenAndPopupIsSaidInOrder) {
  const std::string file = writePlay("road.play", kGuestRoad);
  const std::vector<ClientRun> runs = runPlay(file);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].status, 0) << runs[0].text();
  EXPECT_TRUE(runs[0].has("play: done")) << runs[0].text();
  EXPECT_EQ(runs[0].shown(),
            (std::vector<std::string>{"screen: update", "screen: loading", "screen: login", "popup: news",
                                      "screen: entering", "screen: create", "screen: tab home", "screen: frame"}))
      << runs[0].text();
}

// Every shipped play says what it claims at its end: its last step holds the client's document against the server's.
TEST(ShippedPlays, EveryPlayEndsWithItsDocumentChecked) {
  const std::vector<fs::path> all = plays::shippedPlays();
  ASSERT_GE(all.size(), 2u);
  for (const fs::path& p : all) {
    std::string error;
    const auto play = engine::play::loadPlay(p.string(), &error);
    ASSERT_TRUE(play.has_value()) << error;
    ASSERT_FALSE(play->steps.empty()) << p;
    EXPECT_EQ(play->steps.back().kind, engine::play::StepKind::ExpectDocument) << p;
  }
}

// Each shipped play that no test below checks further finishes as scripts/launch runs it, the plays it runs after
// first, its document checked at its end.
class EveryShippedPlay : public plays::PlayRuns, public ::testing::WithParamInterface<std::string> {};

std::vector<std::string> playsNotCheckedApart() {
  std::vector<std::string> names;
  for (const fs::path& p : plays::shippedPlays()) {
    const std::string name = p.filename().string();
    if (std::find(std::begin(kCheckedApart), std::end(kCheckedApart), name) == std::end(kCheckedApart))
      names.push_back(name);
  }
  return names;
}

TEST_P(EveryShippedPlay, FinishesAsItsFileSays) { runAndFinish(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Shipped, EveryShippedPlay, ::testing::ValuesIn(playsNotCheckedApart()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.rfind('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(Plays, APlayThatCannotGoOnEndsTheClientWithStatusThree) {
  struct Case {
    const char* name;
    const char* text;
    const char* why;  // after "FILE:"
  };
  const Case cases[] = {
      {"malformed.play", "wait screen update\nfly away\n", "2: unknown step 'fly'"},
      {"missing.play", "wait screen login\n# the button is named otherwise\ntap mLoginStart\n",
       "3: no visible node \"mLoginStart\" that a touch reaches"},
      {"late.play", "wait screen update\nwait screen frame 1\n", "2: no screen \"frame\" came within 1 s"},
  };
  for (const Case& c : cases) {
    const std::string file = writePlay(c.name, c.text);
    const std::vector<ClientRun> runs = runPlay(file);
    ASSERT_EQ(runs.size(), 1u);
    const ClientRun& run = runs[0];
    EXPECT_EQ(run.status, 3) << c.name << "\n" << run.text();
    const std::string message = file + ":" + c.why;
    EXPECT_TRUE(
        std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& l) { return l.rfind(message, 0) == 0; }))
        << c.name << " wants: " << message << "\n"
        << run.text();
    EXPECT_FALSE(run.has("play: done")) << c.name;
  }
}

// A new player of level 30 (the arena open) with the equipment and map chains done, so that the arena chain is
// next: the chain's last step (the first challenge) reports its guide bit and switches to the battle tab, whose
// fast-fight guide reports its own in the same tap; the server records both, so neither comes back at the next
// login.
TEST_F(Plays, TheArenaChainsEndAndTheFastFightGuideOfTheSameTapAreBothRecorded) {
  constexpr long long kChainsAAndBDone = (1LL << 20) | (1LL << 21);
  std::ofstream(dir / "arena_chain.json") << nlohmann::json{{"info", {{"level", 30}, {"guide", kChainsAAndBDone}}}};
  const std::string file = writePlay("arena_chain.play", std::string(R"(# a new player's arena chain to its end
#: player arena_chain.json
)") + kGuestToHome + R"(# the chain's board comes at the home tab's next entry
wait node mHomeTaskButton 10
tap mHomeTaskButton
wait screen "tab tasks" 10
wait node mMainButton1 10
tap mMainButton1
wait screen "tab home" 10
wait node mSwallowLayer 10
tap mSwallowLayer
wait node mArenaButton 10
tap mArenaButton
wait node mTiaozhanButton 10
tap mTiaozhanButton
# the fast fight's board on the battle tab: its report went out in the challenge's tap
wait node mSwallowLayer 10
tap mSwallowLayer
wait node mBattleFastFightButton 10
sleep 2
expect document
)");
  const std::vector<ClientRun> runs = runPlay(file);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].status, 0) << runs[0].text();
  const nlohmann::json played = document();
  const auto guide = static_cast<long long>(played.value("info", nlohmann::json::object()).value("guide", 0.0));
  constexpr long long kArenaChainBit = 1LL << (20 + 3 - 1);
  constexpr long long kFastFightBit = 1LL << (10 - 1);
  EXPECT_EQ(guide & kArenaChainBit, kArenaChainBit) << guide;
  EXPECT_EQ(guide & kFastFightBit, kFastFightBit) << guide;
}

// A shipped play on servers that leave one member out of every successful reply (dropfield, seeded). The play
// itself may then fail its checks; what must hold is that the client finishes without a crash or a stuck screen:
// - it ends by itself: no signal (a crash, an abort, a sanitizer's report) and within the watchdog's time (no hang
//   in a callback), with the status of a finished or a failed play and nothing else;
// - the screen still answers: once the replies on their way have landed, the request path is free ("requests:
//   idle"), so no button that asks the server is left dead behind a lock that nothing will release.
// Each seed is one that takes its play past the login into the game (a login reply without its token goes
// nowhere), as far as the play can then go.
struct DroppedFieldCase {
  const char* play;
  int seed;
};

void PrintTo(const DroppedFieldCase& c, std::ostream* os) { *os << c.play << " seed " << c.seed; }

class PlaysOnServersThatDropAField : public plays::PlayRuns, public ::testing::WithParamInterface<DroppedFieldCase> {};

TEST_P(PlaysOnServersThatDropAField, EndWithoutACrashOrAStuckScreen) {
  constexpr int kPlayFailed = 3;
  const DroppedFieldCase& c = GetParam();
  // The play's own steps end a slow run; the watchdog ends one whose frame loop hangs.
  childEnvironment = "timeout -k 10 400 env ";
  extraServerArguments = {"--fault", "dropfield:seed=" + std::to_string(c.seed)};
  const std::vector<ClientRun> runs = runPlay(plays::shippedPlay(c.play));
  ASSERT_EQ(runs.size(), 1u);
  const ClientRun& run = runs[0];
  std::string dropped;
  for (const auto& d : servers().servers().droppedFields()) dropped += d.interfaceName + " " + d.pointer + "\n";
  EXPECT_TRUE(run.status == 0 || run.status == kPlayFailed) << "status " << run.status << "\n" << run.text() << dropped;
  EXPECT_TRUE(run.has("requests: idle")) << run.text() << dropped;
  EXPECT_TRUE(run.has("screen: tab home")) << "the seed's drops stop the play at the login\n" << run.text() << dropped;
  EXPECT_FALSE(dropped.empty()) << "the fault left no member out";
}

INSTANTIATE_TEST_SUITE_P(Shipped, PlaysOnServersThatDropAField,
                         ::testing::Values(DroppedFieldCase{"new_player_guide.play", 7},
                                           DroppedFieldCase{"activity_tab.play", 2},
                                           DroppedFieldCase{"workshop.play", 9}),
                         [](const ::testing::TestParamInfo<DroppedFieldCase>& info) {
                           const std::string play = info.param.play;
                           return play.substr(0, play.rfind('.')) + "_seed_" + std::to_string(info.param.seed);
                         });

// The refine of the workshop play's necklace answered 3 s late, with the back key pressed while it is out: the
// client's document ends as the server's account. Two things keep it so: the request's touch blocker swallows the
// key, and the reply applies even when its popup has gone (with both undone, the key closed the popup, the reply
// was dropped and the client kept the old extra attributes that the server had replaced). At a time scale of 1
// the play's four seconds of sleep outlast the delay.
TEST_F(Plays, ARefineAnsweredLateWithTheBackKeyPressedMeanwhileLeavesBothDocumentsAlike) {
  fs::copy_file(plays::shippedPlay("players/workshop.json"), dir / "workshop.json");
  const std::string file =
      writePlay("refine_late.play", std::string(R"(# the necklace worn, refined, the back key at once
#: player workshop.json
#: time-scale 1
#: server --fault delay:ms=3000,iface=equip/refine
)") + kGuestToHome + R"(wait node mMainButton3 10
tap mMainButton3
wait screen "tab equip" 10
wait node equipSlot7 10
tap equipSlot7
wait popup EquipFilterLayer 10
sleep 1
drag 320 500 320 800
sleep 1
drag 320 500 320 800
sleep 1
wait node btEquipWear4 10
tap btEquipWear4
sleep 1
wait node equipSlot7 10
tap equipSlot7
wait popup ItemDetail 10
wait node mItemDetailXilian 10
tap mItemDetailXilian
wait popup RefineLayer 10
wait node mEquipRefine 10
tap mEquipRefine
key back now
sleep 4
key back
sleep 1
expect document
)");
  const std::vector<ClientRun> runs = runPlay(file);
  ASSERT_EQ(runs.size(), 1u);
  const ClientRun& run = runs[0];
  ASSERT_EQ(run.status, 0) << run.text();
  EXPECT_EQ(answered()["equip/refine"], std::vector<int>{0});
  const nlohmann::json mine = printedPlayer(run);
  ASSERT_FALSE(mine.is_null()) << run.text();
  EXPECT_EQ(mine, playerSummary(document()));
}

// The client program with a play, as a process of its own whose lines are read as they come.
class ClientProcess {
 public:
  ClientProcess(const std::vector<std::string>& args, const fs::path& device) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::dup2(fds[1], STDERR_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      if (::chdir(device.c_str()) != 0) ::_exit(127);
      ::setenv("CLIENT_SIGN_KEY", plays::kSignKey, 1);
      ::setenv("CLIENT_DATA_DIR", device.c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "dummy", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      const std::string program = (testing_support::binaryDir() / "app" / "client").string();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~ClientProcess() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  pid_t pid() const { return pid_; }
  // Reads until a line that begins with `start` has come or the program has closed its output; a stop for a
  // program that never says it, not a measure of its speed.
  bool waitForLine(const std::string& start) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      for (size_t at = 0, end; (end = text_.find('\n', at)) != std::string::npos; at = end + 1)
        if (text_.compare(at, start.size(), start) == 0 && end >= at + start.size()) {
          if (seen_.insert(at).second) return true;
        }
      pollfd p{out_, POLLIN, 0};
      ::poll(&p, 1, 200);
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n == 0) return false;
      if (n > 0) text_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }
  // Reads to the end and waits for the exit status.
  int finish() {
    char buf[4096];
    for (ssize_t n; (n = ::read(out_, buf, sizeof buf)) > 0;) text_.append(buf, static_cast<size_t>(n));
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }
  const std::string& text() const { return text_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string text_;
  std::set<size_t> seen_;
};

// A client stopped (SIGSTOP) and woken (SIGCONT) at a time scale has been away that many times as long on its boot
// clock, as a device asleep is: stopped for 37 s at 100 times, it is over an hour away and goes back to the login.
TEST_F(Plays, AClientStoppedLongEnoughAtItsTimeScaleGoesBackToTheLoginWhenWoken) {
  devserver::DevServerOptions options;
  options.signKey = plays::kSignKey;
  options.timeScale = 100;
  servers_ = std::make_unique<testsupport::DevServerLauncher>(options);
  ASSERT_TRUE(servers_->ok());
  // A new guest on the battle loop, then back at the login.
  const std::string file = writePlay("asleep.play", kGuestRoad + "sleep 5\nmemory asleep\nwait screen login 60\n");
  ClientProcess client({"--headless", "--play", file, "--play-then-quit", "--time-scale", "100", "--login-address",
                        servers_->loginAddress()},
                       device("asleep"));
  ASSERT_GT(client.pid(), 0);
  ASSERT_TRUE(client.waitForLine("memory: asleep")) << client.text();
  ASSERT_EQ(::kill(client.pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::seconds(37));
  ASSERT_EQ(::kill(client.pid(), SIGCONT), 0);
  EXPECT_EQ(client.finish(), 0) << client.text();
  const std::string& out = client.text();
  const size_t asleep = out.find("memory: asleep");
  EXPECT_NE(out.find("screen: login", asleep), std::string::npos) << out;
  EXPECT_NE(out.find("play: done"), std::string::npos) << out;
}

// The hour on the battle view, its play's own servers (a player a few points short of level 6, at a time scale of
// 100): the first won fight brings the first level-up and its effect, whose pictures load once, inside the ten
// minutes before the memory readings start; the level-ups that follow in the hour must then leave the resident size
// where it was.
class BattleHourPlay : public plays::PlayRuns {};

// The ticks that the playback of a record's rounds takes: one a sub-step of each step (each buff tick,
// regeneration, the action, with a lifesteal's second part, reflected and extra damage; at least one), and one
// a round to move on (after the last, to end).
int playbackTicks(const nlohmann::json& rounds) {
  int ticks = 0;
  for (const auto& round : rounds) {
    for (const auto& step : round) {
      int n = 0;
      if (step.contains("r")) n += step["r"].is_array() && !step["r"].empty() ? static_cast<int>(step["r"].size()) : 1;
      for (const char* field : {"h", "m", "x", "f"}) n += step.contains(field) ? 1 : 0;
      if (step.contains("s") || step.contains("t")) n += step.contains("s") && step.value("e", 0) == 4 ? 2 : 1;
      ticks += std::max(n, 1);
    }
    ++ticks;
  }
  return ticks;
}

// An hour of game time on the battle view, played by the shipped play at a time scale of 100: the fights come
// at the loop's cadence, what the client holds at the end is what the server holds, nothing is reported as a
// script error, and the process's resident size does not grow from minute 10 to minute 60. The servers' clock
// starts at 23:40, so the hour crosses their midnight: the day's resets (the daily tasks among them, which the
// boss fight of the guide counts before it) reach the client's document as they reach the server's.
TEST_F(BattleHourPlay, AnHourOnTheBattleViewKeepsItsCadenceTheServersStateAndItsMemory) {
  serverTimeOfDay = 86400 - 20 * 60;
  // Under AddressSanitizer freed memory waits in a quarantine (up to 256 MB) before it is reused, which would
  // read as growth, and unused pages go back to the system at most every five real seconds, so that a reading
  // would depend on where the last hand-back fell (tens of MB either way on a loaded machine): the client runs
  // without a quarantine and keeps its pages, keeping the sanitizer's other checks and its own options.
  const char* asan = std::getenv("ASAN_OPTIONS");
  childEnvironment = "ASAN_OPTIONS=" +
                     shellQuoted(std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                 "quarantine_size_mb=0:allocator_release_to_os_interval_ms=-1") +
                     " ";
  ClientRun run = runAndFinish(kBattleHourPlay);
  if (HasFailure()) return;

  // The fights, on the client's own game clock, which each request carries: the servers' clock runs on real time
  // and the client's on its frames, which fall behind it whenever the machine holds the client up, so only the
  // client's clock shows the cadence the client kept. After a fight of C seconds of cycle (3600 / num) and a
  // playback of P ticks (playbackTicks), the next request comes C + 1 ticks later, or P + 2 when the playback is
  // the longer, plus the whole ticks the reply took to come; a reply of wait comes between when the client asked
  // first.
  std::vector<devserver::RequestRecord> fights;
  for (const auto& r : servers().servers().requestLog())
    if (r.interfaceName == "pve/fight") fights.push_back(r);
  ASSERT_GE(fights.size(), 2u);
  for (size_t i = 0; i < fights.size(); ++i) ASSERT_TRUE(fights[i].clientAt.has_value()) << "fight " << i;
  int fought = 0;
  double expectedSpan = 0;
  for (size_t i = 0; i < fights.size(); ++i) {
    EXPECT_EQ(fights[i].ret, 0) << "fight " << i;
    if (fights[i].rounds.is_null()) continue;  // a wait
    ++fought;
    if (i + 1 == fights.size()) break;
    const int cycle = fights[i].num > 0 ? static_cast<int>(3600 / fights[i].num) : 30;
    const int playback = playbackTicks(fights[i].rounds);
    const int ticks = playback > cycle ? playback + 2 : cycle + 1;
    expectedSpan += ticks;
    // The loop counts whole seconds of its clock: a tick that lands just past a whole second counts all of that
    // second, so a request may come up to (not quite) one second before its ticks have passed, never sooner.
    const double gap = *fights[i + 1].clientAt - *fights[i].clientAt;
    EXPECT_GT(gap, ticks - 1) << "fight " << i << " came " << gap << " s after the one before, its cadence " << ticks;
  }
  // The same over the whole run: the whole seconds between the first and the last request hold every cadence, so
  // the run holds no more fights than its time allows.
  EXPECT_GT(*fights.back().clientAt - *fights.front().clientAt, expectedSpan - 1) << fought << " fights";
  // And the loop kept fighting the whole hour. Each reply takes its real time on the client's clock (a hundred
  // times over at this scale) before the next cadence begins, so the hour holds fewer cadences than it would
  // with instant replies; 60% leaves each fight of a 30 s cycle about 20 game seconds of reply on average (a fifth
  // of a real second), where a loaded machine's replies take a few.
  EXPECT_GE(expectedSpan, 3600 * 0.6) << fought << " fights";
  // The play's `expect document` held the client's document against the server's after their midnight.
  // The servers' clock runs at least as fast as the client's, so the hour's last fight comes after their midnight.
  EXPECT_LT(std::fmod(fights.back().at, 86400), serverTimeOfDay) << "the hour stayed inside one server day";

  // The client's player after the run is the server's.
  const nlohmann::json mine = printedPlayer(run);
  ASSERT_FALSE(mine.is_null()) << run.text();
  EXPECT_EQ(mine, playerSummary(document()));
  // Past the first level-up at least one more, so the memory readings below span a level-up's effect.
  EXPECT_GE(mine["level"].get<double>(), 7);

  // The resident size from minute 10 on: no growth beyond the allocator's own slack.
  std::vector<long long> kb;
  for (const auto& line : run.lines)
    if (line.rfind("memory: minute", 0) == 0) kb.push_back(std::stoll(line.substr(line.rfind(' ') + 1)));
  ASSERT_EQ(kb.size(), 6u) << run.text();
  for (size_t i = 1; i < kb.size(); ++i)
    EXPECT_LE(kb[i] - kb[0], kMemorySlackKb)
        << "minute " << (i + 1) * 10 << ": " << kb[i] << " kB, minute 10: " << kb[0];
}

}  // namespace
