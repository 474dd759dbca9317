#pragma once
// What the client asks of the device itself: its language and the end of the app.
#include <string>

namespace engine {

// Two-letter lower-case code from LC_ALL, else LANG ("de_DE.UTF-8" -> "de"); "en" when neither names a language.
std::string deviceLanguage();

// Asks the frame loop to end the app after the current frame.
void requestExit();
bool exitRequested();
// Tests: forget a request.
void clearExitRequest();

}  // namespace engine
