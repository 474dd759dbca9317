#pragma once
// Touch, key and custom named events.
//
// Touch listeners are one-by-one: `began` returns true to claim the touch; moved, ended and cancelled then go to
// the claimers only. A swallowing claimer keeps the touch from every listener after it. Order of `began`:
//  1. fixed-priority listeners with a negative priority, lowest first;
//  2. scene-graph listeners (tied to a node), what is drawn on top first (reverse draw order);
//  3. fixed-priority listeners with priority >= 0, lowest first.
// Listeners of equal priority hear in the order they were added. A listener tied to a node hears a new touch only
// while that node is running in the scene and visible up to the root; a fixed listener with no node hears while
// its owner token lives. When a node is removed with cleanup its listeners go and a touch one of them claimed
// gets `cancelled` at once. Adding and removing listeners during dispatch is safe: a listener added during a
// dispatch first hears the next event, a removed one hears nothing more.
//
// Custom events: named, with a nlohmann::json payload, heard in fixed-priority order (lowest first, then the
// order added) by listeners whose owner lives. Key events: the back key (Escape on the desktop) and the menu key,
// heard in priority order until a handler takes the key.
// Every handler runs behind engine::guard.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/types.h"

namespace engine {

class Node;

using ListenerId = uint64_t;

struct Touch {
  int id = 0;
  Vec2 location;          // design canvas
  Vec2 previousLocation;  // at the previous event of this touch
  Vec2 startLocation;     // where it began
  Vec2 getLocation() const { return location; }
  Vec2 getPreviousLocation() const { return previousLocation; }
  Vec2 getStartLocation() const { return startLocation; }
  Vec2 getDelta() const { return location - previousLocation; }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchHandlers {
  std::function<bool(const Touch&)> began;  // absent: never claims
  std::function<void(const Touch&)> moved;
  std::function<void(const Touch&)> ended;
  std::function<void(const Touch&)> cancelled;
  bool swallow = false;
  // Without side effects: would `began` claim a touch that begins at this design point? Asked before a play
  // taps (reaches()); a listener without one is taken to claim touches on its own node only.
  std::function<bool(Vec2)> hits;
};

enum class KeyCode { Back, Menu };

class EventDispatcher {
 public:
  EventDispatcher();
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // ---- touches
  // Scene-graph priority: hears in the node's draw order (top first); owned by the node.
  ListenerId addTouchListener(Node* node, TouchHandlers handlers);
  // Fixed priority with a non-node owner.
  ListenerId addFixedTouchListener(int priority, TouchHandlers handlers, LifetimeToken owner);
  // Fixed priority tied to a node (hears only while the node is running and visible; goes with the node).
  ListenerId addFixedTouchListener(int priority, TouchHandlers handlers, Node* node);
  void setSwallowTouches(ListenerId id, bool swallow);
  // A disabled listener hears no new touch (a touch it already claimed goes on).
  void setEnabled(ListenerId id, bool enabled);

  // Feeds one touch event in design-canvas coordinates.
  void dispatchTouch(TouchPhase phase, int touchId, Vec2 location);
  // Cancels every touch a listener of this node claimed (its `cancelled` runs) and removes the node's listeners.
  void detachNode(const Node* node);
  // True when a touch beginning at `p` would be claimed by a listener of `node` before any listener that
  // swallows it: the node is visible in the running scene, a listener of it hits p, and nothing swallowing that
  // hears first hits p. Runs no handler.
  bool reaches(const Node& node, Vec2 p);
  // The node whose swallowing listener takes a touch beginning at `p` before any listener of `node` hears it, or
  // null (the touch reaches the node, or nothing swallows it). Runs no handler.
  const Node* takerBefore(const Node& node, Vec2 p);
  // Touches currently down.
  size_t activeTouchCount() const { return touches_.size(); }

  // ---- custom events
  ListenerId addCustomListener(const std::string& name, std::function<void(const nlohmann::json&)> fn,
                               LifetimeToken owner, int priority = 1);
  ListenerId addCustomListener(const std::string& name, std::function<void(const nlohmann::json&)> fn, Node* owner,
                               int priority = 1);
  void removeCustomListeners(const std::string& name);
  void dispatchCustom(const std::string& name, const nlohmann::json& data = nlohmann::json());

  // ---- keys
  ListenerId addKeyListener(std::function<void(KeyCode)> fn, LifetimeToken owner, int priority = 1);
  // Tied to a node: hears only while the node is running.
  ListenerId addKeyListener(std::function<void(KeyCode)> fn, Node* node, int priority = 1);
  // A handler that may take the key: when it returns true, no listener after it hears this press (the back key
  // closing a popup must not also ask to leave the game).
  ListenerId addKeyHandler(std::function<bool(KeyCode)> fn, LifetimeToken owner, int priority = 1);
  void dispatchKey(KeyCode key);

  // ---- any kind
  void removeListener(ListenerId id);
  bool hasListener(ListenerId id) const;
  // Drops every listener and active touch, without callbacks (tests, restarts).
  void removeAll();
  size_t listenerCount() const;

  // While one is held, released listeners stay in the list (dead, heard by no one) until the last hold ends: a
  // node tree taken down holds one, so the list is swept once for the whole screen rather than once for every
  // node of it that had a listener.
  class PurgeHold {
   public:
    explicit PurgeHold(EventDispatcher& events) : events_(events) { ++events_.holds_; }
    ~PurgeHold() {
      if (--events_.holds_ == 0 && events_.needPurge_) events_.purge();
    }
    PurgeHold(const PurgeHold&) = delete;
    PurgeHold& operator=(const PurgeHold&) = delete;

   private:
    EventDispatcher& events_;
  };

 private:
  // reaches() and takerBefore() in one walk: the swallowing taker before the node, and whether the node hears it.
  const Node* firstTaker(const Node& node, Vec2 p, bool& reached);
  enum class Kind { Touch, Custom, Key };
  struct Listener {
    ListenerId id = 0;
    Kind kind = Kind::Touch;
    int priority = 0;
    bool sceneGraph = false;
    bool enabled = true;
    bool dead = false;
    Node* node = nullptr;  // dereferenced only while `token` lives
    LifetimeToken token;
    std::string name;
    TouchHandlers touch;
    std::function<void(const nlohmann::json&)> custom;
    std::function<bool(KeyCode)> key;
  };
  struct ActiveTouch {
    Touch touch;
    std::vector<Listener*> claimers;
  };

  ListenerId add(std::unique_ptr<Listener> l);
  Listener* findListener(ListenerId id) const;
  bool usable(const Listener& l) const;
  void stampScene();
  // The usable touch listeners that would hear a new touch, in the order they hear it.
  void beganOrder(std::vector<Listener*>& order);
  void purge();
  ActiveTouch* findTouch(int id);
  // One reused buffer per dispatch depth, so a handler that dispatches again does not clobber its caller's list.
  std::vector<Listener*>& buffer();
  void release(Listener* l);

  std::vector<std::unique_ptr<Listener>> listeners_;
  std::vector<ActiveTouch> touches_;
  std::deque<std::vector<Listener*>> buffers_;  // deque: a nested dispatch adding one keeps ours in place
  ListenerId nextId_ = 1;
  uint64_t stamp_ = 0;
  int depth_ = 0;
  int holds_ = 0;  // PurgeHold
  bool needPurge_ = false;
};

}  // namespace engine
