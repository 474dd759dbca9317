/*
 * Counts what the rig does over a run and reports where two texts that should match first part.
 * The counters are one shared object that other code fills and printRigCounts writes to stderr. A
 * difference reported through reportDifference is printed only in debug mode and the run goes on,
 * while the two diverged functions print it and abort, which libFuzzer records as a crash.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/screen_rig.h"

namespace fuzzsupport {

RigCounts& rigCounts() {
  static RigCounts counts;
  return counts;
}

void printRigCounts() {
  const RigCounts& c = rigCounts();
  std::fprintf(stderr,
               "fuzz rig: %zu inputs, %zu worlds built, %zu reset misses, %zu fresh checks, %zu divergences, "
               "first input played again %zu times\n",
               c.inputs, c.worlds, c.resetMisses, c.freshChecks, c.divergences, c.firstAgain);
}

namespace {

void printDifference(const char* what, const std::string& expected, const std::string& found) {
  // The directory must already exist, and each report overwrites the files of the last.
  if (const char* dir = std::getenv("FUZZ_RIG_DUMP")) {
    std::ofstream(std::string(dir) + "/expected.txt") << expected;
    std::ofstream(std::string(dir) + "/found.txt") << found;
  }
  std::size_t at = 0;
  while (at < expected.size() && at < found.size() && expected[at] == found[at]) ++at;
  const std::size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line == std::string::npos ? 0 : line + 1;
  const auto lineOf = [&](const std::string& text) { return text.substr(from, text.find('\n', from) - from); };
  std::fprintf(stderr, "fuzz rig: %s at line %zu\n  expected: %s\n  found:    %s\n", what,
               static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + from, '\n')) + 1,
               lineOf(expected).substr(0, 400).c_str(), lineOf(found).substr(0, 400).c_str());
}

}  // namespace

void reportDifference(const char* what, const std::string& expected, const std::string& found) {
  // Read once, at the first call.
  static const bool on = std::getenv("FUZZ_RIG_DEBUG") != nullptr;
  if (on) printDifference(what, expected, found);
}

void replayDiverged(const std::string& first, const std::string& second) {
  printDifference("the same input played twice went differently", first, second);
  // abort() need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

void firstDiverged(const std::string& first, const std::string& again) {
  printDifference("the first input played again after others went differently", first, again);
  std::fflush(stderr);
  std::abort();
}

const std::string& recordPath() {
  static const std::string path = [] {
    const char* p = std::getenv("FUZZ_RECORD");
    return std::string(p ? p : "");
  }();
  return path;
}

}  // namespace fuzzsupport
