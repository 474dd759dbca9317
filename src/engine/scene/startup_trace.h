#pragma once
// The steps of the start-up announce themselves as they end (the sheets read, the game data decoded); the app
// loop's start-up trace (--trace-startup) prints each with the time since the loop was made. Nothing listens
// otherwise.
#include <functional>
#include <string>

namespace engine {

void startupStep(const std::string& name);
// One listener (the app loop); an empty function removes it.
void setStartupStepHandler(std::function<void(const std::string&)> handler);

}  // namespace engine
