/*
 * Changes a node's properties over time or at one instant, alone or in nested combinations. A step
 * turns frame time into a progress from 0 to 1, and update applies that progress to the target.
 * Sequence, Spawn, Repeat and EaseRate compute their children's progress themselves and call
 * update directly, so a child's own elapsed time stays unused there; RepeatForever instead steps
 * its child. startWithTarget has to come first, because it resets the run and samples the node's
 * starting values, and stop drops the target. A callback can stop the enclosing action in the
 * middle of an update, so containers test stopped_ before touching their state again.
 */
#include "engine/scene/actions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/error_boundary.h"

namespace engine {

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Rounds before clamping, so 254.6 becomes 255 and -3.2 becomes 0; without the clamp an
// out-of-range value would wrap in the cast.
uint8_t clampByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Deep copy: the new container owns separate children and shares no running state with the source.
// Elements must not be null, which the Sequence and Spawn constructors ensure by erasing empty
// parts.
template <typename T>
std::vector<FiniteActionPtr> cloneAll(const std::vector<FiniteActionPtr>& v) {
  std::vector<FiniteActionPtr> out;
  out.reserve(v.size());
  for (auto& a : v) out.push_back(a->cloneFinite());
  return out;
}

}  // namespace

// ---------------------------------------------------------------- bases

void Action::startWithTarget(Node* target) {
  // Clearing stopped_ is what lets a stopped action be started again, as Repeat does with its
  // inner action between rounds.
  target_ = target;
  stopped_ = false;
}

// Once target_ is null the leaf updates below do nothing, so a late update cannot reach the node.
// An override that still needs the node has to use it before calling this.
void Action::stop() {
  stopped_ = true;
  target_ = nullptr;
}

// The default has no effect, so an action that merely lets time pass needs no override.
void Action::update(float) {}

// The cast is unchecked: a finite action's clone() must itself return a finite action. Ownership
// passes straight from one pointer to the other.
std::unique_ptr<FiniteTimeAction> FiniteTimeAction::cloneFinite() const {
  ActionPtr c = clone();
  return FiniteActionPtr(static_cast<FiniteTimeAction*>(c.release()));
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
}

// A zero-length interval reads as done even before its first step, so a runner has to step first
// and ask afterwards, or the effect would be skipped.
bool ActionInterval::isDone() const { return elapsed_ >= duration_; }

void ActionInterval::step(float dt) {
  // A negative delta counts as zero, so time never runs backwards.
  elapsed_ += std::max(0.0f, dt);
  // Frame deltas summed in float can fall a hair short of the duration; that must not cost a whole frame.
  if (duration_ - elapsed_ <= 1e-5f) elapsed_ = std::max(elapsed_, duration_);
  // Progress is capped at 1 when a frame overshoots, while elapsed_ keeps the excess for
  // RepeatForever to carry over. A zero duration goes straight to 1 and avoids the division.
  float t = duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f;
  if (duration_ <= 0) elapsed_ = 0;  // a zero-length interval is done at once
  update(t);
}

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

// done_ is set before the effect runs, so code called from update already sees the action as
// finished.
void ActionInstant::step(float) {
  done_ = true;
  update(1);
}

// ---------------------------------------------------------------- interval actions

ActionPtr MoveTo::clone() const { return std::make_unique<MoveTo>(duration_, to_); }
// The start is read here and not at construction, so the move begins wherever the node stands when
// its turn comes.
void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
  delta_ = to_ - start_;
}
void MoveTo::update(float t) {
  if (target_) target_->setPosition(start_ + delta_ * t);
}

// Copies the configured offset only; the sampled start position is taken anew when the clone
// starts.
ActionPtr MoveBy::clone() const { return std::make_unique<MoveBy>(duration_, delta_); }
// Restarting samples the position again, so repeated rounds add up: an offset of 10 run three
// times moves the node by 30.
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}
void MoveBy::update(float t) {
  if (target_) target_->setPosition(start_ + delta_ * t);
}

ActionPtr ScaleTo::clone() const { return std::make_unique<ScaleTo>(duration_, endX_, endY_); }
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
  if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

// Passes the factors and not endX_ and endY_, which hold absolute scales computed for one
// particular start.
ActionPtr ScaleBy::clone() const { return std::make_unique<ScaleBy>(duration_, byX_, byY_); }
// Turns the factors into an absolute goal for ScaleTo's update: from scale 2 with factor 1.5 the
// goal is 3, and a second round would go on to 4.5. The base call must come first, since it
// samples startX_ and startY_.
void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}

ActionPtr RotateTo::clone() const { return std::make_unique<RotateTo>(duration_, to_); }
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Both angles are reduced to within one turn, and a difference above half a turn is then taken
  // the other way round. From 350 to 10 the difference is -340, which becomes 20, so the node
  // turns forward through 360 to 370 instead of almost a full turn back.
  start_ = std::fmod(target->getRotation(), 360.0f);
  diff_ = std::fmod(to_, 360.0f) - start_;
  if (diff_ > 180) diff_ -= 360;
  if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + diff_ * t);
}

ActionPtr RotateBy::clone() const { return std::make_unique<RotateBy>(duration_, by_); }
// The angle is not reduced here, so a turn of 720 degrees really makes two full rotations.
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + by_ * t);
}

ActionPtr FadeTo::clone() const { return std::make_unique<FadeTo>(duration_, to_); }
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}
void FadeTo::update(float t) {
  if (target_) target_->setOpacity(clampByte(lerp(from_, to_, t)));
}
ActionPtr FadeIn::clone() const { return std::make_unique<FadeIn>(duration_); }
ActionPtr FadeOut::clone() const { return std::make_unique<FadeOut>(duration_); }

ActionPtr TintTo::clone() const { return std::make_unique<TintTo>(duration_, to_); }
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}
// Channels are blended and rounded separately, always from the colour sampled at the start, so
// rounding errors do not build up from frame to frame.
void TintTo::update(float t) {
  if (!target_) return;
  target_->setColor(
      {clampByte(lerp(from_.r, to_.r, t)), clampByte(lerp(from_.g, to_.g, t)), clampByte(lerp(from_.b, to_.b, t))});
}

ActionPtr TintBy::clone() const { return std::make_unique<TintBy>(duration_, dr_, dg_, db_); }
void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}
// Offsets may be negative or pass the byte range; the result is clamped per channel, so 250 plus
// 20 stays at 255.
void TintBy::update(float t) {
  if (!target_) return;
  target_->setColor({clampByte(from_.r + dr_ * t), clampByte(from_.g + dg_ * t), clampByte(from_.b + db_ * t)});
}

ActionPtr DelayTime::clone() const { return std::make_unique<DelayTime>(duration_); }

ActionPtr Blink::clone() const { return std::make_unique<Blink>(duration_, times_); }
void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Remembered so that both the normal end and an early stop can give the node back the visibility
  // it had.
  original_ = target->isVisible();
}
void Blink::update(float t) {
  if (!target_) return;
  if (t >= 1) {
    target_->setVisible(original_);
    return;
  }
  // Each blink is hidden in its first half and shown in its second. With two blinks the slice is
  // 0.5: at t = 0.1 the node is hidden, at t = 0.3 it is visible.
  float slice = 1.0f / static_cast<float>(times_);
  float m = std::fmod(t, slice);
  target_->setVisible(m > slice / 2);
}
// Restores visibility when the blink is cut short in a hidden phase. This has to precede the base
// stop, which clears target_.
void Blink::stop() {
  if (target_) target_->setVisible(original_);
  ActionInterval::stop();
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence(std::vector<FiniteActionPtr> parts) : ActionInterval(0), parts_(std::move(parts)) {
  // Empty parts are dropped here so the other methods can dereference parts without a check. ends_
  // then holds running totals: durations 1, 0 and 2 give 1, 1 and 3.
  std::erase_if(parts_, [](const FiniteActionPtr& p) { return !p; });
  float sum = 0;
  for (auto& p : parts_) {
    sum += p->getDuration();
    ends_.push_back(sum);
  }
  duration_ = sum;
}

ActionPtr Sequence::clone() const { return std::make_unique<Sequence>(cloneAll<Sequence>(parts_)); }

// No part is started yet. Each one starts when its turn comes, so a MoveBy after a MoveTo samples
// the position the first one left.
void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}

// With durations 1, 0 and 2, t = 0.5 gives now = 1.5: the first two parts are completed in this
// one call and the third gets (1.5 - 1) / 2 = 0.25. Finished parts are not revisited, so t must
// not decrease during a run.
void Sequence::update(float t) {
  Node* target = target_;
  const float now = t * duration_;
  // Finish every part whose end lies at or before `now`, then advance the one that `now` falls into. Parts are
  // user code (CallFunc): after each one, a stop of this sequence ends the walk.
  while (current_ < parts_.size()) {
    FiniteTimeAction* part = parts_[current_].get();
    if (!currentStarted_) {
      part->startWithTarget(target);
      currentStarted_ = true;
    }
    const float begin = current_ == 0 ? 0 : ends_[current_ - 1];
    const float end = ends_[current_];
    const bool last = current_ + 1 == parts_.size();
    if (now >= end || (last && t >= 1)) {
      part->update(1);
      // If the part stopped this sequence, stop() has already dealt with the current part, so the
      // walk leaves without stopping it again or advancing.
      if (stopped_) return;
      if (!part->isStopped()) part->stop();
      ++current_;
      currentStarted_ = false;
      continue;
    }
    float d = end - begin;
    part->update(d > 0 ? (now - begin) / d : 1);
    return;
  }
}

// Only the current part can be running: earlier ones were stopped as they finished and later ones
// were never started.
void Sequence::stop() {
  if (current_ < parts_.size() && currentStarted_ && !parts_[current_]->isStopped()) parts_[current_]->stop();
  ActionInterval::stop();
}

// ---------------------------------------------------------------- Spawn

Spawn::Spawn(std::vector<FiniteActionPtr> parts) : ActionInterval(0), parts_(std::move(parts)) {
  std::erase_if(parts_, [](const FiniteActionPtr& p) { return !p; });
  float longest = 0;
  for (auto& p : parts_) longest = std::max(longest, p->getDuration());
  // The spawn lasts as long as its longest part; with no parts it is zero and the action ends on
  // its first step.
  duration_ = longest;
  finished_.assign(parts_.size(), false);
}

ActionPtr Spawn::clone() const { return std::make_unique<Spawn>(cloneAll<Spawn>(parts_)); }

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  finished_.assign(parts_.size(), false);
  // All parts start together, so they sample the node before any of them has changed it.
  for (auto& p : parts_) p->startWithTarget(target);
}

void Spawn::update(float t) {
  const float now = t * duration_;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (finished_[i]) continue;
    FiniteTimeAction* part = parts_[i].get();
    float d = part->getDuration();
    // Common time is converted to the part's own progress. With parts of 1 and 4 seconds, t = 0.5
    // means now = 2: the short part is capped at 1 and finishes, the long one gets 0.5.
    float pt = d > 0 ? std::min(1.0f, now / d) : 1.0f;
    part->update(pt);
    if (stopped_) return;
    if (pt >= 1) {
      // Marks the part so that later updates and stop() leave it alone; otherwise an instant
      // effect would be applied again on each frame.
      finished_[i] = true;
      if (!part->isStopped()) part->stop();
    }
  }
}

void Spawn::stop() {
  for (size_t i = 0; i < parts_.size(); ++i)
    if (!finished_[i] && !parts_[i]->isStopped()) parts_[i]->stop();
  ActionInterval::stop();
}

// ---------------------------------------------------------------- Repeat

Repeat::Repeat(FiniteActionPtr inner, unsigned times)
    : ActionInterval(inner ? inner->getDuration() * static_cast<float>(times) : 0),
      inner_(std::move(inner)),
      times_(inner_ ? times : 0) {}

ActionPtr Repeat::clone() const { return std::make_unique<Repeat>(inner_ ? inner_->cloneFinite() : nullptr, times_); }

// A null inner action gives zero rounds and a zero duration, so such a repeat finishes without
// doing anything.
void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  done_ = 0;
  if (inner_ && times_ > 0) inner_->startWithTarget(target);
}

void Repeat::update(float t) {
  if (!inner_ || times_ == 0) return;
  // With an inner duration of 0.5 and four rounds, t = 0.6 gives now = 1.2: two rounds are
  // completed and the third gets (1.2 - 1.0) / 0.5 = 0.4. A zero inner duration runs all rounds in
  // the loop, so the division after it is never reached with d = 0.
  const float d = inner_->getDuration();
  const float now = t * duration_;
  // Complete every round that `now` has passed, each with a full update(1), so a round's end state (and any
  // CallFunc in it) happens exactly once per round even in a long frame.
  while (done_ < times_ && (d <= 0 || t >= 1 || now >= d * static_cast<float>(done_ + 1))) {
    inner_->update(1);
    if (stopped_) return;
    if (!inner_->isStopped()) inner_->stop();
    ++done_;
    // Starting again hands back the target that stop() cleared and makes the inner action sample
    // its new start values.
    if (done_ < times_) inner_->startWithTarget(target_);
  }
  if (done_ < times_) inner_->update(std::clamp((now - d * static_cast<float>(done_)) / d, 0.0f, 1.0f));
}

void Repeat::stop() {
  if (inner_ && done_ < times_ && !inner_->isStopped()) inner_->stop();
  ActionInterval::stop();
}

// ---------------------------------------------------------------- RepeatForever

ActionPtr RepeatForever::clone() const {
  return std::make_unique<RepeatForever>(inner_ ? inner_->cloneFinite() : nullptr);
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  if (inner_) inner_->startWithTarget(target);
}

// Runs its inner action through step and isDone, so the inner action keeps its own clock. At most
// one restart happens per call, even when a round has no duration, so this cannot loop endlessly
// within a frame.
void RepeatForever::step(float dt) {
  if (!inner_) return;
  Node* target = target_;
  inner_->step(dt);
  if (stopped_ || !inner_->isDone()) return;
  // Next round, carrying the overshoot; a frame longer than a round skips whole rounds instead of looping.
  const float d = inner_->getDuration();
  auto* interval = dynamic_cast<ActionInterval*>(inner_.get());
  // For a round of 0.5 and an elapsed time of 1.7, the remainder of 1.2 / 0.5 is 0.2, and the new
  // round starts 0.2 in. An inner action that is not an interval has no overshoot to carry. The
  // value must be read before the restart resets the elapsed time.
  float over = interval && d > 0 ? std::fmod(interval->getElapsed() - d, d) : 0;
  inner_->startWithTarget(target);
  if (over > 0) inner_->step(over);
}

void RepeatForever::stop() {
  if (inner_ && !inner_->isStopped()) inner_->stop();
  Action::stop();
}

// ---------------------------------------------------------------- EaseRate

EaseRate::EaseRate(Kind kind, FiniteActionPtr inner, float rate)
    : ActionInterval(inner ? inner->getDuration() : 0), kind_(kind), inner_(std::move(inner)), rate_(rate) {}

ActionPtr EaseRate::clone() const {
  return std::make_unique<EaseRate>(kind_, inner_ ? inner_->cloneFinite() : nullptr, rate_);
}

void EaseRate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (inner_) inner_->startWithTarget(target);
}

// The ends are returned exactly, so the inner action starts and lands on its precise values
// whatever the rate. With rate 2, t = 0.5 gives 0.25 for In and about 0.71 for Out; InOut maps
// 0.25 to 0.125 and 0.75 to 0.875, two mirrored halves that meet at 0.5.
float EaseRate::shape(Kind kind, float rate, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (kind) {
    case Kind::In:
      return std::pow(t, rate);
    case Kind::Out:
      return std::pow(t, 1.0f / rate);
    case Kind::InOut: {
      float u = t * 2;
      if (u < 1) return 0.5f * std::pow(u, rate);
      return 1.0f - 0.5f * std::pow(2.0f - u, rate);
    }
  }
  return t;
}

void EaseRate::update(float t) {
  if (inner_) inner_->update(shape(kind_, rate_, t));
}

// The inner action is stopped too, so one that restores state on stop, such as Blink, can do so
// when the easing is interrupted.
void EaseRate::stop() {
  if (inner_ && !inner_->isStopped()) inner_->stop();
  ActionInterval::stop();
}

// ---------------------------------------------------------------- instants

ActionPtr Place::clone() const { return std::make_unique<Place>(p_); }
void Place::update(float) {
  if (target_) target_->setPosition(p_);
}

ActionPtr Show::clone() const { return std::make_unique<Show>(); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

ActionPtr Hide::clone() const { return std::make_unique<Hide>(); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

ActionPtr RemoveSelf::clone() const { return std::make_unique<RemoveSelf>(); }
void RemoveSelf::update(float) {
  if (target_) target_->removeFromParent();
}

ActionPtr CallFunc::clone() const { return std::make_unique<CallFunc>(fn_); }
// The target test keeps the callback from running after a stop, although the function itself
// receives no node.
void CallFunc::update(float) {
  if (!fn_ || !target_) return;
  guard("action callback", [&] { fn_(); });
}

// ---------------------------------------------------------------- builders

std::unique_ptr<MoveTo> moveTo(float d, Vec2 p) { return std::make_unique<MoveTo>(d, p); }
std::unique_ptr<MoveBy> moveBy(float d, Vec2 delta) { return std::make_unique<MoveBy>(d, delta); }
std::unique_ptr<ScaleTo> scaleTo(float d, float s) { return std::make_unique<ScaleTo>(d, s); }
std::unique_ptr<ScaleTo> scaleTo(float d, float sx, float sy) { return std::make_unique<ScaleTo>(d, sx, sy); }
std::unique_ptr<ScaleBy> scaleBy(float d, float s) { return std::make_unique<ScaleBy>(d, s); }
std::unique_ptr<ScaleBy> scaleBy(float d, float sx, float sy) { return std::make_unique<ScaleBy>(d, sx, sy); }
std::unique_ptr<RotateTo> rotateTo(float d, float degrees) { return std::make_unique<RotateTo>(d, degrees); }
std::unique_ptr<RotateBy> rotateBy(float d, float degrees) { return std::make_unique<RotateBy>(d, degrees); }
std::unique_ptr<FadeTo> fadeTo(float d, uint8_t opacity) { return std::make_unique<FadeTo>(d, opacity); }
std::unique_ptr<FadeIn> fadeIn(float d) { return std::make_unique<FadeIn>(d); }
std::unique_ptr<FadeOut> fadeOut(float d) { return std::make_unique<FadeOut>(d); }
std::unique_ptr<TintTo> tintTo(float d, Color3 c) { return std::make_unique<TintTo>(d, c); }
std::unique_ptr<TintBy> tintBy(float d, int dr, int dg, int db) { return std::make_unique<TintBy>(d, dr, dg, db); }
std::unique_ptr<DelayTime> delayTime(float d) { return std::make_unique<DelayTime>(d); }
std::unique_ptr<Blink> blink(float d, int times) { return std::make_unique<Blink>(d, times); }
std::unique_ptr<Place> place(Vec2 p) { return std::make_unique<Place>(p); }
std::unique_ptr<Show> show() { return std::make_unique<Show>(); }
std::unique_ptr<Hide> hide() { return std::make_unique<Hide>(); }
std::unique_ptr<RemoveSelf> removeSelf() { return std::make_unique<RemoveSelf>(); }
std::unique_ptr<CallFunc> callFunc(std::function<void()> fn) { return std::make_unique<CallFunc>(std::move(fn)); }
// Takes ownership of the inner action; clone it first if it is to be used elsewhere too.
std::unique_ptr<Repeat> repeat(FiniteActionPtr inner, unsigned times) {
  return std::make_unique<Repeat>(std::move(inner), times);
}
std::unique_ptr<RepeatForever> repeatForever(FiniteActionPtr inner) {
  return std::make_unique<RepeatForever>(std::move(inner));
}
std::unique_ptr<EaseRate> easeIn(FiniteActionPtr inner, float rate) {
  return std::make_unique<EaseRate>(EaseRate::Kind::In, std::move(inner), rate);
}
std::unique_ptr<EaseRate> easeOut(FiniteActionPtr inner, float rate) {
  return std::make_unique<EaseRate>(EaseRate::Kind::Out, std::move(inner), rate);
}
std::unique_ptr<EaseRate> easeInOut(FiniteActionPtr inner, float rate) {
  return std::make_unique<EaseRate>(EaseRate::Kind::InOut, std::move(inner), rate);
}
// Parts are move-only pointers, so the caller gives them up here; null entries are allowed and are
// dropped by the constructor.
std::unique_ptr<Sequence> sequence(std::vector<FiniteActionPtr> parts) {
  return std::make_unique<Sequence>(std::move(parts));
}
std::unique_ptr<Spawn> spawn(std::vector<FiniteActionPtr> parts) { return std::make_unique<Spawn>(std::move(parts)); }

}  // namespace engine
