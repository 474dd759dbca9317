/*
 * Sends each log line to an optional capture sink and, unless silenced, to stderr.
 */
#include "engine/scene/log.h"

#include <cstdio>

namespace engine {

namespace {
bool gSilenced = false;
std::function<void(const std::string&)>& sink() {
  // Built on first use, so it is ready even for lines logged during static initialization.
  static std::function<void(const std::string&)> s;
  return s;
}
}  // namespace

void logLine(const std::string& line) {
  if (sink()) sink()(line);
  if (!gSilenced) std::fprintf(stderr, "%s\n", line.c_str());
}

void setLogSilenced(bool silenced) { gSilenced = silenced; }
bool logSilenced() { return gSilenced; }
void setLogSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

}  // namespace engine
