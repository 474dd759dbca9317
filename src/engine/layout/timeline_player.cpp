/*
 * Plays named timelines by writing interpolated key values into the nodes their tracks name. The
 * constructor sorts the keys and looks up the targets; play() picks a timeline, shows its start at
 * once and schedules a tick, and each tick runs step(), which advances the time and calls apply().
 * At most one timeline runs at a time, held as an index in playing_, with -1 for none. Targets are
 * weak handles, so a track whose node is absent is skipped.
 */
#include "engine/layout/timeline_player.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/sprite.h"

namespace engine {

namespace {

float eased(float f, TimelineEase e) {
  switch (e) {
    case TimelineEase::Linear:
      return f;
    case TimelineEase::In:
      return f * f;
    case TimelineEase::Out:
      return 1 - (1 - f) * (1 - f);
    case TimelineEase::InOut:
      return f < 0.5f ? 2 * f * f : 1 - 2 * (1 - f) * (1 - f);
  }
  return f;
}

// The difference is taken as int, so falling values work: 200 to 100 at 0.25 gives 175.
uint8_t lerp8(uint8_t a, uint8_t b, float f) { return static_cast<uint8_t>(std::lround(a + (b - a) * f)); }

Node* findByName(Node* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->getName() == name) return root;
  return root->findDescendant(name);
}

}  // namespace

TimelinePlayer::TimelinePlayer(std::vector<Timeline> timelines, Node* root)
    : timelines_(std::move(timelines)), root_(root) {
  for (auto& tl : timelines_) {
    for (auto& tr : tl.tracks) {
      std::sort(tr.keys.begin(), tr.keys.end(),
                [](const TimelineKey& a, const TimelineKey& b) { return a.time < b.time; });
      // Relies on the sort above, which puts the latest key last. A given duration longer than the
      // keys is kept, so the final values hold until it runs out.
      if (!tr.keys.empty()) tl.duration = std::max(tl.duration, tr.keys.back().time);
    }
  }
  resolve();
}

TimelinePlayer::~TimelinePlayer() {
  life_.end();
  // The director may already be gone at shutdown, so it is asked for only while alive.
  if (tick_ != 0 && directorAlive()) director().scheduler().unschedule(tick_);
}

void TimelinePlayer::resolve() {
  Node* root = root_.get();
  for (auto& tl : timelines_) {
    for (auto& tr : tl.tracks) tr.target = WeakHandle<Node>(findByName(root, tr.node));
  }
}

// Looks every track up again by name below the new root; a running timeline keeps its time and
// goes on with the new nodes.
void TimelinePlayer::setRootNode(Node* root) {
  root_ = WeakHandle<Node>(root);
  resolve();
}

bool TimelinePlayer::has(const std::string& name) const {
  return std::any_of(timelines_.begin(), timelines_.end(), [&](const Timeline& t) { return t.name == name; });
}

std::vector<std::string> TimelinePlayer::names() const {
  std::vector<std::string> out;
  for (const auto& t : timelines_) out.push_back(t.name);
  return out;
}

float TimelinePlayer::duration(const std::string& name) const {
  for (const auto& t : timelines_) {
    if (t.name == name) return t.duration;
  }
  return 0;
}

std::string TimelinePlayer::running() const {
  return playing_ >= 0 ? timelines_[static_cast<size_t>(playing_)].name : std::string();
}

bool TimelinePlayer::play(const std::string& name) {
  int found = -1;
  for (size_t i = 0; i < timelines_.size(); ++i) {
    if (timelines_[i].name == name) found = static_cast<int>(i);
  }
  // An unknown name leaves a timeline that is already running untouched.
  if (found < 0) return false;
  playing_ = found;
  time_ = 0;
  apply(timelines_[static_cast<size_t>(found)], 0);
  // A tick still scheduled from an earlier timeline is reused, so switching timelines never
  // doubles the speed.
  if (tick_ == 0 && directorAlive()) {
    tick_ = director().scheduler().scheduleUpdate([this](float dt) { step(dt); }, life_.token());
  }
  // With no length there is nothing to wait for: the finish callback runs before play() returns.
  if (timelines_[static_cast<size_t>(found)].duration <= 0) step(0);
  return true;
}

// Nodes keep the values last applied, and the finish callback is not called.
void TimelinePlayer::stop() {
  playing_ = -1;
  if (tick_ != 0 && directorAlive()) director().scheduler().unschedule(tick_);
  tick_ = 0;
}

void TimelinePlayer::step(float dt) {
  if (playing_ < 0) return;
  const Timeline& tl = timelines_[static_cast<size_t>(playing_)];
  time_ += dt;
  if (time_ < tl.duration) {
    apply(tl, time_);
    return;
  }
  // Applies the exact end, however far the last tick overshot it.
  apply(tl, tl.duration);
  std::string name = tl.name;
  // Stops before the callback, so a timeline the callback starts is not cancelled here. The name
  // and the function are copied first because the callback may change the player.
  stop();
  if (onFinished_) {
    auto fn = onFinished_;
    guard("timeline finished", [&] { fn(name); });
  }
}

void TimelinePlayer::apply(const Timeline& tl, float t) {
  for (const auto& tr : tl.tracks) {
    Node* n = tr.target.get();
    if (!n || tr.keys.empty()) continue;
    // The stretch [k0, k1] around t; before the first key the first value holds, after the last the last.
    size_t i1 = 0;
    while (i1 < tr.keys.size() && tr.keys[i1].time < t) ++i1;
    // Keys at 1 and 3 with t = 1.5 give k0 = 1, k1 = 3 and f = 0.25. Outside the keys both
    // references meet on the same key, the span is 0 and f becomes 1.
    const TimelineKey& k1 = tr.keys[std::min(i1, tr.keys.size() - 1)];
    const TimelineKey& k0 = tr.keys[i1 == 0 ? 0 : std::min(i1, tr.keys.size()) - 1];
    float span = k1.time - k0.time;
    float f = span > 0 ? std::clamp((t - k0.time) / span, 0.0f, 1.0f) : 1.0f;
    // The easing comes from the key being approached, not the one being left.
    f = eased(f, k1.ease);
    // Flags and frames step: the last key reached holds.
    const TimelineKey& held = (f >= 1 || t >= k1.time) ? k1 : k0;
    switch (tr.property) {
      case TimelineProperty::Position:
        n->setPosition(k0.x + (k1.x - k0.x) * f, k0.y + (k1.y - k0.y) * f);
        break;
      case TimelineProperty::Scale:
        n->setScale(k0.x + (k1.x - k0.x) * f, k0.y + (k1.y - k0.y) * f);
        break;
      case TimelineProperty::Rotation:
        n->setRotation(k0.x + (k1.x - k0.x) * f);
        break;
      case TimelineProperty::Opacity:
        // Clamped before narrowing, since a key value such as 300 would otherwise wrap round.
        n->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(k0.x + (k1.x - k0.x) * f), 0L, 255L)));
        break;
      case TimelineProperty::Color:
        n->setColor(
            {lerp8(k0.color.r, k1.color.r, f), lerp8(k0.color.g, k1.color.g, f), lerp8(k0.color.b, k1.color.b, f)});
        break;
      case TimelineProperty::Visible:
        n->setVisible(held.flag);
        break;
      case TimelineProperty::Frame:
        // Runs on every tick, so the frame is set only when its name differs; a node that is no
        // Sprite is passed over.
        if (auto* s = dynamic_cast<Sprite*>(n); s && s->getSpriteFrameName() != held.text) s->setSpriteFrame(held.text);
        break;
    }
  }
}

}  // namespace engine
