// Plays run by the client program itself, headless, against the stand-in servers on free loopback ports: what a
// run without a display prints, in order, and the exit status a failed play gives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

  static devserver::DevServerOptions options() {
    auto o = testsupport::DevServerLauncher::testOptions();
    o.signKey = kSignKey;
    o.fixturesDir = playFixtures().string();
    return o;
  }

  // The stand-in servers' fixtures with one change: a new player starts at the level where chat opens (5), so
  // the chat play can speak without a long idle run first.
  static fs::path playFixtures() {
    const fs::path dir = fs::temp_directory_path() / ("plays_fixtures_" + std::to_string(::getpid()));
    if (fs::exists(dir / "player" / "new_player.json")) return dir;
    fs::remove_all(dir);
    fs::copy(testing_support::sourceDir() / "devserver" / "fixtures", dir, fs::copy_options::recursive);
    const fs::path player = dir / "player" / "new_player.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(player));
    doc["info"]["level"] = 5;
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
    // Run in the device folder, so the pictures of a play's `shot` steps land there and not in the tree.
    std::string cmd = "cd " + shellQuoted(device.string()) + " && CLIENT_SIGN_KEY=" + shellQuoted(kSignKey) + " CLIENT_DATA_DIR=" + shellQuoted(device.string()) +
                      " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                      shellQuoted((testing_support::binaryDir() / "app" / "client").string()) +
                      " --headless --seconds 3000 --resources " + shellQuoted(resources.string()) + " --play " +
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
    // A play for an account that has logged in before follows the one before it on the same device; every
    // other play is a new player's.
    if (p.filename().string().find("returning") == std::string::npos) newDevice();
    ClientRun run = play(p.string());
    EXPECT_EQ(run.status, 0) << p << "\n" << run.text();
    EXPECT_TRUE(run.has("play: done")) << p << "\n" << run.text();
  }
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
