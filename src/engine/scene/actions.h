#pragma once
// Actions: time-based changes of a node, owned by the node that runs them (Node::runAction) and stepped once a
// frame while that node is running. The base classes are open so other components add their own kinds: derive
// from ActionInterval (implement update(t) for t in [0, 1], startWithTarget to capture start values, clone) or
// from ActionInstant (update(1) runs once).
//
// Timing: an action started during frame N first advances on frame N+1, by that frame's dt. Sequence, Spawn and
// Repeat carry the time left over from a finished part into the next one, so instant parts in a row run in the
// same frame and a sequence ends exactly at the sum of its durations.
//
// Stopping is always safe, also from inside the action's own step (a CallFunc that stops every action of its
// node or removes the node): a stopped action is marked and its object lives until its node's step is over.
//
// The free functions (moveTo, sequence, ...) build the actions; the classes can also be made with make_unique.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/types.h"

namespace engine {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::unique_ptr<Action> clone() const = 0;
  // Binds the action to its node and captures start values; called again when a Repeat restarts it.
  virtual void startWithTarget(Node* target);
  // Ends the action; composites stop their running parts. After stop() isStopped() is true.
  virtual void stop();
  virtual bool isDone() const = 0;
  // Advances by dt seconds of frame time.
  virtual void step(float dt) = 0;
  // Applies progress t in [0, 1] (finite actions).
  virtual void update(float t);

  Node* getTarget() const { return target_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isStopped() const { return stopped_; }

 protected:
  friend class Node;  // marks actions of a node destroyed under their own step without touching it
  Node* target_ = nullptr;
  int tag_ = kInvalidTag;
  bool stopped_ = false;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  std::unique_ptr<FiniteTimeAction> cloneFinite() const;

 protected:
  explicit FiniteTimeAction(float duration) : duration_(duration > 0 ? duration : 0) {}
  float duration_;
};

using ActionPtr = std::unique_ptr<Action>;
using FiniteActionPtr = std::unique_ptr<FiniteTimeAction>;

class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  bool isDone() const override;
  void step(float dt) override;
  float getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
  float elapsed_ = 0;
};

class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  bool isDone() const override { return done_; }
  void step(float dt) override;

 protected:
  ActionInstant() : FiniteTimeAction(0) {}
  bool done_ = false;
};

// ---- interval actions

class MoveTo : public ActionInterval {
 public:
  MoveTo(float duration, Vec2 to) : ActionInterval(duration), to_(to) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  Vec2 to_;
  Vec2 start_;
  Vec2 delta_;
};

class MoveBy : public ActionInterval {
 public:
  MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  Vec2 delta_;
  Vec2 start_;
};

class ScaleTo : public ActionInterval {
 public:
  ScaleTo(float duration, float s) : ScaleTo(duration, s, s) {}
  ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float endX_, endY_;
  float startX_ = 1, startY_ = 1;
};

class ScaleBy : public ScaleTo {
 public:
  ScaleBy(float duration, float s) : ScaleBy(duration, s, s) {}
  ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, sx, sy), byX_(sx), byY_(sy) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;

 private:
  float byX_ = 1, byY_ = 1;
};

// Turns the short way round to the given angle.
class RotateTo : public ActionInterval {
 public:
  RotateTo(float duration, float degrees) : ActionInterval(duration), to_(degrees) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  float to_;
  float start_ = 0;
  float diff_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  RotateBy(float duration, float degrees) : ActionInterval(duration), by_(degrees) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  float by_;
  float start_ = 0;
};

class FadeTo : public ActionInterval {
 public:
  FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), to_(opacity) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  uint8_t to_;
  uint8_t from_ = 255;
};

class FadeIn : public FadeTo {
 public:
  explicit FadeIn(float duration) : FadeTo(duration, 255) {}
  ActionPtr clone() const override;
};

class FadeOut : public FadeTo {
 public:
  explicit FadeOut(float duration) : FadeTo(duration, 0) {}
  ActionPtr clone() const override;
};

class TintTo : public ActionInterval {
 public:
  TintTo(float duration, Color3 to) : ActionInterval(duration), to_(to) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  Color3 to_;
  Color3 from_;
};

class TintBy : public ActionInterval {
 public:
  TintBy(float duration, int dr, int dg, int db) : ActionInterval(duration), dr_(dr), dg_(dg), db_(db) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  int dr_, dg_, db_;
  Color3 from_;
};

class DelayTime : public ActionInterval {
 public:
  explicit DelayTime(float duration) : ActionInterval(duration) {}
  ActionPtr clone() const override;
  void update(float) override {}
};

// Toggles visibility `times` times over the duration; restores the starting visibility when it ends.
class Blink : public ActionInterval {
 public:
  Blink(float duration, int times) : ActionInterval(duration), times_(times > 0 ? times : 1) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  int times_;
  bool original_ = true;
};

// ---- composites

class Sequence : public ActionInterval {
 public:
  explicit Sequence(std::vector<FiniteActionPtr> parts);
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  std::vector<FiniteActionPtr> parts_;
  std::vector<float> ends_;  // cumulative end time of each part
  size_t current_ = 0;
  bool currentStarted_ = false;
};

class Spawn : public ActionInterval {
 public:
  explicit Spawn(std::vector<FiniteActionPtr> parts);
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  std::vector<FiniteActionPtr> parts_;
  std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
 public:
  Repeat(FiniteActionPtr inner, unsigned times);
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  FiniteActionPtr inner_;
  unsigned times_;
  unsigned done_ = 0;
};

class RepeatForever : public Action {
 public:
  explicit RepeatForever(FiniteActionPtr inner) : inner_(std::move(inner)) {}
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  bool isDone() const override { return false; }
  void step(float dt) override;
  void stop() override;

 private:
  FiniteActionPtr inner_;
};

// Rate-shaped progress of an inner action: EaseIn t^rate, EaseOut t^(1/rate), EaseInOut both halves.
class EaseRate : public ActionInterval {
 public:
  enum class Kind { In, Out, InOut };
  EaseRate(Kind kind, FiniteActionPtr inner, float rate);
  ActionPtr clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  static float shape(Kind kind, float rate, float t);

 private:
  Kind kind_;
  FiniteActionPtr inner_;
  float rate_;
};

// ---- instants

class Place : public ActionInstant {
 public:
  explicit Place(Vec2 p) : p_(p) {}
  ActionPtr clone() const override;
  void update(float t) override;

 private:
  Vec2 p_;
};

class Show : public ActionInstant {
 public:
  ActionPtr clone() const override;
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  ActionPtr clone() const override;
  void update(float t) override;
};

// Removes the node with cleanup (it is destroyed at the end of the frame).
class RemoveSelf : public ActionInstant {
 public:
  ActionPtr clone() const override;
  void update(float t) override;
};

// Calls fn behind the error boundary; fn may stop actions or remove the node.
class CallFunc : public ActionInstant {
 public:
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
  ActionPtr clone() const override;
  void update(float t) override;

 private:
  std::function<void()> fn_;
};

// ---- builders
std::unique_ptr<MoveTo> moveTo(float d, Vec2 p);
std::unique_ptr<MoveBy> moveBy(float d, Vec2 delta);
std::unique_ptr<ScaleTo> scaleTo(float d, float s);
std::unique_ptr<ScaleTo> scaleTo(float d, float sx, float sy);
std::unique_ptr<ScaleBy> scaleBy(float d, float s);
std::unique_ptr<ScaleBy> scaleBy(float d, float sx, float sy);
std::unique_ptr<RotateTo> rotateTo(float d, float degrees);
std::unique_ptr<RotateBy> rotateBy(float d, float degrees);
std::unique_ptr<FadeTo> fadeTo(float d, uint8_t opacity);
std::unique_ptr<FadeIn> fadeIn(float d);
std::unique_ptr<FadeOut> fadeOut(float d);
std::unique_ptr<TintTo> tintTo(float d, Color3 c);
std::unique_ptr<TintBy> tintBy(float d, int dr, int dg, int db);
std::unique_ptr<DelayTime> delayTime(float d);
std::unique_ptr<Blink> blink(float d, int times);
std::unique_ptr<Place> place(Vec2 p);
std::unique_ptr<Show> show();
std::unique_ptr<Hide> hide();
std::unique_ptr<RemoveSelf> removeSelf();
std::unique_ptr<CallFunc> callFunc(std::function<void()> fn);
std::unique_ptr<Repeat> repeat(FiniteActionPtr inner, unsigned times);
std::unique_ptr<RepeatForever> repeatForever(FiniteActionPtr inner);
std::unique_ptr<EaseRate> easeIn(FiniteActionPtr inner, float rate);
std::unique_ptr<EaseRate> easeOut(FiniteActionPtr inner, float rate);
std::unique_ptr<EaseRate> easeInOut(FiniteActionPtr inner, float rate);

std::unique_ptr<Sequence> sequence(std::vector<FiniteActionPtr> parts);
std::unique_ptr<Spawn> spawn(std::vector<FiniteActionPtr> parts);
// sequence(a, b, c) / spawn(a, b, c) with any unique_ptr<finite action kind>.
template <typename... Ts>
requires(sizeof...(Ts) >= 1) std::unique_ptr<Sequence> sequence(std::unique_ptr<Ts>... parts) {
  std::vector<FiniteActionPtr> v;
  v.reserve(sizeof...(Ts));
  (v.push_back(FiniteActionPtr(std::move(parts))), ...);
  return sequence(std::move(v));
}
template <typename... Ts>
requires(sizeof...(Ts) >= 1) std::unique_ptr<Spawn> spawn(std::unique_ptr<Ts>... parts) {
  std::vector<FiniteActionPtr> v;
  v.reserve(sizeof...(Ts));
  (v.push_back(FiniteActionPtr(std::move(parts))), ...);
  return spawn(std::move(v));
}

}  // namespace engine
