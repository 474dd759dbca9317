#pragma once
// The client's log. Release builds silence it (the game's own switch decides when); tests can capture it.
#include <functional>
#include <string>

namespace engine {

void logLine(const std::string& line);
// While silenced, logLine writes nothing (a capture sink still sees every line, so tests can check them).
void setLogSilenced(bool silenced);
bool logSilenced();
// Tests: receives every line; an empty function removes the sink.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace engine
