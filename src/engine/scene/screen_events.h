#pragma once
// Screens announce themselves when they come up ("screen shown"). The app loop listens and, in headless runs,
// prints one line "screen: NAME" for each, so a run without a display still says what it showed.
#include <functional>
#include <string>

namespace engine {

void screenShown(const std::string& name);
// One listener (the app loop, or a test); an empty function removes it.
void setScreenShownHandler(std::function<void(const std::string&)> handler);
// The last screen announced, empty before the first.
const std::string& lastScreenShown();

}  // namespace engine
