// Plays run by the client program itself, headless, against the stand-in servers on free loopback ports: what a
// run without a display prints, in order, and the exit status a failed play gives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/client_resources.h"
#include "support/devserver_launcher.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSignKey = "play-test-signing-key";
constexpr const char* kBattleHourPlay = "battle_hour.play";
// The rankings open at level 10 and the arena at a power of 1000: this play's player starts at level 30, where a
// hero's power without equipment is about 1290.
constexpr const char* kArenaPlay = "arena_rankings.play";
constexpr const char* kItemPlay = "item_screens.play";
constexpr const char* kChargePlay = "charge_activities.play";
constexpr const char* kEventPanelsPlay = "event_panels.play";
constexpr int kArenaPlayLevel = 30;
// The guild plays: two accounts on servers whose new players start where the guild tab opens (level 12) with the
// premium currency to found a guild, played in order, each account on its own device.
constexpr const char* kGuildPlayPrefix = "guild_";
constexpr int kGuildPlayLevel = 12;
constexpr double kGuildPlayCash = 1000;
// The guild war's play follows the founding play on servers and a client at this time scale, so that its season's
// ten-minute rounds pass in seconds.
constexpr const char* kGuildWarPlay = "guild_5_war.play";
constexpr double kGuildWarPlayScale = 100;
// The PvP play's player is past the raid's power gate (1500) and the clash's level gate (20), with every guide
// step done, and plays at a time scale the servers share, so that the raid's start countdown runs out on both.
constexpr const char* kPvpPlay = "pvp_raid_clash.play";
constexpr const char* kCompanionPlay = "companions.play";
constexpr int kCompanionPlayLevel = 36;
// The companion growth play: a level-36 player with every guide step done, silver, diamonds, base pills and one
// pill of the third kind, whose first companion stands at two stars.
constexpr const char* kCompanionGrowthPlay = "companion_growth.play";
constexpr int kPvpPlayLevel = 45;
constexpr double kAllGuidesDone = 8388607;  // the one-shot guides 1 to 20 and the three chains
constexpr double kPvpPlayScale = 50;
// The shop plays (the market opens at level 18, the roaming merchant at 25) run in their order on servers of their
// own, each a new player's, so that what the first lists in the shared market the second can buy.
constexpr const char* kShopPlayPrefix = "shops_";
// The stage screens' play: a player of VIP 1 with five stages open and no boss attempt; then the same account back
// after two hours away, on servers whose clock the test moves.
constexpr const char* kStagePlay = "stage_map.play";
constexpr const char* kStageOfflinePlay = "stage_map_offline.play";
// The workshop's play: a player of level 30 (pores open at 20) with every guide done, silver and premium currency
// enough for five strengthen levels, refines, two pores and a gem upgrade.
constexpr const char* kWorkshopPlay = "workshop.play";
// The feed and transfer play: red swords in the bag of a player with every guide done, checked against the
// server's account.
constexpr const char* kArtifactPlay = "artifact.play";
// The smith's play: the workshop's player with melt points and prestige enough for a forge purchase and a special
// forge, and diamonds for a paid refresh.
constexpr const char* kSmeltPlay = "smelt_forge.play";
// The forge guide's play: the smith's player with every guide done but the forge guide (value 4).
constexpr const char* kSmeltGuidePlay = "smelt_guide.play";
// The wings and hero tokens play: a level-50 player with every guide step done, feathers and tokens, on a clock at
// the client's time scale, so that a token's task counts its kills while the play waits.
constexpr const char* kWingsPlay = "wings_tokens.play";
constexpr double kWingsPlayScale = 50;
// The mastery play: a level-50 player with every guide step done, diamonds and three tomes of another class.
constexpr const char* kMasteryPlay = "mastery.play";
// The real seconds a play may take before its client's guard (--seconds, game time) ends it: the tests' time-out.
constexpr double kPlayRealSecondsGuard = 600;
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
  return {{"level", number(info, "level")}, {"exp", number(info, "exp")}, {"gold", number(info, "gold")},
          {"cash", number(info, "cash")}, {"props", props}, {"equipment", equipment}};
}

struct ClientRun {
  int status = -1;
  std::vector<std::string> lines;  // stdout and stderr, as printed
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  // The `screen:` and `popup:` lines, in order.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind("screen: ", 0) == 0 || l.rfind("popup: ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string text() const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
};

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Plays : public ::testing::Test {
 protected:
  Plays() : servers(options()) {}
  explicit Plays(const devserver::DevServerOptions& o) : servers(o) {}

  static devserver::DevServerOptions options(int newPlayerLevel = 5, double guide = 0, double newPlayerCash = -1) {
    auto o = testsupport::DevServerLauncher::testOptions();
    o.signKey = kSignKey;
    o.fixturesDir = playFixtures(newPlayerLevel, guide, newPlayerCash).string();
    return o;
  }

  // Servers whose new player is a level-50 player with every guide step done, its fixture document changed by
  // edit, in a fixture folder of its own.
  static devserver::DevServerOptions levelFiftyOptions(const std::string& name,
                                                       const std::function<void(nlohmann::json&)>& edit) {
    return editedOptions(name, playFixtures(50, kAllGuidesDone), edit);
  }

  // Servers whose new player is the one of the fixture folder `from`, its document changed by edit, in a fixture
  // folder of its own.
  static devserver::DevServerOptions editedOptions(const std::string& name, const fs::path& from,
                                                   const std::function<void(nlohmann::json&)>& edit) {
    auto o = options();
    const fs::path dir = from.parent_path() / ("plays_fixtures_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(from, dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    edit(doc);
    std::ofstream(player) << doc.dump(1);
    o.fixturesDir = dir.string();
    return o;
  }

  // The stand-in servers' fixtures with one change: a new player starts further on than level 1, by default at
  // the level where chat opens (5), so the chat play can speak without a long idle run first; a guide mark above 0
  // replaces the new player's guide progress, a cash of 0 or more its premium currency.
  static fs::path playFixtures(int newPlayerLevel, double guide = 0, double newPlayerCash = -1) {
    const fs::path dir = fs::temp_directory_path() /
                         ("plays_fixtures_" + std::to_string(::getpid()) + "_" + std::to_string(newPlayerLevel) +
                          (guide > 0 ? "_guided" : "") +
                          (newPlayerCash >= 0 ? "_" + std::to_string(static_cast<long long>(newPlayerCash)) : ""));
    if (fs::exists(dir / "player" / "new_player.json")) return dir;
    fs::remove_all(dir);
    fs::copy(testing_support::sourceDir() / "devserver" / "fixtures", dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    doc["info"]["level"] = newPlayerLevel;
    if (guide > 0) doc["info"]["guide"] = guide;
    if (newPlayerCash >= 0) doc["info"]["cash"] = newPlayerCash;
    std::ofstream(player) << doc.dump(1);
    return dir;
  }

  void SetUp() override {
    ASSERT_TRUE(servers.ok()) << servers.error();
    resources = testsupport::resourcesWithLoginAddress(servers.loginAddress(), "plays");
    dataDir = fs::temp_directory_path() / ("plays_data_" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    newDevice();
  }
  // A device the client has never run on: no stored login.
  void newDevice() {
    device = dataDir / ("device" + std::to_string(devices++));
    fs::create_directories(device);
  }
  void TearDown() override {
    fs::remove_all(resources);
    fs::remove_all(dataDir);
  }

  std::string writePlay(const std::string& name, const std::string& text) {
    fs::path p = dataDir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // The client program with a play, a new device unless the data folder is kept between runs. The time scale
  // shortens the game's own waits; the guard of --seconds is game time, the play's waits are real time.
  ClientRun play(const std::string& file, const std::vector<std::string>& extra = {"--time-scale", "10"}) {
    // Game time runs on at the time scale while a play waits for the servers in real time, the more so on a
    // loaded machine: the guard gives a play the test's own ten minutes of real time, so that a play is only
    // ever ended by one of its own steps (each of which ends within its own seconds).
    double scale = 1;
    for (size_t i = 0; i + 1 < extra.size(); ++i)
      if (extra[i] == "--time-scale") scale = std::stod(extra[i + 1]);
    const std::string guard = std::to_string(static_cast<long long>(kPlayRealSecondsGuard * scale));
    // Run in the device folder, so the pictures of a play's `shot` steps land there and not in the tree.
    std::string cmd = "cd " + shellQuoted(device.string()) + " && " + childEnvironment + "CLIENT_SIGN_KEY=" + shellQuoted(kSignKey) + " CLIENT_DATA_DIR=" + shellQuoted(device.string()) +
                      " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                      shellQuoted((testing_support::binaryDir() / "app" / "client").string()) +
                      " --headless --seconds " + guard + " --resources " + shellQuoted(resources.string()) + " --play " +
                      shellQuoted(file) + " --play-then-quit";
    for (const auto& e : extra) cmd += " " + shellQuoted(e);
    cmd += " 2>&1";
    ClientRun run;
    FILE* out = ::popen(cmd.c_str(), "r");
    if (!out) return run;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) all.append(buf, n);
    int raw = ::pclose(out);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
  }

  // The pictures of the last play, kept under the render folder for a look.
  void keepShots() const {
    const fs::path kept = fs::path(testing_support::renderDir()) / "plays";
    fs::create_directories(kept);
    for (const auto& e : fs::directory_iterator(device))
      if (e.path().extension() == ".png") fs::copy_file(e.path(), kept / e.path().filename(), fs::copy_options::overwrite_existing);
  }

  // Put before the client program's command, as NAME=VALUE words ending in a blank.
  std::string childEnvironment;
  testsupport::DevServerLauncher servers;
  fs::path resources;
  fs::path dataDir;
  fs::path device;
  int devices = 0;
};

TEST_F(Plays, ANewGuestWalksToTheHomeTabAndEveryScreenAndPopupIsSaidInOrder) {
  const std::string file = writePlay("road.play", R"(# the guest road with a typed name
wait screen login
wait popup news
tap popup_close
tap mLoginEnterGameBtn
wait node bt_GuestLogin
tap bt_GuestLogin
wait node mLoginEnterGameBtn
tap mLoginEnterGameBtn
wait screen create
tap mNameBox
type "Play Tester"
tap mCreateActor
wait screen frame
)");
  ClientRun run = play(file);
  EXPECT_EQ(run.status, 0) << run.text();
  EXPECT_TRUE(run.has("play: done")) << run.text();
  EXPECT_EQ(run.shown(), (std::vector<std::string>{"screen: update", "screen: loading", "screen: login", "popup: news",
                                                   "screen: entering", "screen: create", "screen: tab home",
                                                   "screen: frame"}))
      << run.text();
}

TEST_F(Plays, EveryShippedPlayFinishesInItsOrder) {
  std::vector<fs::path> shipped;
  for (const auto& e : fs::directory_iterator(testing_support::sourceDir() / "scripts" / "plays"))
    if (e.path().extension() == ".play") shipped.push_back(e.path());
  std::sort(shipped.begin(), shipped.end());
  ASSERT_GE(shipped.size(), 2u);
  for (const auto& p : shipped) {
    // The hour on the battle view runs at its own time scale in a test of its own.
    if (p.filename() == kBattleHourPlay) continue;
    // The item screens' play is checked against the server's account in a test of its own.
    if (p.filename() == kItemPlay) continue;
    // So is the charge activities' play.
    if (p.filename() == kChargePlay) continue;
    if (p.filename() == kEventPanelsPlay) continue;
    // The arena and rankings play's player starts further on, on servers of its own; so do the stage plays'.
    if (p.filename() == kArenaPlay || p.filename() == kStagePlay || p.filename() == kStageOfflinePlay) continue;
    // So does the PvP play's, at a time scale of its own.
    if (p.filename() == kPvpPlay) continue;
    // So does the workshop's, checked against the server's account.
    if (p.filename() == kWorkshopPlay) continue;
    if (p.filename() == kArtifactPlay) continue;
    if (p.filename() == kSmeltPlay) continue;
    if (p.filename() == kSmeltGuidePlay) continue;
    if (p.filename() == kWingsPlay) continue;
    if (p.filename() == kMasteryPlay) continue;
    // So does the companions' play's, checked against the server's account.
    if (p.filename() == kCompanionPlay) continue;
    if (p.filename() == kCompanionGrowthPlay) continue;
    if (p.filename().string().rfind(kShopPlayPrefix, 0) == 0) continue;
    // The guild plays run in a test of their own, two accounts taking turns.
    if (p.filename().string().rfind(kGuildPlayPrefix, 0) == 0) continue;
    // A play for an account that has logged in before follows the one before it on the same device; every
    // other play is a new player's.
    if (p.filename().string().find("returning") == std::string::npos) newDevice();
    ClientRun run = play(p.string());
    EXPECT_EQ(run.status, 0) << p << "\n" << run.text();
    EXPECT_TRUE(run.has("play: done")) << p << "\n" << run.text();
  }
}

// Servers whose new player starts where the rankings and the arena are open.
class ArenaPlays : public Plays {
 protected:
  ArenaPlays() : Plays(options(kArenaPlayLevel)) {}
};

TEST_F(ArenaPlays, TheArenaAndRankingsPlayFinishesInItsOrder) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kArenaPlay).string());
  EXPECT_EQ(run.status, 0) << run.text();
  EXPECT_TRUE(run.has("play: done")) << run.text();
}

nlohmann::json playedDocument(testsupport::DevServerLauncher& servers);

// Servers whose new player has the arena open and the equipment and map chains done: the arena chain is next.
class ArenaChainPlays : public Plays {
 protected:
  static constexpr double kChainsAAndBDone = (1 << 20) | (1 << 21);
  ArenaChainPlays() : Plays(options(kArenaPlayLevel, kChainsAAndBDone)) {}
};

// The arena chain's last step (the first challenge) reports its guide bit and switches to the battle tab, whose
// fast-fight guide reports its own in the same tap: the server records both, so neither comes back at the next login.
TEST_F(ArenaChainPlays, TheArenaChainsEndAndTheFastFightGuideOfTheSameTapAreBothRecorded) {
  const std::string file = writePlay("arena_chain.play", R"(# a new player's arena chain to its end
wait screen login
wait popup news
tap popup_close
wait node mLoginEnterGameBtn 10
tap mLoginEnterGameBtn
wait node bt_GuestLogin
tap bt_GuestLogin
wait node mLoginEnterGameBtn
tap mLoginEnterGameBtn
wait screen create
wait node btLoginRegister5 10
tap btLoginRegister5
tap 516 150
wait node mCreateActor 10
tap mCreateActor
wait screen "tab home"
# the chain's board comes at the home tab's next entry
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
)");
  ClientRun run = play(file);
  ASSERT_EQ(run.status, 0) << run.text();
  const nlohmann::json document = playedDocument(servers);
  const auto guide = static_cast<long long>(document.value("info", nlohmann::json::object()).value("guide", 0.0));
  constexpr long long kArenaChainBit = 1LL << (20 + 3 - 1);
  constexpr long long kFastFightBit = 1LL << (10 - 1);
  EXPECT_EQ(guide & kArenaChainBit, kArenaChainBit) << guide;
  EXPECT_EQ(guide & kFastFightBit, kFastFightBit) << guide;
}

// Servers whose new players can found a guild.
class GuildPlays : public Plays {
 protected:
  GuildPlays() : Plays(options(kGuildPlayLevel, 0, kGuildPlayCash)) {}
};

// The first account founds a guild, the second finds and joins it (and signs in and buys in the contribution
// shop), the first makes it vice leader, writes the announcement, signs in and opens and joins the boss, the
// second joins the boss: each play on its account's own device, in that order.
TEST_F(GuildPlays, TwoAccountsFoundJoinAndRunOneGuild) {
  const fs::path plays = testing_support::sourceDir() / "scripts" / "plays";
  const fs::path first = device;
  newDevice();
  const fs::path second = device;
  const std::pair<const char*, fs::path> order[] = {{"guild_1_found.play", first},
                                                     {"guild_2_join.play", second},
                                                     {"guild_3_lead.play", first},
                                                     {"guild_4_boss.play", second}};
  for (const auto& [file, on] : order) {
    device = on;
    ClientRun run = play((plays / file).string());
    ASSERT_EQ(run.status, 0) << file << "\n" << run.text();
    ASSERT_TRUE(run.has("play: done")) << file << "\n" << run.text();
  }
}

// Servers whose new players can found a guild, on a clock at the guild war play's time scale.
class GuildWarPlays : public Plays {
 protected:
  GuildWarPlays() : Plays(scaledOptions()) {}
  static devserver::DevServerOptions scaledOptions() {
    auto o = options(kGuildPlayLevel, 0, kGuildPlayCash);
    o.timeScale = kGuildWarPlayScale;
    return o;
  }
};

// A founder runs through a season's first rounds: the war page, a team move, an inspire, the bracket, the
// standings, a match report with a team fight and the rewards.
TEST_F(GuildWarPlays, TheFounderMovesInspiresAndReadsTheFirstRoundsReports) {
  const fs::path plays = testing_support::sourceDir() / "scripts" / "plays";
  const std::vector<std::string> scale = {"--time-scale", std::to_string(static_cast<int>(kGuildWarPlayScale))};
  for (const char* file : {"guild_1_found.play", kGuildWarPlay}) {
    ClientRun run = play((plays / file).string(), scale);
    ASSERT_EQ(run.status, 0) << file << "\n" << run.text();
    ASSERT_TRUE(run.has("play: done")) << file << "\n" << run.text();
  }
}

// Servers whose new player has the PvP tab open, on a clock at the client's time scale.
class PvpPlays : public Plays {
 protected:
  PvpPlays() : Plays(scaledOptions()) {}
  static devserver::DevServerOptions scaledOptions() {
    auto o = options(kPvpPlayLevel, kAllGuidesDone);
    o.timeScale = kPvpPlayScale;
    return o;
  }
};

TEST_F(PvpPlays, ThePvpPlayCreatesARaidTeamReadsItsReportAndFightsTheClash) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kPvpPlay).string(),
                       {"--time-scale", std::to_string(static_cast<int>(kPvpPlayScale))});
  EXPECT_EQ(run.status, 0) << run.text();
  EXPECT_TRUE(run.has("play: done")) << run.text();
  for (const char* popup : {"popup: creatdw", "popup: battleresult", "popup: checkresult", "popup: hfqunp"})
    EXPECT_TRUE(run.has(popup)) << popup << "\n" << run.text();
}

// Servers whose new player has every skill slot, the level-up popup and two companions open.
class CompanionPlays : public Plays {
 protected:
  CompanionPlays() : Plays(options(kCompanionPlayLevel, kAllGuidesDone)) {}
};

TEST_F(CompanionPlays, TheCompanionsPlayMovesASkillLevelsOneAndSendsTheSecondCompanionToFight) {
  // The character is made first; the companions play logs the same account in again on the same device.
  const fs::path plays = testing_support::sourceDir() / "scripts" / "plays";
  ClientRun made = play((plays / "guest_new_account.play").string());
  ASSERT_EQ(made.status, 0) << made.text();
  ClientRun run = play((plays / kCompanionPlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  EXPECT_TRUE(run.has("popup: jnshuom")) << run.text();
  servers.servers().state().with([](devserver::DevState& st) {
    ASSERT_EQ(st.accounts().size(), 1u);
    const nlohmann::json& doc = st.accounts().begin()->second.document;
    const nlohmann::json& set = doc["info"]["pve_skill"];
    ASSERT_EQ(set.size(), 4u) << doc["info"].dump();
    const int role = doc["info"]["role"].get<int>();
    // A new account's set is its class's first four skills in order; the third moved into the second slot.
    EXPECT_EQ(set, nlohmann::json({role * 100 + 1, role * 100 + 3, role * 100 + 2, role * 100 + 4}));
    EXPECT_EQ(doc["skill"][0]["level"], 2) << doc["skill"].dump();
    for (const auto& hero : doc["hero"]) EXPECT_EQ(hero["status"], hero["id"] == 12 ? 1 : 0) << hero.dump();
    double books = 0;
    for (const auto& stack : doc["bag_prop"])
      if (stack["prop_id"] == 100600) books += stack["amount"].get<double>();
    EXPECT_EQ(books, 2);
  });
  // And the client's player after the play is the server's (the book the level-up took among it).
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  const nlohmann::json theirs = servers.servers().state().with(
      [](devserver::DevState& st) { return playerSummary(st.accounts().begin()->second.document); });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
}

// Servers whose new player is the companion growth play's.
class CompanionGrowthPlays : public Plays {
 protected:
  CompanionGrowthPlays() : Plays(growthOptions()) {}
  static devserver::DevServerOptions growthOptions() {
    auto o = options();
    const fs::path from = playFixtures(kCompanionPlayLevel, kAllGuidesDone);
    const fs::path dir = from.parent_path() / ("plays_fixtures_growth_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(from, dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    doc["info"]["gold"] = 500000;
    doc["info"]["cash"] = 1000;
    // One stack of each pill (an item of equipment keeps the starter bag out): a prop of several stacks is spent
    // from a different stack by the client's sorted bag and the server's list.
    doc["bag_prop"] = nlohmann::json::array({{{"id", 900001}, {"prop_id", 100300}, {"amount", 10}},
                                             {{"id", 900002}, {"prop_id", 100303}, {"amount", 1}}});
    doc["bag_equip"] = nlohmann::json::array({{{"id", 900003}, {"prop_id", 200100}, {"obj", 0}, {"attr", {{"damage", 10}}}}});
    doc["hero"] = nlohmann::json::array({{{"id", 11}, {"status", 0}, {"star_level", 2}, {"star_exp", 0},
                                          {"skill", {101, 102, 103}},
                                          {"attr", {{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}},
                                          {"extra", nlohmann::json::object()}, {"aura", {0, 0, 0}}}});
    std::ofstream(player) << doc.dump(1);
    o.fixturesDir = dir.string();
    return o;
  }
};

// Trains, refreshes with one lock, stars up, merges pills and activates an aura: the server's account says so,
// and the client's printed player is the server's.
TEST_F(CompanionGrowthPlays, TheGrowthPlayTrainsRefreshesStarsUpMergesAndActivatesAnAura) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kCompanionGrowthPlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  keepShots();
  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  for (const char* name : {"hire/ctrain", "hire/csave", "hire/srefresh", "hire/star", "hire/propup", "hire/auraActive"})
    EXPECT_EQ(answered[name], std::vector<int>{0}) << name;
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  nlohmann::json document;
  const nlohmann::json theirs = servers.servers().state().with([&](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) {
        document = account.document;
        return playerSummary(account.document);
      }
    return nlohmann::json();
  });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  const nlohmann::json& first = document["hero"][0];
  EXPECT_EQ(first["star_level"], 3) << first.dump();
  EXPECT_EQ(first["aura"], nlohmann::json({1, 0, 0}));
  EXPECT_EQ(first["skill"][0], 101) << "the locked slot kept its skill";
  EXPECT_EQ(document["info"]["skill_refresh"], 1);
  EXPECT_EQ(document["info"]["hero_star"]["hero_11"], 1);
  // The idle fights of the play add their silver on top of what the screens spent.
  EXPECT_GE(document["info"]["gold"].get<double>(), 500000 - 36 * 500 - 50000 - 200000);
}

TEST_F(ArenaPlays, TheShopPlaysFinishInTheirOrderAndOnePlayersListingIsBoughtByTheOther) {
  std::vector<fs::path> shopPlays;
  for (const auto& e : fs::directory_iterator(testing_support::sourceDir() / "scripts" / "plays"))
    if (e.path().filename().string().rfind(kShopPlayPrefix, 0) == 0) shopPlays.push_back(e.path());
  std::sort(shopPlays.begin(), shopPlays.end());
  ASSERT_EQ(shopPlays.size(), 2u);
  for (const auto& p : shopPlays) {
    newDevice();
    ClientRun run = play(p.string());
    ASSERT_EQ(run.status, 0) << p << "\n" << run.text();
    ASSERT_TRUE(run.has("play: done")) << p << "\n" << run.text();
  }
  // The seller's listing sold, and the buyer holds the item.
  servers.servers().state().with([](devserver::DevState& st) {
    const nlohmann::json& listings = st.market["listings"];
    const auto mine = std::find_if(listings.begin(), listings.end(),
                                   [](const nlohmann::json& l) { return l.value("seller", int64_t{0}) != 0; });
    ASSERT_NE(mine, listings.end()) << st.market.dump();
    EXPECT_TRUE(mine->value("sold", false));
    const devserver::Account* buyer = nullptr;
    for (auto& [id, account] : st.accounts())
      if (account.uid != (*mine)["seller"].get<int64_t>()) buyer = &account;
    ASSERT_NE(buyer, nullptr);
    const auto& bag = buyer->document["bag_equip"];
    EXPECT_TRUE(std::any_of(bag.begin(), bag.end(), [&](const nlohmann::json& e) {
      return e["prop_id"] == (*mine)["obj"]["prop_id"] && e["extra"] == (*mine)["obj"]["extra"];
    }));
  });
}

// The servers' clock at the client's time scale, so that the fight cycles of both agree.
class BattleHourPlay : public Plays {
 protected:
  static constexpr double kScale = 100;
  BattleHourPlay() : Plays(scaledOptions()) {}
  // The new player of the other plays (level 5), a few points short of level 6: the first won fight brings the
  // first level-up and its effect, whose pictures load once, inside the ten minutes before the memory readings
  // start; the level-ups that follow in the hour must then leave the resident size where it was.
  static devserver::DevServerOptions scaledOptions() {
    auto o = editedOptions("battle_hour", playFixtures(5), [](nlohmann::json& doc) { doc["info"]["exp"] = kNearLevelSix; });
    o.timeScale = kScale;
    return o;
  }
  static constexpr double kNearLevelSix = 3440;  // level 5 is left at 3450
};


// The player summary the client printed on quitting; null when it printed none.
nlohmann::json printedPlayer(const ClientRun& run) {
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  return printed.empty() ? nlohmann::json() : nlohmann::json::parse(printed);
}

// The document of the account that played (the one with a player record) on the stand-in server.
nlohmann::json playedDocument(testsupport::DevServerLauncher& servers) {
  return servers.servers().state().with([](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) return account.document;
    return nlohmann::json();
  });
}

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
// script error, and the process's resident size does not grow from minute 10 to minute 60.
TEST_F(BattleHourPlay, AnHourOnTheBattleViewKeepsItsCadenceTheServersStateAndItsMemory) {
  const fs::path file = testing_support::sourceDir() / "scripts" / "plays" / kBattleHourPlay;
  // Under AddressSanitizer freed memory waits in a quarantine (up to 256 MB) before it is reused, which would
  // read as growth, and unused pages go back to the system at most every five real seconds, so that a reading
  // would depend on where the last hand-back fell (tens of MB either way on a loaded machine): the client runs
  // without a quarantine and keeps its pages, keeping the sanitizer's other checks and its own options.
  const char* asan = std::getenv("ASAN_OPTIONS");
  childEnvironment = "ASAN_OPTIONS=" + shellQuoted(std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                                   "quarantine_size_mb=0:allocator_release_to_os_interval_ms=-1") +
                     " ";
  ClientRun run = play(file.string(), {"--time-scale", "100"});
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;

  // The fights, on the client's own game clock, which each request carries: the servers' clock runs on real time
  // and the client's on its frames, which fall behind it whenever the machine holds the client up, so only the
  // client's clock shows the cadence the client kept. After a fight of C seconds of cycle (3600 / num) and a
  // playback of P ticks (playbackTicks), the next request comes C + 1 ticks later, or P + 2 when the playback is
  // the longer, plus the whole ticks the reply took to come; a reply of wait comes between when the client asked
  // first.
  std::vector<devserver::RequestRecord> fights;
  for (const auto& r : servers.servers().requestLog())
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

  // The client's player after the run is the server's.
  const nlohmann::json mine = printedPlayer(run);
  ASSERT_FALSE(mine.is_null()) << run.text();
  EXPECT_EQ(mine, playerSummary(playedDocument(servers)));
  // Past the first level-up at least one more, so the memory readings below span a level-up's effect.
  EXPECT_GE(mine["level"].get<double>(), 7);

  // The resident size from minute 10 on: no growth beyond the allocator's own slack.
  std::vector<long long> kb;
  for (const auto& line : run.lines)
    if (line.rfind("memory: minute", 0) == 0) kb.push_back(std::stoll(line.substr(line.rfind(' ') + 1)));
  ASSERT_EQ(kb.size(), 6u) << run.text();
  for (size_t i = 1; i < kb.size(); ++i)
    EXPECT_LE(kb[i] - kb[0], kMemorySlackKb) << "minute " << (i + 1) * 10 << ": " << kb[i] << " kB, minute 10: " << kb[0];
}

// The item screens, played by a new account: every item request is answered as asked, the refused sale of the
// locked ring never leaves the device, the mastery book goes from the stack the player opened, and afterwards
// the client's player document is the server's.
TEST_F(Plays, TheItemScreensPlayLeavesTheClientsDocumentAsTheServersIs) {
  newDevice();
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kItemPlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  keepShots();

  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  EXPECT_EQ(answered["equip/load"], (std::vector<int>{0, 0})) << "the guide's weapon and the ring";
  EXPECT_EQ(answered["equip/swap"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/lock"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/unlock"], std::vector<int>{0});
  EXPECT_EQ(answered["item/sell"], std::vector<int>{0}) << "the locked ring's sale was refused on the device";
  EXPECT_EQ(answered["item/use"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/bagslot"], std::vector<int>{0});
  EXPECT_EQ(answered["item/autosell"], std::vector<int>{0});

  const nlohmann::json mine = printedPlayer(run);
  ASSERT_FALSE(mine.is_null()) << run.text();
  const nlohmann::json document = playedDocument(servers);
  EXPECT_EQ(mine, playerSummary(document));
  // The sect's book: its second stack (83) went, the first (79) stays.
  std::set<double> books;
  for (const auto& stack : document["bag_prop"])
    if (stack["prop_id"] == 102311) books.insert(stack["id"].get<double>());
  EXPECT_EQ(books, std::set<double>{79});
  EXPECT_EQ(document["info"]["bagslots"], 80);
  EXPECT_EQ(document["equip"]["hero_1"].size(), 2u);
}

// The charge activities' play: a pack bought, then every charge panel's claim and both spins accepted by the
// stand-in server, whose account holds the claims afterwards; the boss fought after the blessing's key opened the
// blessing's box; the client's document is the server's.
TEST_F(Plays, TheChargeActivitiesPlayLeavesTheClaimsOnTheServersAccount) {
  newDevice();
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kChargePlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  keepShots();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  std::map<std::string, std::vector<int>> answered;
  // The boss fought with the blessing's first-day key opened the day's blue box, which gave the blessing's item;
  // the sweep after it was answered.
  bool blessedBox = false;
  for (const auto& r : servers.servers().requestLog()) {
    answered[r.interfaceName].push_back(r.ret);
    if (r.interfaceName == "pve/fight" && r.boxBlessing.is_array() && !r.boxBlessing.empty() &&
        r.boxBlessing[0].is_array() && !r.boxBlessing[0].empty())
      blessedBox = true;
  }
  EXPECT_TRUE(blessedBox);
  EXPECT_EQ(answered["pve/fastboss"], std::vector<int>{0});
  for (const char* iface : {"activity/rewardFirstPay", "activity/activeLifeVipCard", "activity/rewardLifeVipCard",
                            "activity/conpayaward", "activity/rewardNServerPay", "activity/lottery",
                            "activity/lotteryTen", "activity/freecard", "activity/vip",
                            "activity/boxblessingaward"})
    EXPECT_EQ(answered[iface], std::vector<int>{0}) << iface;

  const nlohmann::json mine = printedPlayer(run);
  ASSERT_FALSE(mine.is_null()) << run.text();
  const nlohmann::json document = playedDocument(servers);
  EXPECT_EQ(mine, playerSummary(document));
  const nlohmann::json& info = document["info"];
  EXPECT_EQ(info["firstpay_extra"], nlohmann::json({{"103", 1}}));
  EXPECT_EQ(info["conpay_reward"], 1);
  EXPECT_EQ(info["free_card"], nlohmann::json::array({1}));
  EXPECT_EQ(info["vip_benefit"], 1);
  const nlohmann::json& act = document["activity"];
  EXPECT_EQ(act["newserver_pay"]["reward"], nlohmann::json({{"300", 1}}));
  EXPECT_EQ(act["daily_lottery"]["left"], 1);
  EXPECT_EQ(act["has_life_vip_card"], 1);
  EXPECT_EQ(act["life_vip_card"], 1);
  EXPECT_EQ(act["daily_boxBlessing"]["awardId"], 0);
}

// The activity tab's event panels, played by a new account: each request answered as asked, the server's account
// as the client holds it afterwards, and the day's purchases and hunt kept by the server.
TEST_F(Plays, TheEventPanelsPlayLeavesTheClientsDocumentAsTheServersIs) {
  newDevice();
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kEventPanelsPlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  // The pictures of the play, kept for a look.
  const fs::path kept = fs::path(testing_support::renderDir()) / "plays";
  fs::create_directories(kept);
  for (const auto& e : fs::directory_iterator(device))
    if (e.path().extension() == ".png") fs::copy_file(e.path(), kept / e.path().filename(), fs::copy_options::overwrite_existing);
  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  EXPECT_EQ(answered["activity/makeStone"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/IndianaJonesInfo"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/buyIndianaJones"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/buyLimitPurchase"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["activity/limitPurchaseInfo"], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(answered["activity/rankInfo"], std::vector<int>{0});
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  devserver::EventPanelsRecord record;
  nlohmann::json document;
  const nlohmann::json theirs = servers.servers().state().with([&](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) {
        record = account.eventPanels;
        document = account.document;
        return playerSummary(account.document);
      }
    return nlohmann::json();
  });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  EXPECT_EQ(record.bought, (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(record.huntsToday, 1);
  EXPECT_EQ(record.freeHuntsToday, 1);
  EXPECT_EQ(document["activity"]["Indiana_Jones"]["free_used_today"], 1);
  double raised = 0;
  for (const auto& stack : document["bag_prop"])
    if (stack["prop_id"] == 101405) raised += stack["amount"].get<double>();
  EXPECT_EQ(raised, 1) << document["bag_prop"].dump();
}

// Servers whose new player has VIP 1, five stages open and no boss attempt left, on a clock that runs ahead of the
// system's by what the test adds.
class StagePlays : public Plays {
 protected:
  StagePlays() : Plays(stageOptions()) {}
  static std::atomic<double>& ahead() {
    static std::atomic<double> seconds{0};
    return seconds;
  }
  static devserver::DevServerOptions stageOptions() {
    auto o = options();
    const fs::path dir = playFixtures(5).parent_path() / ("plays_fixtures_stage_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(playFixtures(5), dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    doc["info"]["vip"] = 1;
    doc["info"]["boss_num"] = 0;
    doc["pve"] = {{"id", 1005}};
    std::ofstream(player) << doc.dump(1);
    o.fixturesDir = dir.string();
    ahead() = 0;
    o.now = [] {
      using namespace std::chrono;
      return duration<double>(system_clock::now().time_since_epoch()).count() + ahead().load();
    };
    return o;
  }
  // What the server holds of the one account, in the form the client prints.
  nlohmann::json serverPlayer() {
    return servers.servers().state().with([](devserver::DevState& st) {
      for (auto& [id, account] : st.accounts())
        if (account.document.contains("info")) return playerSummary(account.document);
      return nlohmann::json();
    });
  }
};

// The stage screens end to end: what the client holds after the stage play (the ticket used, an attempt bought, a
// sweep, a fast fight and the idle fights meanwhile) is what the server holds; two hours later the same account's
// first fight brings the report of the time away.
TEST_F(StagePlays, TheStagePlayKeepsTheServersStateAndTwoHoursAwayBringTheReport) {
  const fs::path plays = testing_support::sourceDir() / "scripts" / "plays";
  ClientRun run = play((plays / kStagePlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const char* popup : {"popup: buytimes", "popup: confirm", "popup: cleanboss", "popup: battlefast"})
    EXPECT_TRUE(run.has(popup)) << popup << "\n" << run.text();
  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  const nlohmann::json theirs = serverPlayer();
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  for (const auto& prop : theirs["props"]) EXPECT_NE(prop[1], 100012) << "the one ticket was used";

  ahead() = 2 * 3600.0;
  ClientRun back = play((plays / kStageOfflinePlay).string());
  EXPECT_EQ(back.status, 0) << back.text();
  EXPECT_TRUE(back.has("play: done")) << back.text();
  EXPECT_TRUE(back.has("popup: offlinereport")) << back.text();
}

// Servers whose new player is the wings play's: level 50, every guide step done, silver, diamonds, 2000
// feathers and eight more tokens of the first grade, on a clock at the play's time scale.
class WingsPlays : public Plays {
 protected:
  WingsPlays() : Plays(wingsOptions()) {}
  static devserver::DevServerOptions wingsOptions() {
    auto o = levelFiftyOptions("wings", [](nlohmann::json& doc) {
      doc["info"]["gold"] = 200000;
      doc["info"]["cash"] = 1000;
      doc["bag_prop"] = nlohmann::json::array({{{"id", 900001}, {"prop_id", 100700}, {"amount", 2000}},
                                               {{"id", 900002}, {"prop_id", 100701}, {"amount", 8}}});
    });
    o.timeScale = kWingsPlayScale;
    return o;
  }
};

// The wings and tokens play: a token accepted, its task collected, four merged, a run of wing attempts; the
// client's player document is the server's afterwards, and the server's wings and tasks say what was done.
TEST_F(WingsPlays, TheWingsPlayAcceptsCollectsMergesAndUpgradesAsTheServerKeepsIt) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kWingsPlay).string(),
                       {"--time-scale", std::to_string(static_cast<int>(kWingsPlayScale))});
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  keepShots();
  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  EXPECT_EQ(answered["wing/tokenuse"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/tokenreward"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/tokenmerge"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/upgrade"].size(), 10u) << "a run of ten with the means for more";
  for (int ret : answered["wing/upgrade"]) EXPECT_EQ(ret, 0);
  EXPECT_FALSE(answered["wing/rank"].empty());

  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  nlohmann::json document;
  nlohmann::json tasks;
  const nlohmann::json theirs = servers.servers().state().with([&](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) {
        document = account.document;
        tasks = account.wings.tasks;
        return playerSummary(account.document);
      }
    return nlohmann::json();
  });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  EXPECT_EQ(document["wing"]["day_limit"], 1);
  EXPECT_TRUE(document["wing"]["lv"].get<double>() > 0 || document["wing"]["luck"].get<double>() > 0);
  EXPECT_TRUE(tasks.empty()) << tasks.dump();
  double first = 0, second = 0;
  for (const auto& stack : document["bag_prop"]) {
    if (stack["prop_id"] == 100701) first += stack["amount"].get<double>();
    if (stack["prop_id"] == 100702) second += stack["amount"].get<double>();
  }
  EXPECT_EQ(first, 9 - 1 - 4) << "one accepted, four merged, of eight and the starter bag's one";
  EXPECT_EQ(second, 1);
}

// Servers whose new player is the mastery play's: level 50, every guide step done, 5000 diamonds and three tomes
// of level 2 of the first class (the play's player is of the third, so the fusion asks no warning).
class MasteryPlays : public Plays {
 protected:
  MasteryPlays() : Plays(masteryOptions()) {}
  static devserver::DevServerOptions masteryOptions() {
    return levelFiftyOptions("mastery", [](nlohmann::json& doc) {
      doc["info"]["cash"] = 5000;
      doc["bag_prop"] = nlohmann::json::array({{{"id", 900001}, {"prop_id", 102112}, {"amount", 1}},
                                               {{"id", 900002}, {"prop_id", 102122}, {"amount", 1}},
                                               {{"id", 900003}, {"prop_id", 102132}, {"amount", 1}}});
    });
  }
};

// The mastery play: three tomes fused, the free single draw and the discounted ten-draw; the client's player
// document is the server's afterwards, and the server's counters and diamonds say what was drawn.
TEST_F(MasteryPlays, TheMasteryPlayFusesAndDrawsAsTheServerKeepsIt) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kMasteryPlay).string());
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  keepShots();
  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  EXPECT_EQ(answered["skill/fusion"], std::vector<int>{0});
  EXPECT_EQ(answered["skill/lottery"], (std::vector<int>{0, 0}));

  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  nlohmann::json document;
  const nlohmann::json theirs = servers.servers().state().with([&](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) {
        document = account.document;
        return playerSummary(account.document);
      }
    return nlohmann::json();
  });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  EXPECT_EQ(document["info"]["free_book"], 1);
  EXPECT_EQ(document["info"]["skill_book"], 1);
  EXPECT_EQ(document["info"]["cash"], 5000 - 1500);
  for (const auto& stack : document["bag_prop"])
    for (int fused : {102112, 102122, 102132}) EXPECT_NE(stack["prop_id"], fused) << "the three tomes were fused";
}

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
    ClientRun run = play(file, {});
    EXPECT_EQ(run.status, 3) << c.name << "\n" << run.text();
    const std::string message = file + ":" + c.why;
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& l) { return l.rfind(message, 0) == 0; }))
        << c.name << " wants: " << message << "\n" << run.text();
    EXPECT_FALSE(run.has("play: done")) << c.name;
  }
}

}  // namespace

// Servers whose new player is at level 30 with every guide done and the player-record fields given, and a play of
// theirs checked against the server's account: every step done, no script error, the client's printed player.
class AccountPlays : public Plays {
 protected:
  explicit AccountPlays(const devserver::DevServerOptions& o) : Plays(o) {}
  static devserver::DevServerOptions optionsWith(const std::string& tag, const nlohmann::json& info) {
    auto o = options();
    const fs::path dir = playFixtures(30, kAllGuidesDone).parent_path() /
                         ("plays_fixtures_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(playFixtures(30, kAllGuidesDone), dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    for (const auto& [key, value] : info.items()) doc["info"][key] = value;
    std::ofstream(player) << doc.dump(1);
    o.fixturesDir = dir.string();
    return o;
  }
  // Runs the shipped play and keeps its pictures; `answered` gets each interface's result codes, `document` the
  // server's account; the printed player must equal the server's.
  void playAgainstTheAccount(const char* name) {
    ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / name).string());
    keepShots();
    for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
    for (const auto& [iface, rets] : answered) log += iface + " x" + std::to_string(rets.size()) + "; ";
    ASSERT_EQ(run.status, 0) << run.text() << log;
    ASSERT_TRUE(run.has("play: done")) << run.text() << log;
    for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
    std::string printed;
    for (const auto& line : run.lines)
      if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
    ASSERT_FALSE(printed.empty()) << run.text();
    const nlohmann::json theirs = servers.servers().state().with([this](devserver::DevState& st) {
      for (auto& [id, account] : st.accounts())
        if (account.document.contains("info")) {
          document = account.document;
          return playerSummary(account.document);
        }
      return nlohmann::json();
    });
    EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  }
  std::map<std::string, std::vector<int>> answered;
  std::string log;
  nlohmann::json document;
};

// Servers whose new player is far enough on for every workshop popup, with the silver and diamonds they cost.
class WorkshopPlays : public AccountPlays {
 protected:
  WorkshopPlays() : AccountPlays(optionsWith("workshop", {{"gold", 400000}, {"cash", 500}})) {}
};

TEST_F(WorkshopPlays, TheWorkshopPlayLeavesTheClientsDocumentAsTheServersIs) {
  playAgainstTheAccount(kWorkshopPlay);
  if (HasFatalFailure()) return;
  EXPECT_EQ(answered["equip/strengthen"], std::vector<int>(5, 0));
  EXPECT_EQ(answered["equip/refine"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/slot"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/stone"], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(answered["equip/unloadstone"], std::vector<int>{0});
  EXPECT_EQ(answered["item/stoneupgrade"], std::vector<int>{0});
  // The necklace of quality 3 (instance 29): +5, four pores, its two gems, the sapphire and the ruby set again
  // after the second refine, in the record that refine left.
  nlohmann::json necklace;
  for (const auto& e : document["equip"]["hero_1"])
    if (e["id"] == 29) necklace = e;
  ASSERT_TRUE(necklace.is_object()) << document["equip"].dump();
  EXPECT_EQ(necklace["strengthen"], 5);
  EXPECT_EQ(necklace["slots"], 4);
  EXPECT_EQ(necklace["stone"], (nlohmann::json::array({101403, 101103, 101303, 101202})));
}

// Servers whose new player has every guide done and a bag of red swords (instances 1 to 12, static level 1, place
// 1) and a plain level-20 sword (13), with the silver that feeding and moving their bonuses costs.
class ArtifactPlays : public Plays {
 protected:
  ArtifactPlays() : Plays(artifactOptions()) {}
  static devserver::DevServerOptions artifactOptions() {
    auto o = options();
    const fs::path dir = playFixtures(30, kAllGuidesDone).parent_path() /
                         ("plays_fixtures_artifact_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(playFixtures(30, kAllGuidesDone), dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    doc["info"]["gold"] = 500000;
    auto sword = [](int id, int propId, int extras) {
      nlohmann::json extra = nlohmann::json::object();
      static const char* keys[] = {"str", "int", "agi", "sta"};
      for (int i = 0; i < extras; ++i) extra[keys[i]] = 3;
      return nlohmann::json{{"id", id},      {"prop_id", propId}, {"obj", 0},         {"attr", {{"damage", 17}}},
                            {"extra", extra}, {"strengthen", 0},  {"slots", 0},       {"stone", nullptr},
                            {"locked", 0},   {"master", nullptr}, {"glyph", nullptr}, {"master_level", 0},
                            {"glyph_level", 0}, {"master_exp", 0}, {"glyph_exp", 0}};
    };
    auto red = [](nlohmann::json e, bool artifact, bool glyph) {
      if (artifact) e.update({{"master", {{"damage", 0.05}, {"crit", 0.02}}}, {"master_level", 1}});
      if (glyph) e.update({{"glyph", {{"hp", 0.03}}}, {"glyph_level", 1}});
      return e;
    };
    // The main item 1 names no glyph field at all; 2 to 7 are the six weakest artifacts, 8 and 9 (grades 3 and 4)
    // the two picked by hand, 10 a glyph item, 11 locked, 12 plain; 13 (grade 5) heads the transfer's list.
    nlohmann::json main = red(sword(1, 200100, 1), true, false);
    main.erase("glyph");
    main.erase("glyph_level");
    main.erase("glyph_exp");
    nlohmann::json bag = nlohmann::json::array({main});
    for (int id = 2; id <= 7; ++id) bag.push_back(red(sword(id, 200100, 0), true, false));
    bag.push_back(red(sword(8, 200100, 2), true, false));
    bag.push_back(red(sword(9, 200100, 3), true, true));
    bag.push_back(red(sword(10, 200100, 0), false, true));
    nlohmann::json locked = red(sword(11, 200100, 0), true, false);
    locked["locked"] = 1;
    bag.push_back(locked);
    bag.push_back(sword(12, 200100, 0));
    bag.push_back(sword(13, 200102, 4));
    doc["bag_equip"] = bag;
    std::ofstream(player) << doc.dump(1);
    o.fixturesDir = dir.string();
    return o;
  }
};

TEST_F(ArtifactPlays, TheArtifactPlayFeedsTwiceMovesTheBonusAndLeavesTheClientsDocumentAsTheServersIs) {
  ClientRun run = play((testing_support::sourceDir() / "scripts" / "plays" / kArtifactPlay).string());
  keepShots();
  std::map<std::string, std::vector<int>> answered;
  for (const auto& r : servers.servers().requestLog()) answered[r.interfaceName].push_back(r.ret);
  ASSERT_EQ(run.status, 0) << run.text();
  ASSERT_TRUE(run.has("play: done")) << run.text();
  for (const auto& line : run.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << line;
  EXPECT_EQ(answered["equip/swallow"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/inherit"], std::vector<int>{0});

  std::string printed;
  for (const auto& line : run.lines)
    if (line.rfind("player: ", 0) == 0) printed = line.substr(8);
  ASSERT_FALSE(printed.empty()) << run.text();
  nlohmann::json document;
  const nlohmann::json theirs = servers.servers().state().with([&document](devserver::DevState& st) {
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info")) document = account.document;
    return playerSummary(document);
  });
  EXPECT_EQ(nlohmann::json::parse(printed), theirs);
  std::map<int, nlohmann::json> bag;
  for (const auto& e : document["bag_equip"]) bag[e["id"].get<int>()] = e;
  // The auto-select fed 2 to 7 (6 to rise 1 -> 3 with 2 over), the hand 8 and 9 (2 more, 4 of the 5 to level 4);
  // then the artifact moved from 1 to the level-20 sword 13.
  for (int fed = 2; fed <= 9; ++fed) EXPECT_TRUE(bag[fed]["master"].is_null()) << fed;
  EXPECT_FALSE(bag[9]["glyph"].is_null()) << "the main item has no glyph to take in";
  EXPECT_FALSE(bag[10]["glyph"].is_null());
  EXPECT_FALSE(bag[11]["master"].is_null()) << "never the locked one";
  EXPECT_TRUE(bag[1]["master"].is_null());
  EXPECT_EQ(bag[13]["master_level"], 3);
  EXPECT_EQ(bag[13]["master_exp"], 4);
}

// The workshop's servers with melt points and prestige for the forges, and diamonds for a paid refresh.
class SmeltPlays : public AccountPlays {
 protected:
  SmeltPlays() : AccountPlays(optionsWith("smelt", {{"fusion", 10000}, {"prestige", 1500}, {"cash", 500}})) {}
};

TEST_F(SmeltPlays, TheSmithsPlayLeavesTheClientsDocumentAsTheServersIs) {
  playAgainstTheAccount(kSmeltPlay);
  if (HasFatalFailure()) return;
  // The automatic six, the two picked by hand, the batch of white items left.
  EXPECT_EQ(answered["equip/fusion"], (std::vector<int>{0, 0, 0})) << log;
  EXPECT_EQ(answered["shop/info"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/buy"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/refresh"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/makeinfo"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/make"], std::vector<int>{0});
  // No white item of the starter bag is left (the forge's purchase and the special item are the two newest
  // records); a red glyph item from the special forge is in the bag; the prestige paid for it.
  std::vector<double> ids;
  for (const auto& e : document["bag_equip"]) ids.push_back(e["id"].get<double>());
  std::sort(ids.begin(), ids.end());
  ASSERT_GE(ids.size(), 2u);
  const double newest = ids[ids.size() - 2];
  int whites = 0, glyphItems = 0;
  for (const auto& e : document["bag_equip"]) {
    if (e["id"].get<double>() >= newest) {
      if (e.contains("glyph") && e["glyph"].is_object()) ++glyphItems;
      continue;
    }
    const bool plain = !e.contains("extra") || e["extra"].is_null() || e["extra"].empty();
    const bool red = (e.contains("glyph") && !e["glyph"].is_null()) || (e.contains("master") && !e["master"].is_null());
    if (plain && !red && (e["stone"].is_null() || e["stone"].empty()) && e.value("locked", 0) == 0) ++whites;
  }
  EXPECT_EQ(whites, 0) << document["bag_equip"].dump();
  EXPECT_EQ(glyphItems, 1) << "the special forge's item";
  EXPECT_EQ(document["info"]["prestige"], 500);
}

// Servers whose new player is the smith's, with the forge guide still due.
class SmeltGuidePlays : public AccountPlays {
 protected:
  SmeltGuidePlays() : AccountPlays(optionsWith("smelt_guide", {{"guide", kAllGuidesDone - 4}})) {}
};

TEST_F(SmeltGuidePlays, TheForgeGuideIsReportedOnceAndItsHandLeadsToTheMelt) {
  playAgainstTheAccount(kSmeltGuidePlay);
  if (HasFatalFailure()) return;
  EXPECT_EQ(answered["user/guide"], std::vector<int>{0}) << log;
  EXPECT_EQ(document["info"]["guide"], kAllGuidesDone) << "the server keeps the forge guide's bit";
  EXPECT_EQ(answered["equip/fusion"], std::vector<int>{0}) << "the melt button's press under the hand";
}
