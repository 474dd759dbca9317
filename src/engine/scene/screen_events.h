#pragma once
// Screens announce themselves when they come up ("screen shown"), and popups when they open. The app loop
// listens and, in headless runs, prints one line "screen: NAME" or "popup: NAME" for each, so a run without a
// display still says what it showed, and a play can wait for it.
#include <functional>
#include <string>

namespace engine {

void screenShown(const std::string& name);
// One listener (the app loop, or a test); an empty function removes it.
void setScreenShownHandler(std::function<void(const std::string&)> handler);
// The last screen announced, empty before the first.
const std::string& lastScreenShown();

void popupShown(const std::string& name);
void setPopupShownHandler(std::function<void(const std::string&)> handler);

}  // namespace engine
