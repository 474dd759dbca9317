#pragma once
// A play: a plain-text list of steps that the frame loop carries out through the same touch and key dispatch a
// mouse and keyboard use, so a run without a person walks the client as a player would.
//
// One step a line; `#` starts a comment (outside quotes); blank lines are skipped. Words are separated by blanks;
// a word that holds blanks is written in double quotes ("tab home"), where \" and \\ stand for " and \.
//
//   wait screen NAME [SECONDS]   until a `screen: NAME` line comes (default 30 s)
//   wait popup NAME [SECONDS]    until a `popup: NAME` line comes (default 30 s)
//   wait node NAME [SECONDS]     until a visible node of that layout name that a touch reaches exists
//   tap NAME                     press and release at the centre of that node (the topmost when several), once a
//                                touch there reaches it
//   tap X Y                      press and release at canvas point (X, Y): 640x960, origin bottom left, once the
//                                program holds no touch back
//   drag X1 Y1 X2 Y2             press at (X1, Y1), move in steps to (X2, Y2), rest and release there (a scroll
//                                that stops where it is let go), once a touch at (X1, Y1) moves a list
//   scroll to NAME [SECONDS]     the list that holds the node NAME dragged (as a finger would, in drags of at most
//                                most of its view) until the node's middle is in view; nothing when it is already
//                                (default 30 s): how far down a list its row lies may hang on the game's progress
//   type TEXT                    the text into the focused edit box
//   key back [now]               the back key, once the program holds no touch back (a request's blocker takes
//                                the key and closes nothing); with `now` at once, to press it while a request is out
//   sleep SECONDS                let that many game seconds pass
//   shot FILE                    a PNG of the current frame
//   memory LABEL                 prints `memory: LABEL KB`, the process's resident size
//   expect screen NAME           the last screen that came up is NAME
//   expect node NAME text TEXT [SECONDS]
//                                until the topmost visible node NAME shows TEXT (a label's text, a button's title,
//                                an edit box's text; default 30 s): what a change made shows on screen
//   expect document [SECONDS]    the program's player document is the server's, on the fields both hold (the
//                                program's own check, PlayRunner::setDocumentCheck; default 30 s for its answer)
//
// A wait's seconds are real seconds: what a play waits for is mostly a server, whose replies keep real time
// however fast the game clock runs. A press waits up to kPressWaitSeconds for what it needs.
//
// Lines that begin with `#:` are comments to the client too: they say what a play needs of whoever runs it (the
// starting account, the servers' settings, the plays that run before it), read by the stand-in servers' tools
// (devserver/play_header.h).
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/types.h"

namespace engine::play {

enum class StepKind {
  WaitScreen,
  WaitPopup,
  WaitNode,
  TapNode,
  TapPoint,
  Drag,
  ScrollTo,
  Type,
  KeyBack,
  Sleep,
  Shot,
  Memory,
  ExpectScreen,
  ExpectNodeText,
  ExpectDocument
};

struct Step {
  StepKind kind = StepKind::Sleep;
  int line = 0;      // 1-based line in the play file
  std::string text;  // the name, text or file of the step
  std::string shows;  // the text an `expect node` step waits for
  double seconds = 0;
  Vec2 point;
  Vec2 to;  // where a drag ends
};

inline constexpr double kDefaultWaitSeconds = 30;
// How long a tap or a drag waits for its node, its list or the program's touches (a request's reply, mostly).
inline constexpr double kPressWaitSeconds = 10;

struct Play {
  std::string file;  // as named on the command line; every message names it
  std::vector<Step> steps;
};

// "FILE:LINE: why", the form of every message about a play.
std::string playMessage(const std::string& file, int line, const std::string& why);

// Reads the text of a play; nullopt and one message (with the line number) at the first malformed line.
std::optional<Play> parsePlay(const std::string& file, const std::string& text, std::string* error);
// Reads a play file; a file that cannot be read is an error too.
std::optional<Play> loadPlay(const std::string& file, std::string* error);

}  // namespace engine::play
