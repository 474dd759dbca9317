/*
 * Reads the player's language from the environment and holds one process-wide flag that asks the
 * app to end. The language is worked out anew on each call.
 */
#include "engine/platform/device.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

std::atomic<bool> g_exitRequested{false};

// "de_DE.UTF-8" -> "de"; "C", "POSIX" and anything without two leading letters name no language.
std::string languageOf(const char* value) {
  if (!value) return {};
  std::string v(value);
  if (v.size() < 2 || !std::isalpha(static_cast<unsigned char>(v[0])) ||
      !std::isalpha(static_cast<unsigned char>(v[1]))) {
    return {};
  }
  // A three-letter code such as "fil_PH" names no language here either.
  if (v.size() > 2 && std::isalpha(static_cast<unsigned char>(v[2]))) return {};  // "POSIX" and the like
  std::string code;
  code += static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
  code += static_cast<char>(std::tolower(static_cast<unsigned char>(v[1])));
  return code;
}

}  // namespace

std::string deviceLanguage() {
  // A value that names no language does not end the search: LC_ALL=C with LANG=de_DE.UTF-8 still
  // gives "de".
  for (const char* var : {"LC_ALL", "LANG"}) {
    std::string code = languageOf(std::getenv(var));
    if (!code.empty()) return code;
  }
  return "en";
}

void requestExit() { g_exitRequested = true; }
bool exitRequested() { return g_exitRequested; }
void clearExitRequest() { g_exitRequested = false; }

}  // namespace engine
