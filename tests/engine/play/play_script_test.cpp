/*
 * Checks how the text of a play is turned into steps. parsePlay gets a file name and the text and
 * returns either the play or nothing, with a message that starts with the file and line at fault.
 * Two tables of short scripts pin the accepted spellings and the refused ones, while the other
 * tests look at line numbers, comments and steps with extra fields. The last test goes through
 * loadPlay, which takes the text from disk. No step is carried out, so the tests need no engine
 * fixture.
 */
#include "engine/play/play_script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine::play {
namespace {

// One accepted line and what its step must hold: value is compared with the step's text, and point
// stays default-built for steps that name no place. Steps without a time expect 0 seconds.
struct GoodLine {
  const char* text;
  StepKind kind;
  std::string value;
  double seconds;
  Vec2 point;
};

// Each row is parsed as a whole play of one step. The rows also fix the edges: a wait without a
// number gets kDefaultWaitSeconds, sleep accepts 0, typed text may be empty, and 0 960 still lies
// on the canvas. Inside quotes a backslash escapes a quote or another backslash, and a # is plain
// text, while outside them it starts a comment.
TEST(PlayScript, ReadsEveryStep) {
  const GoodLine cases[] = {
      {"wait screen login", StepKind::WaitScreen, "login", kDefaultWaitSeconds, {}},
      {"wait screen \"tab home\" 60", StepKind::WaitScreen, "tab home", 60, {}},
      {"wait popup news 2.5", StepKind::WaitPopup, "news", 2.5, {}},
      {"wait node bt_GuestLogin", StepKind::WaitNode, "bt_GuestLogin", kDefaultWaitSeconds, {}},
      {"tap mLoginEnterGameBtn", StepKind::TapNode, "mLoginEnterGameBtn", 0, {}},
      {"tap 516 150", StepKind::TapPoint, "", 0, {516, 150}},
      {"tap 0 960", StepKind::TapPoint, "", 0, {0, 960}},
      {"type \"Road Runner\"", StepKind::Type, "Road Runner", 0, {}},
      {"type \"say \\\"hi\\\" \\\\o/\"", StepKind::Type, "say \"hi\" \\o/", 0, {}},
      {"type \"\"", StepKind::Type, "", 0, {}},
      {"key back", StepKind::KeyBack, "", 0, {}},
      {"key back now", StepKind::KeyBack, "now", 0, {}},
      {"sleep 0", StepKind::Sleep, "", 0, {}},
      {"sleep 1.5", StepKind::Sleep, "", 1.5, {}},
      {"shot out/home.png", StepKind::Shot, "out/home.png", 0, {}},
      {"memory minute10", StepKind::Memory, "minute10", 0, {}},
      {"expect screen frame", StepKind::ExpectScreen, "frame", 0, {}},
      {"\t tap  ok   # a comment after the step", StepKind::TapNode, "ok", 0, {}},
      {"type \"# not a comment\"", StepKind::Type, "# not a comment", 0, {}},
  };
  for (const GoodLine& c : cases) {
    // Fresh for each row, so a failure prints the message of its own line.
    std::string error;
    auto play = parsePlay("p.play", c.text, &error);
    // ASSERT and not EXPECT, because the lines below dereference the play and take its first step.
    ASSERT_TRUE(play.has_value()) << c.text << ": " << error;
    ASSERT_EQ(play->steps.size(), 1u) << c.text;
    const Step& s = play->steps[0];
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.text, c.value) << c.text;
    EXPECT_DOUBLE_EQ(s.seconds, c.seconds) << c.text;
    EXPECT_EQ(s.point.x, c.point.x) << c.text;
    EXPECT_EQ(s.point.y, c.point.y) << c.text;
    EXPECT_EQ(s.line, 1) << c.text;
  }
}

// The checks of what a play made: a node's text within a wait, and the document against the server's; the lines
// that say what a play needs of whoever runs it (`#:`) are comments here.
TEST(PlayScript, ReadsTheChecksAndPassesOverTheSettingLines) {
  std::string error;
  auto play = parsePlay("p.play",
                        "#: player players/level_5.json\n#: time-scale 100\nexpect node lbGold text \"1,200 silver\"\n"
                        "expect node lbGold text 0 5\nexpect document\nexpect document 12\n",
                        &error);
  ASSERT_TRUE(play.has_value()) << error;
  ASSERT_EQ(play->steps.size(), 4u);
  EXPECT_EQ(play->steps[0].kind, StepKind::ExpectNodeText);
  EXPECT_EQ(play->steps[0].text, "lbGold");
  EXPECT_EQ(play->steps[0].shows, "1,200 silver");
  EXPECT_EQ(play->steps[0].seconds, kDefaultWaitSeconds);
  EXPECT_EQ(play->steps[0].line, 3);
  // In "text 0 5" the position decides: 0 is the text to show, kept as a string, and 5 is the wait
  // in seconds.
  EXPECT_EQ(play->steps[1].shows, "0");
  EXPECT_EQ(play->steps[1].seconds, 5);
  EXPECT_EQ(play->steps[2].kind, StepKind::ExpectDocument);
  EXPECT_EQ(play->steps[2].seconds, kDefaultWaitSeconds);
  EXPECT_EQ(play->steps[3].seconds, 12);
}

// A drag keeps its start in point and its end in to. Scrolling names a node and takes an optional
// wait, like the wait steps.
TEST(PlayScript, ReadsADragFromItsStartToItsEnd) {
  std::string error;
  auto play = parsePlay("p.play", "drag 320 300 320 650", &error);
  ASSERT_TRUE(play.has_value()) << error;
  ASSERT_EQ(play->steps.size(), 1u);
  EXPECT_EQ(play->steps[0].kind, StepKind::Drag);
  EXPECT_EQ(play->steps[0].point, Vec2(320, 300));
  EXPECT_EQ(play->steps[0].to, Vec2(320, 650));
  // The word after the name is the wait, so "row 4" means the node row within 4 seconds, not a
  // node called "row 4". The first line has no number and gets the default.
  auto scroll = parsePlay("p.play", "scroll to bt_saodan_1001\nscroll to row 4", &error);
  ASSERT_TRUE(scroll.has_value()) << error;
  ASSERT_EQ(scroll->steps.size(), 2u);
  EXPECT_EQ(scroll->steps[0].kind, StepKind::ScrollTo);
  EXPECT_EQ(scroll->steps[0].text, "bt_saodan_1001");
  EXPECT_EQ(scroll->steps[0].seconds, kDefaultWaitSeconds);
  EXPECT_EQ(scroll->steps[1].seconds, 4);
}

TEST(PlayScript, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
  std::string error;
  auto play = parsePlay("p.play", "# a play\n\nwait screen login\r\n   \n  # indented comment\ntap ok\n", &error);
  ASSERT_TRUE(play.has_value()) << error;
  ASSERT_EQ(play->steps.size(), 2u);
  EXPECT_EQ(play->steps[0].line, 3);
  EXPECT_EQ(play->steps[0].text, "login");
  EXPECT_EQ(play->steps[1].line, 6);
  EXPECT_EQ(play->file, "p.play");
  // An empty text is a valid play with no steps, not an error.
  auto empty = parsePlay("p.play", "", &error);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->steps.empty());
}

TEST(PlayScript, NamesTheFileAndLineOfTheFirstMalformedStep) {
  struct Bad {
    const char* text;
    const char* message;
  };
  // Some rows mark limits that the accepted table shows from the other side. A wait of 0 is
  // refused though sleep 0 is allowed, and x 641 or y 961 is one past the canvas. A number must
  // use up its whole word, so 1s fails, and nan is refused too. Two words after tap are read as a
  // point, so "tap x 10" complains about a number and not about a name.
  const Bad cases[] = {
      {"jump high", "p.play:1: unknown step 'jump'"},
      {"wait screen login\nwiat screen frame", "p.play:2: unknown step 'wiat'"},
      {"wait", "p.play:1: expected 'wait screen|popup|node NAME [SECONDS]'"},
      {"wait door login", "p.play:1: cannot wait for 'door' (screen, popup or node)"},
      {"wait screen", "p.play:1: expected 'wait screen|popup|node NAME [SECONDS]'"},
      {"wait screen login soon", "p.play:1: 'soon' is not a number of seconds"},
      {"wait screen login 0", "p.play:1: '0' is not a number of seconds"},
      {"wait node ok -1", "p.play:1: '-1' is not a number of seconds"},
      {"wait screen login 5 6", "p.play:1: expected 'wait screen|popup|node NAME [SECONDS]'"},
      {"wait screen \"\"", "p.play:1: the name is empty"},
      {"# start\n\nsleep 1s", "p.play:3: '1s' is not a number of seconds"},
      {"sleep -2", "p.play:1: '-2' is not a number of seconds"},
      {"sleep nan", "p.play:1: 'nan' is not a number of seconds"},
      {"sleep", "p.play:1: expected 'sleep SECONDS'"},
      {"tap", "p.play:1: expected 'tap NAME' or 'tap X Y'"},
      {"tap 10 y", "p.play:1: 'y' is not a number"},
      {"tap x 10", "p.play:1: 'x' is not a number"},
      {"tap 10 20 30", "p.play:1: expected 'tap NAME' or 'tap X Y'"},
      {"tap 641 10", "p.play:1: the point lies outside the 640x960 canvas"},
      {"tap 10 -1", "p.play:1: the point lies outside the 640x960 canvas"},
      {"drag 10 20 30", "p.play:1: expected 'drag X1 Y1 X2 Y2'"},
      {"scroll row_3", "p.play:1: expected 'scroll to NAME [SECONDS]'"},
      {"scroll into row_3", "p.play:1: expected 'scroll to NAME [SECONDS]'"},
      {"drag 10 20 30 up", "p.play:1: 'up' is not a number"},
      {"drag 10 20 30 961", "p.play:1: the point lies outside the 640x960 canvas"},
      {"type", "p.play:1: expected 'type TEXT'"},
      {"type Road Runner", "p.play:1: expected 'type TEXT'"},
      {"type \"Road Runner", "p.play:1: a quote is not closed"},
      {"type \"Road\"Runner", "p.play:1: a closing quote must end its word"},
      {"type Road\"Runner\"", "p.play:1: a quote may only open a word"},
      {"key menu", "p.play:1: unknown key 'menu' (back)"},
      {"key", "p.play:1: expected 'key back [now]'"},
      {"key back soon", "p.play:1: unknown word 'soon' after key back (now)"},
      {"key back now again", "p.play:1: expected 'key back [now]'"},
      {"shot", "p.play:1: expected 'shot FILE'"},
      {"memory", "p.play:1: expected 'memory LABEL'"},
      {"expect popup news",
       "p.play:1: expected 'expect screen NAME', 'expect node NAME text TEXT [SECONDS]' or 'expect document "
       "[SECONDS]'"},
      {"expect screen", "p.play:1: expected 'expect screen NAME'"},
      {"expect node lbGold text", "p.play:1: expected 'expect node NAME text TEXT [SECONDS]'"},
      {"expect node lbGold shows 5", "p.play:1: expected 'expect node NAME text TEXT [SECONDS]'"},
      {"expect node lbGold text 5 soon", "p.play:1: 'soon' is not a number of seconds"},
      {"expect document now", "p.play:1: 'now' is not a number of seconds"},
      {"expect document 5 6", "p.play:1: expected 'expect document [SECONDS]'"},
  };
  for (const Bad& c : cases) {
    // Starts empty for each row, so a message left by the row before cannot satisfy the
    // comparison.
    std::string error;
    EXPECT_FALSE(parsePlay("p.play", c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(PlayScript, LoadsAFileAndRefusesOneThatCannotBeRead) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  auto dir = std::filesystem::temp_directory_path() / ("play_script_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "road.play").string();
  // The temporary stream closes at the end of this statement, so both lines are on disk before
  // loadPlay opens the file.
  std::ofstream(file) << "wait screen login\nkey back\n";
  std::string error;
  auto play = loadPlay(file, &error);
  ASSERT_TRUE(play.has_value()) << error;
  // The play carries the path exactly as it was passed in, directory included.
  EXPECT_EQ(play->file, file);
  EXPECT_EQ(play->steps.size(), 2u);
  EXPECT_FALSE(loadPlay((dir / "absent.play").string(), &error).has_value());
  // The message has the path but no line number, since there was no text to count lines in.
  EXPECT_EQ(error, (dir / "absent.play").string() + ": cannot read the play");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::play
