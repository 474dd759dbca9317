/*
 * Hands each reported failure, as message and trace, to one registered handler, and writes it to
 * stderr when there is none or that handler is itself still running.
 */
#include "engine/scene/error_boundary.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
ScriptErrorHandler& handlerSlot() {
  // Built on first use, so another static's initializer can already set a handler.
  static ScriptErrorHandler h;
  return h;
}
bool gReporting = false;
}  // namespace

void setScriptErrorHandler(ScriptErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportScriptError(const std::string& message, const std::string& trace) {
  // A handler that itself fails must not recurse forever.
  if (gReporting || !handlerSlot()) {
    std::fprintf(stderr, "script error: %s\n%s\n", message.c_str(), trace.c_str());
    return;
  }
  gReporting = true;
  try {
    handlerSlot()(message, trace);
  } catch (...) {
    std::fprintf(stderr, "script error handler failed on: %s\n", message.c_str());
  }
  gReporting = false;
}

std::string captureTrace() {
  void* frames[48];
  int n = backtrace(frames, 48);
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 1; i < n; ++i) {  // skip captureTrace itself
    // backtrace_symbols gives null when it cannot allocate; each frame then prints as a question
    // mark.
    out += names ? names[i] : "?";
    out += '\n';
  }
  std::free(names);  // NOLINT: backtrace_symbols hands out malloc'd memory
  return out;
}

}  // namespace engine
