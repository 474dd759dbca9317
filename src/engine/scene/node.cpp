/*
 * Implements the scene tree: each node owns its children, its actions and one Lifetime that its
 * timers and listeners watch. Geometry setters mark the cached transform dirty, and world
 * transforms are composed up the parent chain at each call. Adding a child to a running node calls
 * onEnter down the subtree; removing it calls onExit, then cleanup, and hands the node to the
 * director, while detaching stops after onExit so that the node can be added again. Handles find
 * nodes through a registry of slots with generation counts.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/render/renderer.h"

namespace engine {

// ---------------------------------------------------------------- registry of weak handles

namespace {

struct Slot {
  Node* node = nullptr;
  // Starts at 1 because a handle with generation 0 is empty.
  uint32_t generation = 1;
};

// Deliberately never freed: nodes held in other statics may be destroyed after any registry object would be.
std::vector<Slot>& slots() {
  static auto* s = new std::vector<Slot>(1);  // slot 0 is never used, so a default handle resolves to nothing
  return *s;
}
std::vector<uint32_t>& freeSlots() {
  static auto* f = new std::vector<uint32_t>();
  return *f;
}

uint64_t gArrival = 0;

}  // namespace

NodeHandle::NodeHandle(const Node* node) {
  if (!node || node->registryIndex_ == 0) return;
  index_ = node->registryIndex_;
  generation_ = slots()[index_].generation;
}

// A handle resolves only while its generation matches the slot's. One taken at slot 5, generation
// 1, goes null when that node dies and the slot moves to 2, and stays null after a new node reuses
// slot 5.
Node* NodeHandle::get() const {
  if (generation_ == 0) return nullptr;
  auto& s = slots();
  if (index_ >= s.size()) return nullptr;
  const Slot& slot = s[index_];
  return slot.generation == generation_ ? slot.node : nullptr;
}

// ---------------------------------------------------------------- construction

Node::Node() {
  auto& free = freeSlots();
  auto& s = slots();
  if (!free.empty()) {
    registryIndex_ = free.back();
    free.pop_back();
  } else {
    registryIndex_ = static_cast<uint32_t>(s.size());
    s.emplace_back();
  }
  s[registryIndex_].node = this;
}

Node::~Node() {
  // From here on handles resolve to nothing and every subscription tied to this node is dead.
  Slot& slot = slots()[registryIndex_];
  slot.node = nullptr;
  ++slot.generation;
  // On wrapping round, 0 is skipped, since a handle with that generation would read as empty.
  if (slot.generation == 0) slot.generation = 1;
  freeSlots().push_back(registryIndex_);
  lifetime_.end();

  // Points at a local of the stepActions call now running on this node, which reads it to learn
  // that it must not touch its members again.
  if (destroyedFlag_) *destroyedFlag_ = true;
  if (actionStepDepth_ > 0) {
    // Destroyed by code running inside one of its own actions: those action objects are still on the call
    // stack, so they outlive the node until the end of the frame, marked stopped and cut loose from it.
    for (auto& a : actions_) {
      a->stopped_ = true;
      a->target_ = nullptr;
    }
    if (directorAlive()) director().destroyActionsLater(std::move(actions_));
  }
  // The children are destroyed with the member list after this body; without a parent pointer they
  // cannot reach back into a node that is half gone.
  for (auto& c : children_) c->parent_ = nullptr;
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(Vec2 p) {
  if (p == position_) return;
  position_ = p;
  transformDirty_ = true;
  changed();
}

void Node::setAnchorPoint(Vec2 a) {
  if (a == anchor_) return;
  anchor_ = a;
  transformDirty_ = true;
  changed();
}

void Node::setContentSize(Size s) {
  if (s == size_) return;
  size_ = s;
  transformDirty_ = true;
  changed();
}

void Node::setScale(float s) { setScale(s, s); }

void Node::setScale(float sx, float sy) {
  if (sx == scaleX_ && sy == scaleY_) return;
  scaleX_ = sx;
  scaleY_ = sy;
  transformDirty_ = true;
  changed();
}

void Node::setScaleX(float sx) { setScale(sx, scaleY_); }
void Node::setScaleY(float sy) { setScale(scaleX_, sy); }

void Node::setRotation(float degreesClockwise) {
  if (degreesClockwise == rotation_) return;
  rotation_ = degreesClockwise;
  transformDirty_ = true;
  changed();
}

void Node::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  announceChange();  // showing or hiding itself is seen, unlike what changes inside a hidden node
}

void Node::setOpacity(uint8_t o) {
  if (o == opacity_) return;
  opacity_ = o;
  changed();
}

void Node::setColor(Color3 c) {
  if (c == color_) return;
  color_ = c;
  changed();
}

void Node::setAmbientRate(float stepsPerSecond) {
  ambient_ = true;
  ambientRate_ = std::max(0.0f, stepsPerSecond);
}

// Decides whether a step runs now and with how much time. The nearest ambient node, from this one
// upwards, sets the pace, and skipped time gathers in waiting: two skipped frames of 0.02 s and a
// third that is due give one step with dt 0.06.
bool Node::pacedStep(float& dt, float& waiting) const {
  const double base = directorAlive() ? director().ambientFrameInterval() : 0;
  const Node* decoration = nullptr;
  if (base > 0)
    for (const Node* n = this; n && !decoration; n = n->parent_)
      if (n->ambient_) decoration = n;
  if (!decoration) {
    // A node that is no longer paced gets the time it was still owed along with this frame's.
    dt += waiting;
    waiting = 0;
    return true;
  }
  const double own = decoration->ambientRate_ > 0 ? 1.0 / decoration->ambientRate_ : 0;
  waiting += dt;
  // The longer interval wins: a base of 0.05 s and a rate of 10 steps a second ask for 0.1 s.
  if (!director().ambientStepDue(std::max(base, own))) return false;
  dt = waiting;
  waiting = 0;
  return true;
}

void Node::changed() const {
  if (visible_) announceChange();
}

void Node::announceChange() const {
  if (!running_) return;
  // Under a hidden node nothing of this one is drawn (a fight playing on a tab the player is not on), so the
  // screen has nothing new to show.
  bool ambient = false;
  for (const Node* n = this; n; n = n->parent_) {
    // The node's own flag is left out of the test, so that hiding it still asks for the redraw
    // that removes it from the screen.
    if (n != this && !n->visible_) return;
    ambient = ambient || n->ambient_;
  }
  if (ambient)
    requestAmbientRedraw();
  else
    requestRedraw();
}

const Affine& Node::getNodeToParentTransform() const {
  if (transformDirty_) {
    float c = 1, s = 0;
    if (rotation_ != 0) {
      float rad = rotation_ * std::numbers::pi_v<float> / 180.0f;
      c = std::cos(rad);
      s = std::sin(rad);
    }
    // Clockwise rotation with y up: the x axis turns towards -y.
    Affine t;
    // For a turn of 90 degrees c is 0 and s is 1, so at scale 1 the point (1, 0) goes to (0, -1).
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    Vec2 ap = getAnchorPointInPoints();
    // The offset makes the anchor point land on position_. With scale 2, no rotation, position
    // (100, 50) and the anchor at (10, 5), it is (80, 40), and (10, 5) maps to (2 * 10 + 80, 2 * 5
    // + 40) = (100, 50).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    toParent_ = t;
    transformDirty_ = false;
  }
  return toParent_;
}

Affine Node::getNodeToWorldTransform() const {
  Affine t = getNodeToParentTransform();
  // Each parent is multiplied on the left, so a point goes through the node's own transform first
  // and the root's last.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
Vec2 Node::convertToNodeSpaceAR(Vec2 world) const { return convertToNodeSpace(world) - getAnchorPointInPoints(); }
Vec2 Node::convertToWorldSpaceAR(Vec2 localFromAnchor) const {
  return convertToWorldSpace(localFromAnchor + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

Rect Node::getWorldBoundingBox() const {
  return getNodeToWorldTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

// ---------------------------------------------------------------- appearance

bool Node::isVisibleUpToRoot() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

uint8_t Node::getDisplayedOpacity() const {
  unsigned v = opacity_;
  // Each step truncates: 128 under a parent of 128 gives 16384 / 255 = 64.
  for (const Node* p = parent_; p; p = p->parent_) v = v * p->opacity_ / 255;
  return static_cast<uint8_t>(v);
}

Color3 Node::getDisplayedColor() const {
  unsigned r = color_.r, g = color_.g, b = color_.b;
  for (const Node* p = parent_; p; p = p->parent_) {
    r = r * p->color_.r / 255;
    g = g * p->color_.g / 255;
    b = b * p->color_.b / 255;
  }
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// ---------------------------------------------------------------- tree

Node* Node::getChildByTag(int tag) const {
  if (tag == kInvalidTag) return nullptr;
  for (auto& c : children_)
    if (c->tag_ == tag) return c.get();
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match under
// the first child wins over a direct second child of the same name.
Node* Node::findDescendant(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* d = c->findDescendant(name)) return d;
  }
  return nullptr;
}

void Node::insertSorted(std::unique_ptr<Node> child) {
  // After every sibling of lower or equal z: arrival order breaks ties.
  int z = child->localZ_;
  // upper_bound finds the first sibling with a greater z: adding z 0 to siblings at 0, 0, 1
  // inserts at index 2.
  auto it = std::upper_bound(children_.begin(), children_.end(), z,
                             [](int zz, const std::unique_ptr<Node>& c) { return zz < c->localZ_; });
  children_.insert(it, std::move(child));
}

void Node::addChildNode(std::unique_ptr<Node> child, int z, int tag) {
  if (!child || child.get() == this || child->parent_) return;
  // A node cannot become its own ancestor's child.
  for (Node* p = this; p; p = p->parent_)
    if (p == child.get()) return;
  Node* raw = child.get();
  raw->localZ_ = z;
  raw->tag_ = tag;
  raw->arrival_ = ++gArrival;
  raw->parent_ = this;
  raw->transformDirty_ = true;
  insertSorted(std::move(child));
  // Called only once the child is linked and in the list, so its onEnter can already walk up to
  // its parents.
  if (running_ && !raw->running_) raw->onEnter();
  changed();
}

// Unlinks the child and passes ownership to the caller without calling onExit or cleanup;
// removeChild and detachChild add those, and setLocalZOrder relies on their absence.
std::unique_ptr<Node> Node::takeChild(Node* child) {
  if (!child || child->parent_ != this) return nullptr;
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<Node> out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      // Reported by the parent, since the child no longer has a path to the root.
      changed();
      return out;
    }
  }
  return nullptr;
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
  // Out of the tree first, so that a handler run by the exit or the cleanup cannot remove it a second time.
  std::unique_ptr<Node> owned = takeChild(child);
  if (!owned) return;
  if (owned->running_) owned->onExit();
  owned->cleanup();
  // The removal may come from one of the node's own callbacks, still on the stack, so the node is
  // handed over instead of being deleted here.
  if (directorAlive()) director().destroyLater(std::move(owned));
}

void Node::removeChildByTag(int tag) { removeChild(getChildByTag(tag)); }
void Node::removeChildByName(const std::string& name) { removeChild(getChildByName(name)); }

// Taking from the back shifts no siblings, and the list is read again each time round, so children
// added by a handler meanwhile go too.
void Node::removeAllChildren() {
  while (!children_.empty()) removeChild(children_.back().get());
}

std::unique_ptr<Node> Node::detachFromParent() { return parent_ ? parent_->detachChild(this) : nullptr; }

std::unique_ptr<Node> Node::detachChild(Node* child) {
  std::unique_ptr<Node> owned = takeChild(child);
  // No cleanup here: the node's timers, actions and listeners stay attached for when it is added
  // elsewhere.
  if (owned && owned->running_) owned->onExit();
  return owned;
}

std::unique_ptr<Node> Node::detachChildByTag(int tag) { return detachChild(getChildByTag(tag)); }

std::vector<std::unique_ptr<Node>> Node::detachAllChildren() {
  std::vector<std::unique_ptr<Node>> out;
  // Taken from the front, so the result keeps the sibling order.
  while (!children_.empty()) {
    auto c = detachChild(children_.front().get());
    if (c) out.push_back(std::move(c));
  }
  return out;
}

// Keeps the node's position in the world, but not its scale or rotation, which now apply under the
// new parent. With plain parents at x 100 and x 30, a node at x 10 is at 110 in the world and ends
// up at 80. The cycle test comes before the detach, because addChildNode would refuse only after
// the old parent had let go.
void Node::reparent(Node* newParent) {
  if (!parent_ || !newParent || newParent == parent_) return;
  for (Node* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Vec2 world = parent_->convertToWorldSpace(position_);
  int z = localZ_, tag = tag_;
  std::unique_ptr<Node> self = detachFromParent();
  setPosition(newParent->convertToNodeSpace(world));
  newParent->addChildNode(std::move(self), z, tag);
}

void Node::setLocalZOrder(int z) {
  if (!parent_) {
    localZ_ = z;
    return;
  }
  // An unchanged z keeps the node's place; a changed one puts it after the siblings already at the
  // new z.
  if (z == localZ_) return;
  Node* p = parent_;
  std::unique_ptr<Node> self = p->takeChild(this);
  localZ_ = z;
  arrival_ = ++gArrival;
  // takeChild cleared this link, and changed() needs it to see hidden or ambient ancestors.
  parent_ = p;
  p->insertSorted(std::move(self));
  changed();
}

// ---------------------------------------------------------------- life in the scene

void Node::onEnter() {
  // Set before the children enter, so a child added by one of their handlers is entered by
  // addChildNode at once. The loop goes by index because the list may grow, and skips those
  // already running.
  running_ = true;
  for (size_t i = 0; i < children_.size(); ++i)
    if (!children_[i]->running_) children_[i]->onEnter();
}

void Node::onExit() {
  running_ = false;
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->running_) children_[i]->onExit();
}

void Node::cleanup() {
  std::optional<EventDispatcher::PurgeHold> sweepOnce;  // the whole tree's listeners leave the list at once
  if (directorAlive()) {
    sweepOnce.emplace(director().events());
    // Must come before lifetime_.end(): detachNode checks the token before it runs the `cancelled`
    // handlers of claimed touches.
    if (listenerRefs_ > 0) director().events().detachNode(this);
  }
  stopAllActions();
  // From here on new timers, actions and listeners are refused for this node.
  cleanedUp_ = true;
  updateTimer_ = 0;
  actionTimer_ = 0;
  // Timers hold this token: they are dead from now on.
  lifetime_.end();
  // Each child opens a PurgeHold of its own, but only the outermost one brings the count back to
  // zero and sweeps.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}

// ---------------------------------------------------------------- time

void Node::scheduleUpdate() {
  if (updateTimer_ != 0 || cleanedUp_ || !directorAlive()) return;
  updateTimer_ = director().scheduler().scheduleUpdate(
      [this](float dt) {
        // dt may grow here to cover frames that were skipped, so update sees the full time passed.
        if (pacedStep(dt, updateWaiting_)) update(dt);
      },
      this);
}

void Node::unscheduleUpdate() {
  if (updateTimer_ != 0 && directorAlive()) director().scheduler().unschedule(updateTimer_);
  updateTimer_ = 0;
}

void Node::update(float) {}

TimerId Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay) {
  if (cleanedUp_ || !directorAlive()) return 0;
  return director().scheduler().schedule(std::move(fn), this, interval, repeat, delay);
}

TimerId Node::scheduleOnce(std::function<void()> fn, float delay) {
  if (cleanedUp_ || !directorAlive()) return 0;
  return director().scheduler().scheduleOnce(std::move(fn), this, delay);
}

void Node::unschedule(TimerId id) {
  if (directorAlive()) director().scheduler().unschedule(id);
  // Forgetting the id lets a later scheduleUpdate start again; with a stale one it would return at
  // once.
  if (id == updateTimer_) updateTimer_ = 0;
}

void Node::unscheduleAll() {
  if (directorAlive()) director().scheduler().unscheduleAllFor(this);
  updateTimer_ = 0;
  // The action tick is one of this node's timers too; the next runActionImpl starts a new one.
  actionTimer_ = 0;
}

// ---------------------------------------------------------------- actions

void Node::runActionImpl(std::unique_ptr<Action> action) {
  if (!action || cleanedUp_) return;
  action->startWithTarget(this);
  actions_.push_back(std::move(action));
  ensureActionTick();
}

void Node::ensureActionTick() {
  if (!directorAlive()) return;
  Scheduler& s = director().scheduler();
  if (actionTimer_ != 0 && s.isScheduled(actionTimer_)) return;
  actionTimer_ = s.scheduleUpdate([this](float dt) { stepActions(dt); }, this);
}

void Node::stepActions(float dt) {
  if (!pacedStep(dt, actionsWaiting_)) return;
  bool destroyed = false;
  // Steps can nest, so each call installs its own flag and keeps the outer one. The destructor
  // sets only the innermost, and each level passes the news outwards as it returns.
  bool* outer = destroyedFlag_;
  destroyedFlag_ = &destroyed;
  ++actionStepDepth_;
  // Actions started by a step run from the next frame on.
  size_t n = actions_.size();
  // Actions stopped meanwhile stay in the list while actionStepDepth_ is above zero, so the
  // indices hold.
  for (size_t i = 0; i < n && i < actions_.size(); ++i) {
    Action* a = actions_[i].get();
    if (a->isStopped()) continue;
    guard("action", [&] { a->step(dt); });
    // Checked before any member is used, since the step may have deleted this node.
    if (destroyed) {
      if (outer) *outer = true;
      return;  // `this` is gone
    }
    if (!a->isStopped() && a->isDone()) a->stop();
  }
  --actionStepDepth_;
  destroyedFlag_ = outer;
  // Only the outermost step may free actions; an inner one would delete objects that are still
  // running further up the stack.
  if (actionStepDepth_ == 0) purgeStoppedActions();
  // With nothing left to run the tick is dropped, and ensureActionTick brings it back when needed.
  if (actions_.empty() && actionTimer_ != 0) {
    director().scheduler().unschedule(actionTimer_);
    actionTimer_ = 0;
  }
}

void Node::purgeStoppedActions() {
  std::erase_if(actions_, [](const std::unique_ptr<Action>& a) { return a->isStopped(); });
}

void Node::stopAction(Action* action) {
  if (!action) return;
  for (auto& a : actions_) {
    // The given pointer is only compared, not followed, so one that is no longer in the list does
    // nothing.
    if (a.get() == action) {
      if (!a->isStopped()) a->stop();
      break;
    }
  }
  if (actionStepDepth_ == 0) purgeStoppedActions();
}

void Node::stopAllActions() {
  // Index loop: a stop() may not add actions, but be safe against it anyway.
  for (size_t i = 0; i < actions_.size(); ++i)
    if (!actions_[i]->isStopped()) actions_[i]->stop();
  if (actionStepDepth_ == 0) actions_.clear();
}

void Node::stopActionByTag(int tag) {
  if (tag == kInvalidTag) return;
  for (auto& a : actions_) {
    // Stopped actions may still wait in the list for the purge, so they are passed over in favour
    // of a live one with the tag.
    if (!a->isStopped() && a->getTag() == tag) {
      a->stop();
      break;
    }
  }
  if (actionStepDepth_ == 0) purgeStoppedActions();
}

void Node::stopAllActionsByTag(int tag) {
  if (tag == kInvalidTag) return;
  for (auto& a : actions_)
    if (!a->isStopped() && a->getTag() == tag) a->stop();
  if (actionStepDepth_ == 0) purgeStoppedActions();
}

Action* Node::getActionByTag(int tag) const {
  if (tag == kInvalidTag) return nullptr;
  for (auto& a : actions_)
    if (!a->isStopped() && a->getTag() == tag) return a.get();
  return nullptr;
}

size_t Node::getNumberOfRunningActions() const {
  size_t n = 0;
  for (auto& a : actions_)
    if (!a->isStopped() && !a->isDone()) ++n;
  return n;
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer* r, const Affine& parentWorld, Color4 parentDisplayed) {
  if (!visible_) return;
  const Affine world = parentWorld * getNodeToParentTransform();
  // Colour and opacity multiply down the tree: a parent alpha of 200 and an opacity of 128 give
  // 25600 / 255 = 100.
  const Color4 shown{static_cast<uint8_t>(parentDisplayed.r * color_.r / 255),
                     static_cast<uint8_t>(parentDisplayed.g * color_.g / 255),
                     static_cast<uint8_t>(parentDisplayed.b * color_.b / 255),
                     static_cast<uint8_t>(parentDisplayed.a * opacity_ / 255)};
  // With a null renderer the tree is still walked, but nothing is drawn.
  if (r) beforeChildren(*r, world);
  std::optional<Rect> bounds;
  // The box is that of this node's parent, yet it is this node's children that are tested against
  // it, as suits a long strip moving inside a smaller window.
  if (cullsToParent_ && parent_) bounds = parentWorld.applyRect(Rect({0, 0}, parent_->getContentSize()));
  auto walk = [&](Node& child) {
    if (bounds && child.outside(*bounds, world)) return;
    child.visit(r, world, shown);
  };
  size_t i = 0;
  const size_t n = children_.size();
  // Children are sorted by z, so the negative ones come first and are drawn behind the node's own
  // content. The touch order in the dispatcher uses the same split; change both together.
  for (; i < n && children_[i]->localZ_ < 0; ++i) walk(*children_[i]);
  if (r) draw(*r, world, shown);
  for (; i < n; ++i) walk(*children_[i]);
  if (r) afterChildren(*r, world);
}

bool Node::outside(const Rect& bounds, const Affine& parentWorld) const {
  const Size s = size_;
  // A node without a size says nothing about where its children are drawn, so it is never skipped.
  if (s.width <= 0 || s.height <= 0) return false;
  // One full size of margin on each side spares content that hangs over the edge: a 100 by 50 node
  // is tested as the box from (-100, -50) to (200, 100).
  const Rect grown({-s.width, -s.height}, {3 * s.width, 3 * s.height});
  return !(parentWorld * getNodeToParentTransform()).applyRect(grown).intersects(bounds);
}

void Node::draw(Renderer&, const Affine&, Color4) {}
void Node::beforeChildren(Renderer&, const Affine&) {}
void Node::afterChildren(Renderer&, const Affine&) {}

// ---------------------------------------------------------------- kinds

Layer::Layer() { setContentSize({kDesignWidth, kDesignHeight}); }

}  // namespace engine
