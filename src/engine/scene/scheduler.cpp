#include "engine/scene/scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/error_boundary.h"

namespace engine {

namespace {
// Frame deltas are summed in float; without a little slack 60 steps of 1/60 s can fall just short of 1 s and a
// timer would fire one frame late.
constexpr float kSlack = 1e-5f;
}  // namespace

TimerId Scheduler::add(Entry e) {
  e.id = nextId_++;
  TimerId id = e.id;
  if (updating_)
    pending_.push_back(std::move(e));
  else
    entries_.push_back(std::move(e));
  return id;
}

TimerId Scheduler::schedule(Callback fn, Node* owner, float interval, unsigned repeat, float delay) {
  if (!fn || !owner || owner->isCleanedUp()) return 0;
  Entry e;
  e.fn = std::move(fn);
  e.token = owner->lifetimeToken();
  e.node = owner;
  e.interval = std::max(0.0f, interval);
  e.repeat = repeat;
  e.delay = std::max(0.0f, delay);
  e.useDelay = delay > 0;
  return add(std::move(e));
}

TimerId Scheduler::schedule(Callback fn, LifetimeToken owner, float interval, unsigned repeat, float delay) {
  if (!fn || !owner.alive()) return 0;
  Entry e;
  e.fn = std::move(fn);
  e.token = std::move(owner);
  e.interval = std::max(0.0f, interval);
  e.repeat = repeat;
  e.delay = std::max(0.0f, delay);
  e.useDelay = delay > 0;
  return add(std::move(e));
}

TimerId Scheduler::scheduleOnce(std::function<void()> fn, Node* owner, float delay) {
  if (!fn) return 0;
  return schedule([f = std::move(fn)](float) { f(); }, owner, std::max(0.0f, delay), 0, 0);
}

TimerId Scheduler::scheduleOnce(std::function<void()> fn, LifetimeToken owner, float delay) {
  if (!fn) return 0;
  return schedule([f = std::move(fn)](float) { f(); }, std::move(owner), std::max(0.0f, delay), 0, 0);
}

TimerId Scheduler::scheduleUpdate(Callback fn, Node* owner) {
  TimerId id = schedule(std::move(fn), owner, 0, kRepeatForever, 0);
  if (Entry* e = find(id)) e->everyFrame = true;
  return id;
}

TimerId Scheduler::scheduleUpdate(Callback fn, LifetimeToken owner) {
  TimerId id = schedule(std::move(fn), std::move(owner), 0, kRepeatForever, 0);
  if (Entry* e = find(id)) e->everyFrame = true;
  return id;
}

Scheduler::Entry* Scheduler::find(TimerId id) {
  return const_cast<Entry*>(static_cast<const Scheduler*>(this)->find(id));
}

const Scheduler::Entry* Scheduler::find(TimerId id) const {
  if (id == 0) return nullptr;
  auto byId = [](const Entry& e, TimerId v) { return e.id < v; };
  for (const auto* list : {&entries_, &pending_}) {
    auto it = std::lower_bound(list->begin(), list->end(), id, byId);
    if (it != list->end() && it->id == id) return &*it;
  }
  return nullptr;
}

void Scheduler::unschedule(TimerId id) {
  if (Entry* e = find(id)) e->dead = true;
}

void Scheduler::unscheduleAllFor(const Node* owner) {
  if (!owner) return;
  for (auto* list : {&entries_, &pending_})
    for (auto& e : *list)
      if (e.node == owner) e.dead = true;
}

void Scheduler::unscheduleAll() {
  for (auto* list : {&entries_, &pending_})
    for (auto& e : *list) e.dead = true;
  if (!updating_) {
    entries_.clear();
    pending_.clear();
  }
}

bool Scheduler::isScheduled(TimerId id) const {
  const Entry* e = find(id);
  return e && !e->dead && e->token.alive();
}

size_t Scheduler::entryCount() const {
  size_t n = 0;
  for (const auto* list : {&entries_, &pending_})
    for (auto& e : *list)
      if (!e.dead && e.token.alive()) ++n;
  return n;
}

void Scheduler::fire(Entry& e, float dt) {
  ++e.fired;
  // A finished timer is marked before its call, so a callback that asks whether it is still scheduled gets the
  // truth and a re-entrant unschedule is harmless.
  if (e.repeat != kRepeatForever && e.fired > e.repeat) e.dead = true;
  guard("timer", [&] { e.fn(dt); });
}

void Scheduler::update(float dt) {
  if (updating_) return;  // a callback driving the scheduler again would run entries twice
  if (dt < 0) dt = 0;
  updating_ = true;
  // New entries go to pending_ while this runs, so entries_ never moves under a running callback.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (e.dead) continue;
    if (!e.token.alive()) {
      e.dead = true;
      continue;
    }
    if (e.node && !e.node->isRunning()) continue;  // paused with its node
    if (e.everyFrame || (!e.useDelay && e.interval <= 0)) {
      fire(e, dt);
      continue;
    }
    e.elapsed += dt;
    for (int fires = 0; !e.dead;) {
      const float due = e.useDelay ? e.delay : e.interval;
      if (e.elapsed + kSlack < due) break;
      if (fires == kMaxCatchUp) {
        // Drop the backlog but keep the phase.
        e.elapsed = due > 0 ? std::fmod(e.elapsed, due) : 0;
        break;
      }
      e.elapsed = std::max(0.0f, e.elapsed - due);
      e.useDelay = false;
      fire(e, due > 0 ? due : dt);
      ++fires;
      // The callback may have cancelled this timer, ended its owner or taken its node out of the scene.
      if (e.dead) break;
      if (!e.token.alive()) {
        e.dead = true;
        break;
      }
      if (e.node && !e.node->isRunning()) break;
      if (e.interval <= 0) break;  // a delayed per-frame entry: once per frame from now on
    }
  }
  std::erase_if(entries_, [](const Entry& e) { return e.dead; });
  for (auto& p : pending_)
    if (!p.dead) entries_.push_back(std::move(p));
  pending_.clear();
  updating_ = false;
}

}  // namespace engine
