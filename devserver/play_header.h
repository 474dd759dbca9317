#pragma once
// What a play needs of whoever runs it, written in the play file itself: lines that begin with `#:` (comments to
// the client's play reader) before or among its steps, one setting a line, words separated by blanks:
//
//   #: player FILE        the player document the stand-in gives every account made while the play runs (its
//                         fields over the new player fixture's; devserver --player); FILE is relative to the
//                         play's folder. Without it: the one of the play it runs after, if any, else the fixture.
//   #: time-scale N       the client and the servers run at N (1 to 100) whatever the command line says
//   #: server OPTION...   further options of the stand-in servers, as the devserver program takes them
//                         (--clock-offset S, --fault MODE, ...); not those that say where they run
//   #: after PLAY         PLAY (in the same folder) is run first, on the same servers' state, and what PLAY names
//                         after before it
//   #: device NAME        the device the play runs on (a second account is a second device), shared with the
//                         plays before it that name the same one; without it the device of the play it runs
//                         after (the same account goes on), or, for the first play, the device called "first"
//
// A play and the plays it runs after are its runs, first to last, each on servers started for it alone with the
// state the one before left. scripts/launch (through `devserver --play-runs FILE`) and the play tests read them
// here, so both run a play the same way.
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct PlayHeader {
  std::string file;    // the play file as named
  std::string player;  // the player document's path, empty when the play names none
  std::optional<double> timeScale;
  std::vector<std::string> serverArgs;
  std::string after;   // the path of the play it runs after, empty when none
  std::string device;  // empty: a device of its own
};

// The header of one play file; nullopt and "FILE:LINE: why" at the first malformed setting.
std::optional<PlayHeader> readPlayHeader(const std::string& file, std::string* error);

struct PlayRun {
  std::string play;                 // the play file
  std::string device;               // the device's name among the runs
  std::optional<double> timeScale;  // none: the one the whole run is given
  // The servers' options for this run: --player FILE when one applies, then what the play names.
  std::vector<std::string> serverArgs;
};

// The runs that running `file` stands for, first to last; nullopt and a message on a malformed header, a play that
// cannot be read or a circle of `after`s. The player document of every run is the one the last play names, else
// the nearest before it that names one.
std::optional<std::vector<PlayRun>> playRuns(const std::string& file, std::string* error);

// The runs as `devserver --play-runs` prints them: one line a run, its fields separated by tabs: the play, the
// device, the time scale ("-" for none) and the servers' options, one a field.
std::string playRunsText(const std::vector<PlayRun>& runs);

}  // namespace devserver
