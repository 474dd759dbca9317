// What a play names of whoever runs it (`#:` lines), the runs a play stands for, and the stand-in's command line
// that both the program and a play's `server` line go through.
#include "devserver/play_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devserver/server_options.h"
#include "support/temp_dir.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;

// Writes plays and player documents into a directory of the test's own, as the reader works on
// real files and looks up the files a play names.
class PlayHeaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir.path() / name;
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the path is returned. An existing file is overwritten, which the malformed cases rely
    // on.
    std::ofstream(p) << text;
    return p.string();
  }
  testing_support::TempDir dir;
};

TEST_F(PlayHeaderTest, TheSettingsOfAPlayAndItsRunsFirstToLast) {
  // The file has to exist, or the play that names it is refused.
  write("players.json", "{}");
  write("found.play", "# the first account\n#: player players.json\n#: device founder\nwait screen login\n");
  // It also runs after found.play but war.play does not name it, so it must not turn up among the
  // runs.
  write("join.play", "#: after found.play\n#: device joiner\nwait screen login\n");
  // The chain under test: war.play gives a time scale and two server lines of its own, and leaves
  // device and player to the play before it. Lines with a plain # are no settings.
  const std::string war = write("war.play",
                                "# after a while\n#: after found.play\n#: time-scale 100\n"
                                "#: server --clock-offset 120\n#: server --no-pacing\nwait screen login\n"
                                "# a comment with a colon: not a setting\n");
  auto header = readPlayHeader(war, nullptr);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->timeScale, 100);
  // Server lines add up in file order and are split into words, while the time scale may be named
  // once.
  EXPECT_EQ(header->serverArgs, (std::vector<std::string>{"--clock-offset", "120", "--no-pacing"}));
  // The name is taken relative to the directory of the play, not to the working directory.
  EXPECT_EQ(fs::path(header->after), dir.path() / "found.play");
  // The header holds what the play itself says. The device is inherited later, in playRuns.
  EXPECT_TRUE(header->device.empty());

  std::string error;
  auto runs = playRuns(war, &error);
  ASSERT_TRUE(runs) << error;
  ASSERT_EQ(runs->size(), 2u);
  const std::string player = (dir.path() / "players.json").string();
  EXPECT_EQ(fs::path((*runs)[0].play), dir.path() / "found.play");
  EXPECT_EQ((*runs)[0].device, "founder");
  EXPECT_FALSE((*runs)[0].timeScale);
  // The player setting of a play turns into a --player argument of its run, ahead of its server
  // lines.
  EXPECT_EQ((*runs)[0].serverArgs, (std::vector<std::string>{"--player", player}));
  EXPECT_EQ((*runs)[1].play, war);
  EXPECT_EQ((*runs)[1].device, "founder") << "the device of the play it runs after: the same account goes on";
  EXPECT_EQ((*runs)[1].serverArgs,
            (std::vector<std::string>{"--player", player, "--clock-offset", "120", "--no-pacing"}))
      << "the player document of the nearest play that names one";
  // One line per run with tabs between the fields: play, device, time scale or - for none, then
  // the server arguments. The dash keeps the arguments in the same column.
  EXPECT_EQ(playRunsText(*runs), (*runs)[0].play + "\tfounder\t-\t--player\t" + player + "\n" + war +
                                     "\tfounder\t100\t--player\t" + player + "\t--clock-offset\t120\t--no-pacing\n");

  runs = playRuns(write("alone.play", "wait screen login\n"), &error);
  ASSERT_TRUE(runs) << error;
  ASSERT_EQ(runs->size(), 1u);
  // The name used when no play in the chain gives a device.
  EXPECT_EQ((*runs)[0].device, "first");
  EXPECT_TRUE((*runs)[0].serverArgs.empty());
}

TEST_F(PlayHeaderTest, AMalformedSettingNamesItsLine) {
  struct Case {
    const char* text;
    const char* why;  // after "FILE:"
  };
  // Lines count from 1 and include those that are no settings. The first case has its setting
  // below a command and is still read, so settings are not confined to the top. For a setting
  // named twice, the second place is reported.
  const Case cases[] = {
      {"wait screen login\n#: speed 3\n", "2: unknown setting 'speed'"},
      {"#: player missing.json\n", "1: no player document"},
      {"#: time-scale 500\n", "1: the time scale is 1 to 100, not 500"},
      {"#: time-scale 2\n#: time-scale 3\n", "2: 'time-scale' is named twice"},
      {"#: server --login-port 9\n", "1: --login-port is for whoever starts the servers, not for a play"},
      {"#: server --clock-offset soon\n", "1: bad value for --clock-offset: soon"},
      {"#: server --fly\n", "1: unknown option --fly"},
      {"#: device two words\n", "1: expected '#: device NAME'"},
      {"#: device a/b\n", "1: a device name is letters, digits, '-' and '_', not a/b"},
      {"#: after nowhere.play\n", "1: no play"},
      {"#:\n", "1: an empty setting"},
  };
  for (const Case& c : cases) {
    const std::string file = write("bad.play", c.text);
    std::string error;
    EXPECT_FALSE(readPlayHeader(file, &error)) << c.text;
    // rfind with position 0 matches at the start alone, so a message may go on after the expected
    // words, for example with a path.
    EXPECT_EQ(error.rfind(file + ":" + c.why, 0), 0u) << c.text << " gave: " << error;
  }
  // Two plays that run after each other have no first one. The search must notice the return and
  // fail instead of going round.
  const std::string a = write("a.play", "#: after b.play\n");
  write("b.play", "#: after a.play\n");
  std::string error;
  EXPECT_FALSE(playRuns(a, &error));
  EXPECT_NE(error.find("come back"), std::string::npos) << error;
  EXPECT_FALSE(playRuns((dir.path() / "none.play").string(), &error));
}

TEST(ServerOptions, TheProgramsOptionsAndThoseAPlayMayName) {
  DevServerOptions options;
  std::string error;
  ASSERT_TRUE(
      parseServerOptions({"--login-port", "0", "--time-scale", "20", "--clock-offset", "7200", "--player", "p.json",
                          "--fault", "activityrefuse", "--no-pacing", "--no-idle-boxes", "--state", "s.json"},
                         options, &error))
      << error;
  // Port 0 is accepted here, unlike the 70000 below, which is past the highest port 65535.
  EXPECT_EQ(options.loginPort, 0);
  EXPECT_EQ(options.timeScale, 20);
  EXPECT_EQ(options.clockOffset, 7200);
  EXPECT_EQ(options.newPlayerFile, "p.json");
  EXPECT_EQ(options.fault.mode, FaultMode::ActivityRefuse);
  EXPECT_FALSE(options.fightPacing);
  EXPECT_FALSE(options.idleBoxes);
  EXPECT_EQ(options.stateFile, "s.json");
  // Each list has one fault: a port or scale out of range, an unknown fault mode, a negative
  // offset, an option without its value, an unknown option.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--login-port", "70000"},
                                                                                   {"--time-scale", "0"},
                                                                                   {"--fault", "loud"},
                                                                                   {"--clock-offset", "-5"},
                                                                                   {"--state"},
                                                                                   {"--colour", "red"}}) {
    // Fresh options for each list, so nothing set by an earlier one carries over.
    DevServerOptions o;
    EXPECT_FALSE(parseServerOptions(bad, o, &error)) << bad[0];
  }
  for (const char* flag :
       {"--clock-offset", "--fault", "--no-pacing", "--no-idle-boxes", "--system-lines", "--broadcasts"})
    EXPECT_TRUE(isPlayServerOption(flag)) << flag;
  // The time scale and the player have settings of their own in a play, so a server line may not
  // give them a second time.
  for (const char* flag : {"--login-port", "--bind", "--state", "--fixtures", "--sign-key", "--time-scale", "--player"})
    EXPECT_FALSE(isPlayServerOption(flag)) << flag;
}

}  // namespace
}  // namespace devserver
