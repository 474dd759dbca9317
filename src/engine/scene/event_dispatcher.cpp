/*
 * Keeps touch, key and custom-event listeners in one list ordered by id and calls them in the
 * order each kind of event asks for. A dispatch raises depth_, collects the listeners into the
 * buffer of that depth, sorts them and calls them under guard, checking again before each call
 * that the listener is still usable. Removal only marks a listener dead; purge frees it once no
 * dispatch and no PurgeHold is open, because collected lists and touch claims are raw pointers. A
 * claimed touch stays in touches_ until its end or cancel arrives, or removeAll clears it.
 */
#include "engine/scene/event_dispatcher.h"

#include <algorithm>

#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/node.h"

namespace engine {

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

// ---------------------------------------------------------------- registration

ListenerId EventDispatcher::add(std::unique_ptr<Listener> l) {
  // nextId_ starts at 1 and only grows, so appending keeps the list sorted for findListener, and 0
  // is free to mean that a registration was refused.
  l->id = nextId_++;
  // The count lets Node::cleanup skip the dispatcher for a node without listeners and lets
  // detachNode stop its search early.
  if (l->node) ++l->node->listenerRefs_;
  ListenerId id = l->id;
  listeners_.push_back(std::move(l));
  return id;
}

ListenerId EventDispatcher::addTouchListener(Node* node, TouchHandlers handlers) {
  if (!node || node->isCleanedUp()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Touch;
  l->sceneGraph = true;
  l->node = node;
  // The token tells whether the raw node pointer may still be followed; once the node's lifetime
  // ends, the listener is no longer usable.
  l->token = node->lifetimeToken();
  l->touch = std::move(handlers);
  return add(std::move(l));
}

ListenerId EventDispatcher::addFixedTouchListener(int priority, TouchHandlers handlers, LifetimeToken owner) {
  if (!owner.alive()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Touch;
  l->priority = priority;
  l->token = std::move(owner);
  l->touch = std::move(handlers);
  return add(std::move(l));
}

ListenerId EventDispatcher::addFixedTouchListener(int priority, TouchHandlers handlers, Node* node) {
  if (!node || node->isCleanedUp()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Touch;
  l->priority = priority;
  l->node = node;
  l->token = node->lifetimeToken();
  l->touch = std::move(handlers);
  return add(std::move(l));
}

ListenerId EventDispatcher::addCustomListener(const std::string& name, std::function<void(const nlohmann::json&)> fn,
                                              LifetimeToken owner, int priority) {
  if (!fn || !owner.alive()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Custom;
  l->priority = priority;
  l->name = name;
  l->token = std::move(owner);
  l->custom = std::move(fn);
  return add(std::move(l));
}

ListenerId EventDispatcher::addCustomListener(const std::string& name, std::function<void(const nlohmann::json&)> fn,
                                              Node* owner, int priority) {
  if (!fn || !owner || owner->isCleanedUp()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Custom;
  l->priority = priority;
  l->name = name;
  l->node = owner;
  l->token = owner->lifetimeToken();
  l->custom = std::move(fn);
  return add(std::move(l));
}

ListenerId EventDispatcher::addKeyListener(std::function<void(KeyCode)> fn, LifetimeToken owner, int priority) {
  if (!fn) return 0;
  // A plain listener becomes a handler that never takes the key, so the listeners after it still
  // hear it.
  return addKeyHandler([fn = std::move(fn)](KeyCode k) {
    fn(k);
    return false;
  }, std::move(owner), priority);
}

ListenerId EventDispatcher::addKeyListener(std::function<void(KeyCode)> fn, Node* node, int priority) {
  if (!fn || !node || node->isCleanedUp()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Key;
  l->priority = priority;
  l->node = node;
  l->token = node->lifetimeToken();
  l->key = [fn = std::move(fn)](KeyCode k) {
    fn(k);
    return false;
  };
  return add(std::move(l));
}

ListenerId EventDispatcher::addKeyHandler(std::function<bool(KeyCode)> fn, LifetimeToken owner, int priority) {
  if (!fn || !owner.alive()) return 0;
  auto l = std::make_unique<Listener>();
  l->kind = Kind::Key;
  l->priority = priority;
  l->token = std::move(owner);
  l->key = std::move(fn);
  return add(std::move(l));
}

EventDispatcher::Listener* EventDispatcher::findListener(ListenerId id) const {
  if (id == 0) return nullptr;
  // Ids grow with the list, so the list is sorted by id.
  auto it = std::lower_bound(listeners_.begin(), listeners_.end(), id,
                             [](const std::unique_ptr<Listener>& l, ListenerId v) { return l->id < v; });
  // For an id that was already purged the search lands on the next larger one or on the end, hence
  // the test for equality.
  return it != listeners_.end() && (*it)->id == id ? it->get() : nullptr;
}

void EventDispatcher::setSwallowTouches(ListenerId id, bool swallow) {
  if (Listener* l = findListener(id)) l->touch.swallow = swallow;
}

void EventDispatcher::setEnabled(ListenerId id, bool enabled) {
  if (Listener* l = findListener(id)) l->enabled = enabled;
}

// Marks the listener and leaves its memory to purge, since a running dispatch may still hold a
// pointer to it. The early return keeps a second release from lowering the node's count twice.
void EventDispatcher::release(Listener* l) {
  if (l->dead) return;
  l->dead = true;
  needPurge_ = true;
  // The token is tested before the count is touched: a listener can outlive its node until the
  // next purge.
  if (l->node && l->token.alive() && l->node->listenerRefs_ > 0) --l->node->listenerRefs_;
}

void EventDispatcher::removeListener(ListenerId id) {
  if (Listener* l = findListener(id)) release(l);
  if (depth_ == 0) purge();
}

void EventDispatcher::removeCustomListeners(const std::string& name) {
  for (auto& l : listeners_)
    if (l->kind == Kind::Custom && l->name == name) release(l.get());
  if (depth_ == 0) purge();
}

bool EventDispatcher::hasListener(ListenerId id) const {
  const Listener* l = findListener(id);
  return l && usable(*l);
}

size_t EventDispatcher::listenerCount() const {
  size_t n = 0;
  for (auto& l : listeners_)
    if (usable(*l)) ++n;
  return n;
}

void EventDispatcher::removeAll() {
  for (auto& l : listeners_) release(l.get());
  touches_.clear();
  if (depth_ == 0) purge();
}

bool EventDispatcher::usable(const Listener& l) const { return !l.dead && l.token.alive(); }

void EventDispatcher::purge() {
  // Only between dispatches: a handler being run must never be freed under itself.
  if (depth_ > 0 || holds_ > 0) return;
  needPurge_ = false;
  // Claims go first: usable reads the listener, so this must run before the erase below frees it.
  for (auto& t : touches_) std::erase_if(t.claimers, [this](Listener* l) { return !usable(*l); });
  std::erase_if(listeners_, [this](const std::unique_ptr<Listener>& l) { return !usable(*l); });
}

std::vector<EventDispatcher::Listener*>& EventDispatcher::buffer() {
  while (buffers_.size() < static_cast<size_t>(depth_)) buffers_.emplace_back();
  // Callers raise depth_ before asking, so depth 1 gets buffers_[0] and a dispatch nested in it
  // gets buffers_[1].
  auto& b = buffers_[static_cast<size_t>(depth_) - 1];
  b.clear();
  return b;
}

EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
  for (auto& t : touches_)
    if (t.touch.id == id) return &t;
  return nullptr;
}

// ---------------------------------------------------------------- touches

namespace {

// Stamps every node of the running scene that is visible up to the root with its place in draw order.
void stampTree(Node* n, uint64_t stamp, uint32_t& order) {
  // A hidden or stopped node ends the walk for its whole subtree. The numbers follow the order of
  // Node::visit: with children at z -1 and 0, the first child gets 0, the node itself 1 and the
  // second child 2.
  if (!n->isVisible() || !n->isRunning()) return;
  const auto& ch = n->getChildren();
  size_t i = 0;
  for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) stampTree(ch[i].get(), stamp, order);
  n->touchStamp_ = stamp;
  n->touchOrder_ = order++;
  for (; i < ch.size(); ++i) stampTree(ch[i].get(), stamp, order);
}

}  // namespace

void EventDispatcher::stampScene() {
  // A new stamp value outdates the marks of earlier walks, so they need no clearing.
  ++stamp_;
  if (!directorAlive()) return;
  if (Scene* s = director().getRunningScene()) {
    uint32_t order = 0;
    stampTree(s, stamp_, order);
  }
}

void EventDispatcher::beganOrder(std::vector<Listener*>& order) {
  bool needStamp = false;
  for (auto& l : listeners_) {
    if (l->kind != Kind::Touch || !l->enabled || !usable(*l)) continue;
    order.push_back(l.get());
    if (l->node) needStamp = true;
  }
  if (needStamp) stampScene();
  // Nodes not in the running scene, or hidden somewhere up the tree, were not stamped: they hear nothing.
  std::erase_if(order, [this](Listener* l) { return l->node && l->node->touchStamp_ != stamp_; });
  // Groups are compared first: fixed priorities -5 and -1 (group 0), a node's listener (group 1),
  // then fixed 0 and 3 (group 2) are heard in just that order.
  auto group = [](const Listener* l) { return l->sceneGraph ? 1 : (l->priority < 0 ? 0 : 2); };
  std::sort(order.begin(), order.end(), [&](const Listener* a, const Listener* b) {
    int ga = group(a), gb = group(b);
    if (ga != gb) return ga < gb;
    if (ga == 1) {
      if (a->node->touchOrder_ != b->node->touchOrder_) return a->node->touchOrder_ > b->node->touchOrder_;
    } else if (a->priority != b->priority) {
      return a->priority < b->priority;
    }
    // std::sort does not keep equal elements in place, so the id is what gives the order of
    // adding.
    return a->id < b->id;
  });
}

bool EventDispatcher::reaches(const Node& node, Vec2 p) {
  bool reached = false;
  firstTaker(node, p, reached);
  return reached;
}

const Node* EventDispatcher::takerBefore(const Node& node, Vec2 p) {
  bool reached = false;
  return firstTaker(node, p, reached);
}

// Replays the began order using only the hits tests. The walk ends at the first listener of the
// node that hits, which sets reached, or at the first other one that hits and swallows; a hit that
// does not swallow lets the touch pass on.
const Node* EventDispatcher::firstTaker(const Node& node, Vec2 p, bool& reached) {
  if (depth_ == 0) purge();
  ++depth_;
  auto& order = buffer();
  beganOrder(order);
  reached = false;
  const Node* taker = nullptr;
  for (Listener* l : order) {
    if (!l->touch.began) continue;  // it never claims
    const bool own = l->node == &node;
    bool hit = own;
    if (l->touch.hits) guard("touch hit test", [&] { hit = l->touch.hits(p); });
    if (!hit) continue;
    if (own) {
      reached = true;
      break;
    }
    if (l->touch.swallow) {
      taker = l->node;
      break;
    }
  }
  --depth_;
  if (depth_ == 0 && needPurge_) purge();
  return taker;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int touchId, Vec2 location) {
  if (phase == TouchPhase::Began) {
    // A new touch under an id still down means its end was lost: close the old one first.
    if (findTouch(touchId)) dispatchTouch(TouchPhase::Cancelled, touchId, location);
    if (depth_ == 0) purge();
    ++depth_;
    auto& order = buffer();
    beganOrder(order);

    ActiveTouch at;
    at.touch.id = touchId;
    at.touch.location = at.touch.previousLocation = at.touch.startLocation = location;
    for (Listener* l : order) {
      if (!usable(*l) || !l->enabled) continue;  // removed or disabled by an earlier handler
      // Stays false when began throws, so a failing handler claims nothing and the touch moves on
      // to the next listener.
      bool claimed = false;
      if (l->touch.began) guard("touch began", [&] { claimed = l->touch.began(at.touch); });
      if (!claimed) continue;
      at.claimers.push_back(l);
      if (l->touch.swallow) break;
    }
    // Without a claimer the touch is not recorded, and its later events stop at the null result of
    // findTouch below.
    if (!at.claimers.empty()) touches_.push_back(std::move(at));
    --depth_;
    if (depth_ == 0 && needPurge_) purge();
    return;
  }

  ActiveTouch* at = findTouch(touchId);
  if (!at) return;
  at->touch.previousLocation = at->touch.location;
  at->touch.location = location;
  ++depth_;
  // The touch and its claimers are copied because a handler may begin another touch, and growing
  // touches_ would leave `at` dangling.
  const Touch t = at->touch;
  auto& claimers = buffer();
  claimers.assign(at->claimers.begin(), at->claimers.end());
  if (phase != TouchPhase::Moved) {
    // The touch is over before its handlers run, so a removal inside `ended` cannot cancel it a second time.
    touches_.erase(touches_.begin() + (at - touches_.data()));
  }
  for (Listener* l : claimers) {
    if (!usable(*l)) continue;
    const std::function<void(const Touch&)>* fn = phase == TouchPhase::Moved   ? &l->touch.moved
                                                  : phase == TouchPhase::Ended ? &l->touch.ended
                                                                               : &l->touch.cancelled;
    if (*fn) guard("touch handler", [&] { (*fn)(t); });
  }
  --depth_;
  if (depth_ == 0 && needPurge_) purge();
}

void EventDispatcher::detachNode(const Node* node) {
  if (!node) return;
  // The node counts its live listeners, and a node taken down is most often one of the newest (a screen closing),
  // so the search runs from the newest listener and stops once it found them all.
  for (auto it = listeners_.rbegin(), end = listeners_.rend(); node->listenerRefs_ > 0 && it != end; ++it) {
    Listener& l = **it;
    if (l.node == node && !l.dead) release(&l);
  }
  const_cast<Node*>(node)->listenerRefs_ = 0;

  // Touches a listener of this node holds: take the claim away, then tell the listener.
  std::vector<std::pair<Touch, Listener*>> cancelled;
  for (auto& t : touches_) {
    for (auto it = t.claimers.begin(); it != t.claimers.end();) {
      if ((*it)->node == node) {
        cancelled.emplace_back(t.touch, *it);
        it = t.claimers.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The raised depth keeps the released listeners in memory until their callbacks are done.
  ++depth_;
  for (auto& entry : cancelled) {
    Listener* l = entry.second;
    const Touch& touch = entry.first;
    // release has already marked these listeners dead, so usable would refuse them; the token is
    // asked instead. During Node::cleanup it still lives, because cleanup calls detachNode before
    // it ends the lifetime.
    if (l->touch.cancelled && l->token.alive()) guard("touch cancelled", [&] { l->touch.cancelled(touch); });
  }
  --depth_;
  if (depth_ == 0) purge();
}

// ---------------------------------------------------------------- custom events and keys

void EventDispatcher::dispatchCustom(const std::string& name, const nlohmann::json& data) {
  if (depth_ == 0 && needPurge_) purge();
  ++depth_;
  auto& order = buffer();
  for (auto& l : listeners_)
    if (l->kind == Kind::Custom && l->name == name && usable(*l)) order.push_back(l.get());
  std::sort(order.begin(), order.end(), [](const Listener* a, const Listener* b) {
    return a->priority != b->priority ? a->priority < b->priority : a->id < b->id;
  });
  // A listener released by an earlier handler is still in this list but fails usable; its memory
  // stays because depth_ is not zero.
  for (Listener* l : order)
    if (usable(*l)) guard("custom event", [&] { l->custom(data); });
  --depth_;
  if (depth_ == 0 && needPurge_) purge();
}

void EventDispatcher::dispatchKey(KeyCode key) {
  if (depth_ == 0 && needPurge_) purge();
  ++depth_;
  auto& order = buffer();
  for (auto& l : listeners_)
    if (l->kind == Kind::Key && usable(*l) && l->enabled) order.push_back(l.get());
  std::sort(order.begin(), order.end(), [](const Listener* a, const Listener* b) {
    return a->priority != b->priority ? a->priority < b->priority : a->id < b->id;
  });
  for (Listener* l : order) {
    if (!usable(*l)) continue;
    // Asked right before the call, not while collecting, so a node that an earlier handler took
    // out of the scene stays silent.
    if (l->node && !l->node->isRunning()) continue;
    // A handler that throws has not taken the key, and the next listener gets it.
    bool handled = false;
    guard("key event", [&] { handled = l->key(key); });
    if (handled) break;
  }
  --depth_;
  if (depth_ == 0 && needPurge_) purge();
}

}  // namespace engine
