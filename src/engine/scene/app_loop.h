#pragma once
// The program's outer loop: a desktop window when a display exists, else headless drawing into an offscreen
// surface; the command line; frame pacing; desktop input (mouse as touch, Escape as the back key, keyboard into
// the focused edit box); the screenshot on quitting. main() stays a few lines; tests drive the loop directly.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/sdl_renderer.h"

namespace engine::play {
class PlayRunner;
}

namespace engine {

struct AppOptions {
  bool headless = false;
  double seconds = 0;      // 0: until the window is closed (or the process is stopped)
  std::string screenshot;  // PNG of the last frame, written on quitting
  std::string resources;   // resource root; empty keeps the default
  std::string play;        // a play to carry out (engine/play/play_script.h)
  bool playThenQuit = false;
  double timeScale = 1;    // headless only: game time runs this many times as fast
  int windowWidth = 480;
  int windowHeight = 720;
};

// `--headless`, `--seconds N`, `--screenshot FILE`, `--resources DIR`, `--play FILE`, `--play-then-quit`,
// `--time-scale N`; nullopt and a message on a bad line.
std::optional<AppOptions> parseAppOptions(int argc, const char* const* argv, std::string* error);
std::string appUsage();

class AppLoop {
 public:
  explicit AppLoop(AppOptions options);
  ~AppLoop();
  AppLoop(const AppLoop&) = delete;
  AppLoop& operator=(const AppLoop&) = delete;

  // Sets the resource root, opens the window (or the offscreen target when headless or no display can be
  // opened) and hands the renderer to the director. False when not even the offscreen target works.
  bool init();
  bool headless() const { return !renderer_ || renderer_->headless(); }
  SdlRenderer* renderer() const { return renderer_.get(); }

  // Runs `startup` once, then frames until quit is asked for or the time is up (game seconds); saves the
  // screenshot. With a play: a malformed play returns kPlayFailed before anything starts, a step that cannot be
  // done (or a run that ends before the play does) prints why and returns kPlayFailed; a play that finishes
  // prints "play: done" and the run goes on (or ends at once with playThenQuit).
  int run(const std::function<void()>& startup);
  static constexpr int kPlayFailed = 3;
  // One frame: desktop input, then the director's frame with `dt` seconds.
  void frame(double dt);
  void requestQuit() { quit_ = true; }
  bool quitRequested() const;
  bool saveScreenshot(const std::string& path);

 private:
  void pollInput();
  // After each drawn frame: the play's next steps; false once the run must end (rc_ says how).
  bool playTurn();

  AppOptions opts_;
  std::unique_ptr<SdlRenderer> renderer_;
  bool quit_ = false;
  bool sdlInit_ = false;
  bool mouseDown_ = false;
  std::unique_ptr<play::PlayRunner> play_;
  int rc_ = 0;
};

}  // namespace engine
