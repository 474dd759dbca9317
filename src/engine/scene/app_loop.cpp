/*
 * Reads the command line into options and then runs the game from them: init brings up SDL, a
 * renderer and the director's settings, and run repeats poll input, step the director, advance the
 * play and wait for the rest of the frame. Input reaches the game either as touches and keys
 * queued on the director or as edits to the focused text field. An event that ends the wait is
 * kept in waited_ and handled first by the next poll. init has to come before run, since without
 * it there is no renderer and no input is read. Pacing uses the real clock, while the limit on
 * running time uses the game clock.
 */
#include "engine/scene/app_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/play/play_runner.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/widgets/edit_box.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"
#include "engine/layout/resources.h"
#include "engine/scene/screen_events.h"
#include "engine/platform/device.h"
#include "engine/platform/stop_signals.h"
#include "engine/widgets/scroll_view.h"

namespace engine {

std::string appUsage() {
  return "usage: client [--headless] [--seconds N] [--screenshot FILE] [--resources DIR] [--play FILE]\n"
         "              [--play-then-quit] [--time-scale N]\n"
         "  --headless         draw into an offscreen surface instead of a window\n"
         "  --seconds N        quit after N seconds (of game time)\n"
         "  --screenshot FILE  save the last frame as PNG on quitting\n"
         "  --resources DIR    read the client's resources from DIR\n"
         "  --play FILE        carry out the steps of a play; 'play: done' when it finishes, status 3 when it fails\n"
         "  --play-then-quit   quit as soon as the play has finished\n"
         "  --time-scale N     with --headless: game time runs N times as fast (1 to 100)\n";
}

// Returns nullopt on the first bad argument and puts the reason in error, when one is given. A
// request for help also ends this way but with an empty message, which lets the caller tell it
// from a mistake.
std::optional<AppOptions> parseAppOptions(int argc, const char* const* argv, std::string* error) {
  AppOptions o;
  auto fail = [&](const std::string& msg) {
    if (error) *error = msg;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following word and moves i past it, so the outer loop does not read an option's
    // value as another option.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds") {
      auto v = value();
      if (!v) return fail("--seconds needs a number");
      char* end = nullptr;
      double s = std::strtod(v->c_str(), &end);
      // The whole word has to be a number: for "10s" strtod stops at the s and the value is
      // refused. Writing !(s >= 0) instead of s < 0 also refuses NaN, which fails every
      // comparison. Zero passes and means no limit, because run checks only values above 0.
      if (end == v->c_str() || *end != '\0' || !(s >= 0))
        return fail("--seconds needs a number of seconds, not '" + *v + "'");
      o.seconds = s;
    } else if (a == "--screenshot") {
      auto v = value();
      if (!v || v->empty()) return fail("--screenshot needs a file name");
      o.screenshot = *v;
    } else if (a == "--resources") {
      auto v = value();
      if (!v || v->empty()) return fail("--resources needs a folder");
      o.resources = *v;
    } else if (a == "--play") {
      auto v = value();
      if (!v || v->empty()) return fail("--play needs a file name");
      o.play = *v;
    } else if (a == "--play-then-quit") {
      o.playThenQuit = true;
    } else if (a == "--time-scale") {
      auto v = value();
      if (!v) return fail("--time-scale needs a number");
      char* end = nullptr;
      double s = std::strtod(v->c_str(), &end);
      if (end == v->c_str() || *end != '\0' || !(s >= 1 && s <= 100))
        return fail("--time-scale needs a number from 1 to 100, not '" + *v + "'");
      o.timeScale = s;
    } else if (a == "--help" || a == "-h") {
      return fail("");
    } else {
      return fail("unknown argument '" + a + "'");
    }
  }
  // Checked after the loop so that the options may come in any order.
  if (o.timeScale != 1 && !o.headless) return fail("--time-scale works with --headless only");
  if (o.playThenQuit && o.play.empty()) return fail("--play-then-quit needs --play FILE");
  return o;
}

AppLoop::AppLoop(AppOptions options) : opts_(std::move(options)) {}

// Takes back what init handed to longer-lived objects. Both handlers capture this, so they are
// cleared first, and the director lets go of the renderer before it is destroyed. The director may
// already be gone or may hold another renderer, hence the checks.
AppLoop::~AppLoop() {
  setScreenShownHandler({});
  setPopupShownHandler({});
  if (opts_.timeScale != 1) setTimeScale(1);
  if (directorAlive()) director().setAmbientFrameInterval(0);
  if (directorAlive() && director().renderer() == renderer_.get()) director().setRenderer(nullptr);
  renderer_.reset();
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

// Fails only when neither a window nor an offscreen surface can be made. A window that cannot be
// opened is no failure: the loop goes on with the offscreen one.
bool AppLoop::init() {
  if (!opts_.resources.empty()) setResourceRoot(opts_.resources);
  // SIGINT and SIGTERM are the loop's own (StopSignals), not a window-close event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The hint above must be set before this call, because SDL installs its signal handlers while
  // initialising. If the call fails init still goes on, and pollInput then does nothing.
  sdlInit_ = SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
  if (!opts_.headless) {
    int w = opts_.windowWidth, h = opts_.windowHeight;
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      // Portrait, as tall as the desktop comfortably allows, never above the design size.
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        // A usable height of 1080 gives 972, capped to 960 and so 640 wide; a height of 800 gives
        // 720 by 480. If the bounds can't be read, the size from the options stays.
        h = std::min(960, static_cast<int>(static_cast<float>(usable.h) * 0.9f));
        w = h * 2 / 3;
      }
      renderer_ = SdlRenderer::createWindow(opts_.title, w, h);
    }
    if (!renderer_) logLine("no display available; running headless");
  }
  if (!renderer_) renderer_ = SdlRenderer::createOffscreen(640, 960);
  if (!renderer_) return false;
  // Headless, nothing is drawn until a screenshot asks for it; a window draws the frames that change.
  director().setRenderer(renderer_->window() ? renderer_.get() : nullptr);
  if (renderer_->window()) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(renderer_->window(), &ww, &wh);
    director().setWindowSize(ww, wh);
    // Never more frames than the display shows; decorations alone move at the ambient rate.
    SDL_DisplayMode mode;
    // SDL reports a refresh rate of 0 when it does not know it; frameSeconds_ then keeps its
    // earlier value and the division is avoided.
    if (SDL_GetWindowDisplayMode(renderer_->window(), &mode) == 0 && mode.refresh_rate > 0)
      frameSeconds_ = 1.0 / std::min(kMaxFramesPerSecond, mode.refresh_rate);
    // The larger of the two is taken so that the ambient interval is never shorter than a frame.
    director().setAmbientFrameInterval(std::max(frameSeconds_, kAmbientFrameSeconds));
  } else {
    director().setWindowSize(640, 960);
  }
  if (opts_.timeScale != 1) setTimeScale(opts_.timeScale);
  // Decides where the shown names go: to the log when there is a window, otherwise to standard
  // output, flushed after each line so that a program reading a pipe sees it at once.
  bool quiet = !headless();
  auto say = [quiet](const std::string& line) {
    if (quiet) {
      logLine(line);
      return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  // play_ is looked up at the time of the call, since run creates it only later and there may be
  // no play at all.
  setScreenShownHandler([this, say](const std::string& name) {
    say("screen: " + name);
    if (play_) play_->screenShown(name);
  });
  setPopupShownHandler([this, say](const std::string& name) {
    say("popup: " + name);
    if (play_) play_->popupShown(name);
  });
  return true;
}

bool AppLoop::quitRequested() const { return quit_ || exitRequested(); }

void AppLoop::setWindowTitle(const std::string& title) {
  if (!title.empty() && renderer_ && renderer_->window()) SDL_SetWindowTitle(renderer_->window(), title.c_str());
}

std::string AppLoop::windowTitle() const {
  return renderer_ && renderer_->window() ? SDL_GetWindowTitle(renderer_->window()) : std::string();
}

// Drains all waiting events before returning, so the step that follows sees everything that has
// arrived by then.
void AppLoop::pollInput() {
  if (!sdlInit_) return;
  SDL_Event e;
  // The event taken by the wait in run is older than those still queued, so it goes first;
  // otherwise a button release could overtake its press.
  auto next = [this](SDL_Event& out) {
    if (waited_) {
      out = *waited_;
      waited_.reset();
      return true;
    }
    return SDL_PollEvent(&out) == 1;
  };
  while (next(e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) director().setWindowSize(e.window.data1, e.window.data2);
        // Uncovered or shown again: what the window showed may be gone, so all of it is painted again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          if (renderer_) renderer_->invalidate();
          requestRedraw();
        }
        break;
      case SDL_MOUSEWHEEL:
        if (Scene* scene = director().getRunningScene()) {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          Vec2 at = director().windowToDesign({static_cast<float>(mx), static_cast<float>(my)});
          Vec2 notches{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
          // With a flipped wheel SDL reports both amounts with the opposite sign; this turns them
          // back.
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = notches * -1.0f;
          guard("mouse wheel", [&] { scrollWheelAt(*scene, at, notches); });
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          // The left button acts as touch 0. mouseDown_ lets motion through only during a drag and
          // drops a release whose press was not seen here, so a touch does not move or end before
          // it began.
          mouseDown_ = true;
          director().queueWindowTouch(TouchPhase::Began, 0,
                                      {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown_) {
          director().queueWindowTouch(TouchPhase::Moved, 0,
                                      {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          director().queueWindowTouch(TouchPhase::Ended, 0,
                                      {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_KEYDOWN: {
        // Asked again for each key, because an earlier event in the same drain may have moved or
        // ended the focus.
        EditBox* box = EditBox::focused();
        SDL_Keycode k = e.key.keysym.sym;
        if (box && k == SDLK_BACKSPACE) {
          guard("edit box input", [&] { box->deleteBackward(); });
        } else if (box && (k == SDLK_RETURN || k == SDLK_KP_ENTER)) {
          guard("edit box input", [&] { box->submit(); });
        } else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
          // Escape first leaves a text field, then acts as the back key.
          if (box) {
            guard("edit box input", [&] { box->blur(); });
          } else {
            director().queueKey(KeyCode::Back);
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (EditBox* box = EditBox::focused()) {
          std::string t = e.text.text;
          guard("edit box input", [&] { box->insertText(t); });
        }
        break;
      default:
        break;
    }
  }
  if (renderer_ && renderer_->window()) {
    // Compared once after the drain, so text input is switched only when the final focus differs
    // from SDL's current state.
    bool want = EditBox::focused() != nullptr;
    if (want && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!want && SDL_IsTextInputActive()) SDL_StopTextInput();
  }
}

// A single step by the caller's dt, without the waiting, the play and the limits that run adds.
void AppLoop::frame(double dt) {
  pollInput();
  director().stepFrame(static_cast<float>(dt));
}

bool AppLoop::saveScreenshot(const std::string& path) {
  if (!renderer_) return false;
  // A shot is drawn on demand: headless frames are not drawn at all, and a window's last drawing may be old.
  Renderer* attached = director().renderer();
  // Headless, the director normally has no renderer, so ours is attached just for this drawing.
  // The previous one, possibly null, is put back even when drawing fails, which keeps later
  // headless frames undrawn.
  director().setRenderer(renderer_.get());
  const bool drawn = director().drawNow();
  director().setRenderer(attached);
  return drawn && renderer_->saveScreenshot(path);
}

// Returns false when the loop should end. Only a running play is updated, so "play: done" is
// printed once and later turns just return true. A failure prints its error and leaves kPlayFailed
// in rc_.
bool AppLoop::playTurn() {
  if (!play_ || play_->state() != play::PlayRunner::State::Running) return true;
  switch (play_->update()) {
    case play::PlayRunner::State::Running:
      return true;
    case play::PlayRunner::State::Done:
      std::printf("play: done\n");
      std::fflush(stdout);
      return !opts_.playThenQuit;
    case play::PlayRunner::State::Failed:
      break;
  }
  std::fprintf(stderr, "%s\n", play_->error().c_str());
  rc_ = kPlayFailed;
  return false;
}

// Returns the exit status. A play that can't be loaded ends the run before startup is called.
int AppLoop::run(const std::function<void()>& startup) {
  if (!opts_.play.empty()) {
    std::string error;
    auto steps = play::loadPlay(opts_.play, &error);
    if (!steps) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kPlayFailed;
    }
    // A shot step draws the current frame on demand, as the screenshot on quitting does.
    play_ = std::make_unique<play::PlayRunner>(
        std::move(*steps), [this](const std::string& file) { return saveScreenshot(file); }, touchHold_);
  }
  StopSignals signals;
  if (startup) guard("start-up", startup);
  // Start of the --seconds limit in game time: at a time scale of 10, a limit of 60 is reached
  // after about 6 real seconds.
  const double start = clock().monotonic();
  const double startReal = realTimeClock().monotonic();
  const double frameSeconds = frameSeconds_;
  while (!quitRequested() && !signals.received()) {
    // Frames are paced on the real clock; with a time scale the game clock runs ahead of it.
    double t0 = realTimeClock().monotonic();
    pollInput();
    // Checked again so that a quit just read from the events does not cost another frame.
    if (quitRequested() || signals.received()) break;
    if (ScaledClock* scaled = scaledClock()) {
      director().scaledLoopStep(*scaled);
    } else {
      director().mainLoopStep();
    }
    // Comes after the director's step, so the play sees the result of this frame, and before the
    // time limit, so a play finishing in the last frame still counts as done.
    if (!playTurn()) break;
    if (opts_.seconds > 0 && clock().monotonic() - start >= opts_.seconds) break;
    // The rest of the frame waits for input, which ends the wait at once.
    double rest = frameSeconds - (realTimeClock().monotonic() - t0);
    if (rest > 0 && renderer_ && renderer_->window()) {
      // A window's event source can be waited on; without one SDL would poll the queue every millisecond. The
      // event that ends the wait is taken (asking without taking it returns at once, every time).
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(rest * 1000)) == 1) waited_ = e;
    } else if (rest > 0) {
      SDL_Delay(static_cast<Uint32>(rest * 1000));
    }
  }
  if (signals.received()) {
    // Stopped from outside: the play did not fail, it was cut short.
    rc_ = StopSignals::exitStatus(signals.received());
  } else if (play_ && rc_ == 0 && play_->state() == play::PlayRunner::State::Running) {
    // The loop ended by a quit or the time limit while steps were still left, which counts as a
    // failed play.
    play_->runEnded();
    std::fprintf(stderr, "%s\n", play_->error().c_str());
    rc_ = kPlayFailed;
  }
  // From here on only this copy changes. A screenshot that can't be saved turns 0 into 1 but does
  // not hide the status of a failed play or a signal.
  int rc = rc_;
  if (renderer_ && renderer_->window()) {
    const SdlRenderer::RepaintStats& st = renderer_->repaintStats();
    const double seconds = realTimeClock().monotonic() - startReal;
    logLine("repaint: " + std::to_string(st.frames) + " frames drawn, " + std::to_string(st.painted) + " painted, " +
            std::to_string(st.pixels) + " pixels in " + std::to_string(static_cast<int>(seconds)) + " s");
  }
  if (!opts_.screenshot.empty()) {
    if (saveScreenshot(opts_.screenshot)) {
      logLine("screenshot saved to " + opts_.screenshot);
    } else {
      logLine("screenshot " + opts_.screenshot + " could not be saved");
      if (rc == 0) rc = 1;
    }
  }
  return rc;
}

}  // namespace engine
