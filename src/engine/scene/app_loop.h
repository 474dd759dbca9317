#pragma once
// The program's outer loop: a desktop window when a display exists, else headless drawing into an offscreen
// surface; the command line; frame pacing; desktop input (mouse as touch, the wheel as a drag of the list under
// the pointer, Escape as the back key, keyboard into the focused edit box); the screenshot on quitting. main()
// stays a few lines; tests drive the loop directly.
//
// The loop ends when the window is closed, the game asks to leave (engine::requestExit), the time is up, or
// SIGINT/SIGTERM arrive; a signal ends it the same clean way and run() returns 128 + the signal. A window draws
// only frames with something new; headless, nothing is drawn until a screenshot is saved.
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
  std::string title = "Client";  // the window's title until setWindowTitle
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
  // screenshot. 0, 1 when the screenshot could not be saved, 128 + the signal that stopped it. With a play: a
  // malformed play returns kPlayFailed before anything starts, a step that cannot be done (or a run that ends
  // before the play does, other than by a signal) prints why and returns kPlayFailed; a play that finishes prints
  // "play: done" and the run goes on (or ends at once with playThenQuit).
  int run(const std::function<void()>& startup);
  static constexpr int kPlayFailed = 3;
  // The window's title (the game's name); empty keeps the one it has.
  void setWindowTitle(const std::string& title);
  std::string windowTitle() const;
  // One frame: desktop input, then the director's frame with `dt` seconds.
  void frame(double dt);
  void requestQuit() { quit_ = true; }
  // Asked by the window, by requestQuit or by the game (engine::requestExit).
  bool quitRequested() const;
  // Draws the current frame and saves it.
  bool saveScreenshot(const std::string& path);
  // What a play asks before a tap at a bare point: whether the game holds every touch back at the moment
  // (PlayRunner::TouchHold). Set before run().
  void setTouchHold(std::function<bool()> held) { touchHold_ = std::move(held); }
  // Frame pacing: at most the display's refresh rate, never above this; a screen where only decorations move
  // (Node::setAmbient) draws at the ambient rate.
  static constexpr int kMaxFramesPerSecond = 60;
  static constexpr double kAmbientFrameSeconds = 1.0 / 30;
  double frameSeconds() const { return frameSeconds_; }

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
  std::function<bool()> touchHold_;
  int rc_ = 0;
  double frameSeconds_ = 1.0 / kMaxFramesPerSecond;
  std::optional<SDL_Event> waited_;  // the event that ended the wait between frames, handled first
};

}  // namespace engine
