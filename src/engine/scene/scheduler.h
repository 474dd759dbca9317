#pragma once
// The frame scheduler: repeating timers (interval, initial delay, repeat count), one-shot delayed calls and
// per-frame updates. Every entry has an owner and an id:
//  - a Node owner: the entry runs only while the node is running in the scene and is gone with the node
//    (cleanup or destruction);
//  - a LifetimeToken owner (a run object, a client): the entry always runs, and is gone once the token dies.
// A cancelled entry never fires again, even when it is cancelled from another callback of the same frame. A
// long frame fires a repeating timer at most kMaxCatchUp times; the rest of the backlog is dropped. Entries added
// during a frame first run on the next frame. Callbacks run behind engine::guard.
//
// Repeat count follows the usual convention: a timer fires `repeat + 1` times, or for ever with kRepeatForever.
// An interval of 0 fires every frame. The float handed to a callback is the time it stands for: the frame's dt
// for per-frame entries, the interval for repeating timers, the delay for a one-shot call.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

namespace engine {

class Scheduler {
 public:
  static constexpr int kMaxCatchUp = 5;

  using Callback = std::function<void(float dt)>;

  TimerId schedule(Callback fn, Node* owner, float interval, unsigned repeat = kRepeatForever, float delay = 0);
  TimerId schedule(Callback fn, LifetimeToken owner, float interval, unsigned repeat = kRepeatForever, float delay = 0);
  TimerId scheduleOnce(std::function<void()> fn, Node* owner, float delay);
  TimerId scheduleOnce(std::function<void()> fn, LifetimeToken owner, float delay);
  // Every frame, with the frame's dt.
  TimerId scheduleUpdate(Callback fn, Node* owner);
  TimerId scheduleUpdate(Callback fn, LifetimeToken owner);

  // Safe for unknown or finished ids.
  void unschedule(TimerId id);
  void unscheduleAllFor(const Node* owner);
  // Drops every entry (tests, restarts).
  void unscheduleAll();
  // Scheduled, not cancelled, owner alive, and fires again (a finished one-shot answers false).
  bool isScheduled(TimerId id) const;
  size_t entryCount() const;

  // Runs one frame's worth of entries.
  void update(float dt);

 private:
  struct Entry {
    TimerId id = 0;
    Callback fn;
    LifetimeToken token;
    Node* node = nullptr;  // read only after the token said the node is alive
    float interval = 0;
    float delay = 0;
    float elapsed = 0;
    unsigned repeat = 0;
    unsigned fired = 0;
    bool useDelay = false;
    bool everyFrame = false;
    bool dead = false;
  };
  TimerId add(Entry e);
  Entry* find(TimerId id);
  const Entry* find(TimerId id) const;
  void fire(Entry& e, float dt);

  // Kept sorted by id (ids only grow), so a lookup is a binary search and no map is needed.
  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  TimerId nextId_ = 1;
  bool updating_ = false;
};

}  // namespace engine
