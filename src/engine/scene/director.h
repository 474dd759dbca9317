#pragma once
// The director: the one running scene, the design canvas fitted into the window, and the frame loop.
//
// One frame (stepFrame) runs, in this order:
//  1. input: the queued touches and keys, dispatched through the EventDispatcher;
//  2. timers and actions: Scheduler::update(dt);
//  3. frame hooks: functions registered by clients (HTTP, sockets) to deliver their completions;
//  4. drawing: visit of the running scene into the renderer, when one is set (headless runs set none) and
//     something on screen has changed since the last drawing (requestRedraw: a node's setter, a scene switch,
//     input, the window's size); a frame with nothing new draws nothing;
//  5. destruction of the nodes removed during the frame.
// Every callback runs behind engine::guard, so a failing one abandons its own step and the frame goes on.
//
// The design canvas is 640x960. COMMON_SCALE = min(windowWidth / 640, windowHeight / 960); the canvas is centred
// in the window (letterboxing). Window coordinates are pixels with the origin at the top left (y down), as the
// platform reports them; design coordinates have y up.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/scheduler.h"
#include "engine/scene/types.h"

namespace engine {

class Renderer;

inline constexpr float kDesignWidth = 640;
inline constexpr float kDesignHeight = 960;

class Scene : public Node {
 public:
  Scene();
};

using FrameHookId = uint64_t;

class Director {
 public:
  Director();
  ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  // ---- scenes
  // Makes `scene` the running scene (entering it). A previous scene exits, is cleaned up and destroyed at the
  // end of the frame. replaceScene is the same call, under the name screens use for a switch.
  Scene* runScene(std::unique_ptr<Scene> scene);
  Scene* replaceScene(std::unique_ptr<Scene> scene) { return runScene(std::move(scene)); }
  Scene* getRunningScene() const { return scene_.get(); }
  // Exits and drops the running scene (deferred destruction).
  void endScene();

  // ---- window fit
  void setWindowSize(int width, int height);
  int windowWidth() const { return windowW_; }
  int windowHeight() const { return windowH_; }
  // COMMON_SCALE.
  float commonScale() const { return scale_; }
  // Where the canvas lies in the window, in window pixels (origin top left).
  Rect viewport() const { return viewport_; }
  Vec2 windowToDesign(Vec2 windowPixel) const;
  Vec2 designToWindow(Vec2 design) const;
  Size designSize() const { return {kDesignWidth, kDesignHeight}; }

  // ---- services
  Scheduler& scheduler() { return scheduler_; }
  EventDispatcher& events() { return events_; }
  void setRenderer(Renderer* r) {
    renderer_ = r;
    requestRedraw();
  }
  Renderer* renderer() const { return renderer_; }
  void setClearColor(Color4 c) { clear_ = c; }

  // ---- input (delivered at the start of the next frame)
  void queueTouch(TouchPhase phase, int touchId, Vec2 designPoint);
  void queueWindowTouch(TouchPhase phase, int touchId, Vec2 windowPixel);
  void queueKey(KeyCode key);

  // ---- frame hooks: run once per frame after the scheduler, in the order added, while the owner lives
  FrameHookId addFrameHook(std::function<void()> fn, LifetimeToken owner);
  void removeFrameHook(FrameHookId id);
  // Hooks that will run again: not removed, owner alive.
  size_t frameHookCount() const;

  // ---- frame loop
  // One frame with an explicit dt (tests); `mayDraw` false leaves out the drawing (the catch-up frames of a
  // time-scaled run, whose pictures nobody sees): what changed is drawn by the next frame that may draw.
  void stepFrame(float dt, bool mayDraw = true);
  // One frame with dt read from engine::clock() since the previous call (the first call uses dt 0). A dt above
  // kMaxFrameDt (a suspension) is clamped, so timers see a long pause as one long frame with capped catch-up.
  void mainLoopStep();
  // One turn of a time-scaled run: the game time the scaled clock has due, stepped in frames of at most
  // kMaxScaledStep game seconds each (so no timer, action or countdown sees a large dt, and none is skipped),
  // at most kMaxScaledFrames of them (what is left waits for the next turn), only the last one drawing. A suspend of
  // the machine since the last turn is first taken as time asleep (ScaledClock::takeSuspends).
  void scaledLoopStep(ScaledClock& clock);
  static constexpr double kMaxScaledStep = 0.1;
  static constexpr int kMaxScaledFrames = 100;
  // Advances the fake clock by `step` and runs a frame, until `seconds` have passed (the last step may be shorter).
  void runFor(FakeClock& clock, double seconds, double step = 1.0 / 60.0);
  uint64_t frameCount() const { return frames_; }
  // Frames that drew, and whether something waits to be drawn.
  uint64_t drawnFrames() const { return drawnFrames_; }
  bool redrawPending() const;
  // Changes of decorations only (Node::setAmbient) are drawn once this much game time has passed since the
  // last drawing; 0 (the default) draws them at the next frame like any change.
  void setAmbientFrameInterval(double seconds) { ambientInterval_ = seconds; }
  double ambientFrameInterval() const { return ambientInterval_; }
  // Whether the frame being stepped crosses a multiple of `interval` on the director's running time (the sum of
  // the frames' dt): the grid on which paced decorations move (Node::setAmbient).
  bool ambientStepDue(double interval) const;
  // Draws the running scene now, changed or not (a screenshot); false without a renderer or inside a frame.
  bool drawNow();
  bool inFrame() const { return inFrame_; }
  static constexpr float kMaxFrameDt = 3600.0f * 24;

  // ---- node destruction
  // Keeps a removed node until the end of the frame.
  void destroyLater(std::unique_ptr<Node> node);
  // Destroys the kept nodes now (called at the end of each frame; tests may call it between frames, never from a
  // callback; inside a frame it does nothing).
  void collectGarbage();
  size_t pendingDestruction() const { return graveyard_.size(); }
  // Keeps an action object alive until the end of the frame (a node destroyed under its own action step).
  void destroyActionsLater(std::vector<std::unique_ptr<Action>> actions);

  // Drops scene, timers, listeners, hooks, queued input (tests and restarts start from here). Not from a callback.
  void reset();

 private:
  struct Hook {
    FrameHookId id = 0;
    std::function<void()> fn;
    LifetimeToken owner;
    bool dead = false;
  };
  struct QueuedInput {
    bool isKey = false;
    KeyCode key = KeyCode::Back;
    TouchPhase phase = TouchPhase::Began;
    int touchId = 0;
    Vec2 point;
  };
  void runHooks();
  void draw();

  std::unique_ptr<Scene> scene_;
  Scheduler scheduler_;
  EventDispatcher events_;
  Renderer* renderer_ = nullptr;
  Color4 clear_{0, 0, 0, 255};

  int windowW_ = 640, windowH_ = 960;
  float scale_ = 1;
  Rect viewport_{0, 0, 640, 960};

  std::vector<QueuedInput> input_;
  std::vector<QueuedInput> inputWork_;
  std::vector<Hook> hooks_;
  std::vector<Hook> pendingHooks_;  // added while hooks run; they start on the next frame
  FrameHookId nextHook_ = 1;
  int hookDepth_ = 0;
  std::vector<std::unique_ptr<Node>> graveyard_;
  std::vector<std::unique_ptr<Node>> graveWork_;
  std::vector<std::unique_ptr<Action>> actionGraveyard_;
  double lastTime_ = -1;
  uint64_t frames_ = 0;
  uint64_t drawnFrames_ = 0;
  double ambientInterval_ = 0;
  double sinceDrawn_ = 0;
  double runningTime_ = 0;  // the sum of the stepped frames' dt
  bool sceneSwitched_ = false;  // since the last picture
  double frameDt_ = 0;
  bool inFrame_ = false;
};

// The process-wide director.
Director& director();
// False once the director has been destroyed at exit (nodes that outlive it skip engine bookkeeping).
bool directorAlive();

}  // namespace engine
