#pragma once
// The plays of scripts/plays/ run the way scripts/launch runs them (devserver/play_header.h): each of a play's runs
// on stand-in servers started in-process for it, with the program's own defaults, the settings the play names and
// the state the run before left; the client program headless on the run's device, at the play's time scale or the
// command line's of the README (20), with --play-then-quit and the servers' login address. The servers of the last
// run stay up for the test to read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/devserver_launcher.h"
#include "support/temp_dir.h"

namespace plays {

// The time scale of the README's command line, for the plays that name none.
inline constexpr double kCommandLineScale = 20;
// The signature key the client and the servers share in these tests.
inline constexpr const char* kSignKey = "play-test-signing-key";

struct ClientRun {
  std::string play;
  int status = -1;
  std::vector<std::string> lines;  // stdout and stderr, as printed
  bool has(const std::string& line) const;
  // The `screen:` and `popup:` lines, in order.
  std::vector<std::string> shown() const;
  std::string text() const;
};

std::filesystem::path shippedPlay(const std::string& name);
// Every play file of scripts/plays/, sorted.
std::vector<std::filesystem::path> shippedPlays();
std::string shellQuoted(const std::string& s);

class PlayRuns : public ::testing::Test {
 protected:
  // Runs the play and the plays it runs after; one result a run, first to last. A run that fails ends the chain.
  std::vector<ClientRun> runPlay(const std::filesystem::path& file);
  // The last run's result, with the play's own checks: every run finished, and no script error was reported.
  ClientRun runAndFinish(const std::string& name);

  // The servers of the last run, still up.
  testsupport::DevServerLauncher& servers() { return *servers_; }
  // Each interface's result codes in the last run, in order.
  std::map<std::string, std::vector<int>> answered() const;
  // The document of the account made last that holds a player record (the one account of most plays).
  nlohmann::json document() const;
  // The device folder of a run's device by its name, made on first use.
  std::filesystem::path device(const std::string& name) const;
  // The pictures of the plays' `shot` steps, kept under the render folder for a look.
  void keepShots() const;

  // Put before the client program's command, as NAME=VALUE words ending in a blank.
  std::string childEnvironment;
  // Arguments the client gets after the others.
  std::vector<std::string> extraArguments;
  // Options every run's servers get after those the play names (a fault mode for a shipped play, say).
  std::vector<std::string> extraServerArguments;
  // The time of day (seconds after midnight) the servers' clock starts at in the first run; the runs after go on
  // from there. 01:00 keeps a play's game time inside one server day.
  double serverTimeOfDay = 3600;

  testing_support::TempDir dir{"plays"};
  std::unique_ptr<testsupport::DevServerLauncher> servers_;
  std::vector<std::string> devices_;  // the devices the runs used
  std::optional<double> clockShift_;  // how far ahead of the machine's clock the servers' starts, once set
};

}  // namespace plays
