/*
 * Reads the settings written in play files and turns a play, with those it runs after, into an
 * ordered list of runs. readPlayHeader splits each setting line into words and has them checked
 * and stored one line at a time; a bad one is thrown as a HeaderError and caught there, where the
 * file and line number are known. playRuns follows the links from the last play back to the first,
 * then walks them in reverse so that devices pass from one run to the next. playRunsText prints
 * the result.
 */
#include "devserver/play_header.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "devserver/server_options.h"

namespace devserver {

namespace fs = std::filesystem;

namespace {

struct HeaderError {
  std::string why;
};

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // The carriage return counts as a blank because the file is read in binary mode, where Windows
    // line ends keep it.
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it must be cleared before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A file named beside the play.
std::string besideThePlay(const std::string& play, const std::string& name, const char* what) {
  // For the play a/b and the name p.json this gives a/p.json, whatever the working directory is.
  const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(play).parent_path() / name;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw HeaderError{"no " + std::string(what) + " " + path.string()};
  return path.string();
}

void one(const std::vector<std::string>& w, const char* shape) {
  // The setting's own name is the first word, so one value makes two. A file name with a blank in
  // it splits into more and is refused.
  if (w.size() != 2) throw HeaderError{std::string("expected '#: ") + shape + "'"};
}

void setting(PlayHeader& h, std::set<std::string>& named, const std::vector<std::string>& w) {
  const std::string& key = w[0];
  // Server lines may repeat because their options add up; a second value for another setting would
  // silently replace the first.
  if (key != "server" && !named.insert(key).second) throw HeaderError{"'" + key + "' is named twice"};
  if (key == "player") {
    one(w, "player FILE");
    h.player = besideThePlay(h.file, w[1], "player document");
  } else if (key == "time-scale") {
    one(w, "time-scale N");
    char* end = nullptr;
    const double scale = std::strtod(w[1].c_str(), &end);
    // The range is tested in the positive and negated so that NaN, which fails every comparison,
    // is refused too.
    if (*end != '\0' || !(scale >= 1 && scale <= 100)) throw HeaderError{"the time scale is 1 to 100, not " + w[1]};
    h.timeScale = scale;
  } else if (key == "server") {
    if (w.size() < 2) throw HeaderError{"expected '#: server OPTION...'"};
    std::vector<std::string> args(w.begin() + 1, w.end());
    // Only words that begin with two dashes are checked here; the values between them are left to
    // the parser below.
    for (const std::string& a : args)
      if (a.rfind("--", 0) == 0 && !isPlayServerOption(a))
        throw HeaderError{a + " is for whoever starts the servers, not for a play"};
    // The parsed options are thrown away. Parsing now ties a bad option to its line in the play,
    // and only the words are kept for the run.
    DevServerOptions probe;
    std::string why;
    if (!parseServerOptions(args, probe, &why)) throw HeaderError{why};
    h.serverArgs.insert(h.serverArgs.end(), args.begin(), args.end());
  } else if (key == "after") {
    one(w, "after PLAY");
    h.after = besideThePlay(h.file, w[1], "play");
  } else if (key == "device") {
    one(w, "device NAME");
    for (char c : w[1])
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
        throw HeaderError{"a device name is letters, digits, '-' and '_', not " + w[1]};
    h.device = w[1];
  } else {
    throw HeaderError{"unknown setting '" + key + "' (player, time-scale, server, after, device)"};
  }
}

}  // namespace

std::optional<PlayHeader> readPlayHeader(const std::string& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file + ": cannot read the play";
    return std::nullopt;
  }
  PlayHeader header;
  // Must be set before any setting is read, since relative names are resolved against it.
  header.file = file;
  std::set<std::string> named;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The whole file is scanned, so a setting may stand between steps, but the mark must be at the
    // very start of its line.
    if (line.rfind("#:", 0) != 0) continue;
    try {
      const std::vector<std::string> words = wordsOf(line.substr(2));
      if (words.empty()) throw HeaderError{"an empty setting"};
      setting(header, named, words);
    } catch (const HeaderError& e) {
      if (error) *error = file + ":" + std::to_string(number) + ": " + e.why;
      return std::nullopt;
    }
  }
  return header;
}

std::optional<std::vector<PlayRun>> playRuns(const std::string& file, std::string* error) {
  std::vector<PlayHeader> chain;  // last first
  std::set<fs::path> seen;
  for (std::string next = file; !next.empty();) {
    std::error_code ec;
    // Two spellings of one path become the same key, so a circle is found however the plays name
    // each other. If that fails, the path is compared as written.
    const fs::path key = fs::weakly_canonical(next, ec);
    if (!seen.insert(ec ? fs::path(next) : key).second) {
      if (error) *error = file + ": the plays it runs after come back to " + next;
      return std::nullopt;
    }
    auto header = readPlayHeader(next, error);
    if (!header) return std::nullopt;
    // Taken before the header is moved into the chain. An empty name ends the loop.
    next = header->after;
    chain.push_back(std::move(*header));
  }
  std::string player;
  // The chain starts with the last play, so the first document found is the nearest to it, and it
  // then serves all the runs, earlier ones included.
  for (const PlayHeader& h : chain)
    if (player.empty()) player = h.player;
  std::vector<PlayRun> runs;
  // If c runs after b and b after a, the chain is c, b, a and the runs are a, b, c.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    PlayRun run;
    run.play = it->file;
    // The run before is already in the list, so its device can be taken over, even through several
    // plays that name none.
    run.device = !it->device.empty() ? it->device : runs.empty() ? "first" : runs.back().device;
    run.timeScale = it->timeScale;
    if (!player.empty()) run.serverArgs = {"--player", player};
    run.serverArgs.insert(run.serverArgs.end(), it->serverArgs.begin(), it->serverArgs.end());
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string playRunsText(const std::vector<PlayRun>& runs) {
  std::ostringstream out;
  for (const PlayRun& run : runs) {
    out << run.play << '\t' << run.device << '\t';
    if (run.timeScale) {
      out << *run.timeScale;
    } else {
      // The dash keeps the field filled, so the options start at the fourth field in every line.
      out << '-';
    }
    for (const std::string& a : run.serverArgs) out << '\t' << a;
    out << '\n';
  }
  return out.str();
}

}  // namespace devserver
