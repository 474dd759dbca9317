#pragma once
// Every callback the engine invokes (timers, actions, touch and event listeners, network completions) runs
// behind one guard: an exception is handed with its trace to the registered script-error handler, that step is
// abandoned and the frame goes on. A missing field in a server reply must never take the client down.
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace engine {

using ScriptErrorHandler = std::function<void(const std::string& message, const std::string& trace)>;

// Replaces the handler; an empty one restores the default, which logs to stderr.
void setScriptErrorHandler(ScriptErrorHandler handler);
// Reports a failure to the handler directly (also used by guard()).
void reportScriptError(const std::string& message, const std::string& trace);
// The current call stack as text, one frame a line.
std::string captureTrace();

// Runs f; any exception goes to the handler. Returns false when f failed.
template <typename F>
bool guard(const char* where, F&& f) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    reportScriptError(std::string(where) + ": " + e.what(), captureTrace());
  } catch (...) {
    reportScriptError(std::string(where) + ": unknown exception", captureTrace());
  }
  return false;
}

}  // namespace engine
