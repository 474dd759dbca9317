/*
 * Turns the text of a play into a list of steps, or into one message about the first line that is
 * wrong. loadPlay reads the whole file and hands it to parsePlay, which goes line by line:
 * splitWords cuts a line into words, and stepOf checks them and fills one Step. The helpers report
 * trouble by throwing LineError, which holds only the reason; parsePlay catches it and adds the
 * file and line. A mistake in the last line therefore yields no steps at all.
 */
#include "engine/play/play_script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine::play {

namespace {

struct LineError {
  std::string why;
};

// The words of one line, quotes and comments resolved.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # counts only where a word would begin: `tap a#b` keeps the word a#b, while `tap a #b`
    // ends after a.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // A backslash before any other character is kept as it stands, so \n inside quotes stays
        // two characters.
        if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) q = line[i++];
        word += q;
      }
      if (!closed) throw LineError{"a quote is not closed"};
      // Without this check "a"b would pass as two words with no blank between them.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        throw LineError{"a closing quote must end its word"};
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') throw LineError{"a quote may only open a word"};
        word += line[i++];
      }
    }
    // An empty quoted word is pushed too, so `type ""` has its two words, and wantName can tell an
    // empty name from a missing one.
    words.push_back(std::move(word));
  }
  return words;
}

// The whole word must be a finite number: strtod stops at the first character it cannot use, so
// 12px leaves end short of the word's end and is refused, as are inf and nan.
std::optional<double> numberOf(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Only sleep allows zero; a time limit of zero is refused.
double secondsOf(const std::string& word, bool zeroAllowed) {
  auto v = numberOf(word);
  if (!v || *v < 0 || (!zeroAllowed && *v == 0)) throw LineError{"'" + word + "' is not a number of seconds"};
  return *v;
}

// The message puts the outer quotes round shape, so a shape with two forms carries just the inner
// ones: tap NAME' or 'tap X Y.
void wantCount(const std::vector<std::string>& w, size_t least, size_t most, const char* shape) {
  if (w.size() < least || w.size() > most) throw LineError{std::string("expected '") + shape + "'"};
}

void wantName(const std::string& word, const char* what) {
  if (word.empty()) throw LineError{std::string("the ") + what + " is empty"};
}

// Needs at least one word. Each branch makes sure a word exists before reading it by index, then
// sets the kind and the fields that kind uses; the rest keep their defaults. The caller fills in
// the line.
Step stepOf(const std::vector<std::string>& w) {
  Step s;
  const std::string& verb = w[0];
  if (verb == "wait") {
    // Guards w[1] only. The full count comes after the kind is known, so `wait door` is told that
    // it cannot wait for door, not that a name is missing.
    if (w.size() < 2) throw LineError{"expected 'wait screen|popup|node NAME [SECONDS]'"};
    if (w[1] == "screen") {
      s.kind = StepKind::WaitScreen;
    } else if (w[1] == "popup") {
      s.kind = StepKind::WaitPopup;
    } else if (w[1] == "node") {
      s.kind = StepKind::WaitNode;
    } else {
      throw LineError{"cannot wait for '" + w[1] + "' (screen, popup or node)"};
    }
    wantCount(w, 3, 4, "wait screen|popup|node NAME [SECONDS]");
    wantName(w[2], "name");
    s.text = w[2];
    s.seconds = w.size() == 4 ? secondsOf(w[3], false) : kDefaultWaitSeconds;
  } else if (verb == "tap") {
    wantCount(w, 2, 3, "tap NAME' or 'tap X Y");
    if (w.size() == 2) {
      wantName(w[1], "name");
      s.kind = StepKind::TapNode;
      s.text = w[1];
    } else {
      auto x = numberOf(w[1]), y = numberOf(w[2]);
      if (!x) throw LineError{"'" + w[1] + "' is not a number"};
      if (!y) throw LineError{"'" + w[2] + "' is not a number"};
      // The edges belong to the canvas: 640 960 passes, 640.5 0 does not.
      if (*x < 0 || *x > 640 || *y < 0 || *y > 960) throw LineError{"the point lies outside the 640x960 canvas"};
      s.kind = StepKind::TapPoint;
      s.point = {static_cast<float>(*x), static_cast<float>(*y)};
    }
  } else if (verb == "drag") {
    wantCount(w, 5, 5, "drag X1 Y1 X2 Y2");
    Vec2 points[2];
    // Point i is read from words 1 + 2i and 2 + 2i: in `drag 10 20 30 40`, i = 0 takes 10 20 and i
    // = 1 takes 30 40.
    for (int i = 0; i < 2; ++i) {
      auto x = numberOf(w[1 + 2 * i]), y = numberOf(w[2 + 2 * i]);
      if (!x) throw LineError{"'" + w[1 + 2 * i] + "' is not a number"};
      if (!y) throw LineError{"'" + w[2 + 2 * i] + "' is not a number"};
      if (*x < 0 || *x > 640 || *y < 0 || *y > 960) throw LineError{"the point lies outside the 640x960 canvas"};
      points[i] = {static_cast<float>(*x), static_cast<float>(*y)};
    }
    s.kind = StepKind::Drag;
    s.point = points[0];
    s.to = points[1];
  } else if (verb == "scroll") {
    wantCount(w, 3, 4, "scroll to NAME [SECONDS]");
    if (w[1] != "to") throw LineError{"expected 'scroll to NAME [SECONDS]'"};
    wantName(w[2], "name");
    s.kind = StepKind::ScrollTo;
    s.text = w[2];
    s.seconds = w.size() == 4 ? secondsOf(w[3], false) : kDefaultWaitSeconds;
  } else if (verb == "type") {
    wantCount(w, 2, 2, "type TEXT");
    s.kind = StepKind::Type;
    s.text = w[1];
  } else if (verb == "key") {
    wantCount(w, 2, 3, "key back [now]");
    if (w[1] != "back") throw LineError{"unknown key '" + w[1] + "' (back)"};
    if (w.size() == 3 && w[2] != "now") throw LineError{"unknown word '" + w[2] + "' after key back (now)"};
    s.kind = StepKind::KeyBack;
    // A plain `key back` leaves text empty; that is how the two forms are told apart.
    if (w.size() == 3) s.text = "now";
  } else if (verb == "sleep") {
    wantCount(w, 2, 2, "sleep SECONDS");
    s.kind = StepKind::Sleep;
    s.seconds = secondsOf(w[1], true);
  } else if (verb == "shot") {
    wantCount(w, 2, 2, "shot FILE");
    wantName(w[1], "file name");
    s.kind = StepKind::Shot;
    s.text = w[1];
  } else if (verb == "memory") {
    wantCount(w, 2, 2, "memory LABEL");
    wantName(w[1], "label");
    s.kind = StepKind::Memory;
    s.text = w[1];
  } else if (verb == "expect") {
    constexpr const char* kShapes =
        "expect screen NAME', 'expect node NAME text TEXT [SECONDS]' or 'expect document [SECONDS]";
    if (w.size() < 2) throw LineError{std::string("expected '") + kShapes + "'"};
    if (w[1] == "screen") {
      wantCount(w, 3, 3, "expect screen NAME");
      wantName(w[2], "name");
      s.kind = StepKind::ExpectScreen;
      s.text = w[2];
    } else if (w[1] == "node") {
      wantCount(w, 5, 6, "expect node NAME text TEXT [SECONDS]");
      if (w[3] != "text") throw LineError{"expected 'expect node NAME text TEXT [SECONDS]'"};
      wantName(w[2], "name");
      s.kind = StepKind::ExpectNodeText;
      s.text = w[2];
      // Unlike the name, the expected text may be empty.
      s.shows = w[4];
      s.seconds = w.size() == 6 ? secondsOf(w[5], false) : kDefaultWaitSeconds;
    } else if (w[1] == "document") {
      wantCount(w, 2, 3, "expect document [SECONDS]");
      s.kind = StepKind::ExpectDocument;
      s.seconds = w.size() == 3 ? secondsOf(w[2], false) : kDefaultWaitSeconds;
    } else {
      throw LineError{std::string("expected '") + kShapes + "'"};
    }
  } else {
    throw LineError{"unknown step '" + verb + "'"};
  }
  return s;
}

}  // namespace

std::string playMessage(const std::string& file, int line, const std::string& why) {
  return file + ":" + std::to_string(line) + ": " + why;
}

std::optional<Play> parsePlay(const std::string& file, const std::string& text, std::string* error) {
  Play play;
  play.file = file;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    try {
      std::vector<std::string> words = splitWords(line);
      if (words.empty()) continue;
      Step s = stepOf(words);
      s.line = number;
      play.steps.push_back(std::move(s));
    } catch (const LineError& e) {
      if (error) *error = playMessage(file, number, e.why);
      return std::nullopt;
    }
  }
  return play;
}

std::optional<Play> loadPlay(const std::string& file, std::string* error) {
  // Binary mode may leave a \r at the end of a line; splitWords takes it for a blank.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // Tests the file's stream, not text: copying an empty file marks only text as failed, so an
  // empty file is a play without steps.
  if (!in) {
    if (error) *error = file + ": cannot read the play";
    return std::nullopt;
  }
  return parsePlay(file, text.str(), error);
}

}  // namespace engine::play
