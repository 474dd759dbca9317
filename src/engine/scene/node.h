#pragma once
// The scene graph's node.
//
// API overview (everything in design-canvas units: 640x960, origin bottom left, y up, degrees clockwise):
//  - Geometry: setPosition / setAnchorPoint (fraction of the content size) / setContentSize / setScale[X|Y]
//    (negative mirrors) / setRotation. getBoundingBox() is in the parent's space. convertToNodeSpace /
//    convertToWorldSpace[AR] map points; getNodeToWorldTransform() gives the full transform.
//  - Appearance: setVisible, setOpacity (0-255), setColor. Opacity and colour always cascade: what a node shows
//    is getDisplayedOpacity() / getDisplayedColor(), its own value times its ancestors'.
//  - Tree: a parent owns its children (std::unique_ptr). addChild(std::move(p), z, tag) returns the raw pointer;
//    makeChild<T>(args...) creates and adds. Children draw and hear touches in (local z, insertion) order; z < 0
//    draws below the parent's own drawing. getChildByTag / getChildByName look at direct children,
//    findDescendant searches the subtree depth first.
//  - Removal with cleanup (removeFromParent, removeChild, removeChildByTag, removeAllChildren): the node leaves
//    the tree at once, its actions, timers and listeners stop, a touch it holds is cancelled, and the object is
//    destroyed at the end of the frame (Director), never under a running callback.
//    Removal without cleanup (detachFromParent, detachChild, detachChildByTag, detachAllChildren) hands the node
//    back as a unique_ptr with its actions and timers kept (paused while it is out of the scene), so it can be
//    added elsewhere. reparent() moves a node and keeps its world position.
//  - Life in the scene: onEnter/onExit run when the node joins/leaves the running scene (isRunning()). Node
//    timers, the per-frame update and actions run only while the node is running.
//  - Time: scheduleUpdate() calls the virtual update(dt) every frame; schedule/scheduleOnce/unschedule are
//    timers owned by this node (see Scheduler). runAction/stopAction/stopAllActions/stopActionByTag/
//    getActionByTag manage actions (see actions.h).
//  - Drawing: visit() walks the node and its children in order, computing world transform and displayed colour;
//    draw(renderer, world, displayed) is the kind's own drawing (plain nodes draw nothing). beforeChildren and
//    afterChildren bracket everything a node and its children draw, for clipping kinds (ScrollView, ClippingNode).
//  - Weak references: handle() gives a NodeHandle (id + generation); WeakHandle<T> is its typed form. get()
//    returns nullptr once the node is destroyed. Code that keeps a node it does not own keeps one of these.
//  - lifetime(): every node owns an engine::Lifetime; subscriptions tied to its token end with the node (on
//    cleanup or destruction).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/types.h"

namespace engine {

class Action;
class Renderer;
class Node;

// The screen must be drawn again at the next frame (director.cpp keeps the flag).
void requestRedraw();
// A decoration changed: the screen is drawn again at the next frame that the ambient rate allows
// (Director::setAmbientFrameInterval), or earlier along with any other change.
void requestAmbientRedraw();

inline constexpr int kInvalidTag = -1;

using TimerId = uint64_t;
// Passed as the repeat count: the timer fires until it is cancelled or its owner goes.
inline constexpr unsigned kRepeatForever = 0xFFFFFFFEu;

// An id with a generation, looked up in the node registry: it never resolves to a node other than the one it
// was taken from, and resolves to nullptr once that node is destroyed.
class NodeHandle {
 public:
  NodeHandle() = default;
  explicit NodeHandle(const Node* node);
  Node* get() const;
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  bool operator==(const NodeHandle&) const = default;
  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 never names a live node
};

template <typename T>
class WeakHandle {
 public:
  WeakHandle() = default;
  explicit WeakHandle(T* node) : handle_(node) {}
  T* get() const { return static_cast<T*>(handle_.get()); }
  T* operator->() const { return get(); }
  bool alive() const { return handle_.alive(); }
  explicit operator bool() const { return alive(); }
  void reset() { handle_ = NodeHandle(); }
  const NodeHandle& handle() const { return handle_; }

 private:
  NodeHandle handle_;
};

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- geometry
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  void setAnchorPoint(Vec2 a);
  Vec2 getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
  virtual void setContentSize(Size s);
  Size getContentSize() const { return size_; }
  void setScale(float s);
  void setScale(float sx, float sy);
  void setScaleX(float sx);
  void setScaleY(float sy);
  float getScale() const { return scaleX_; }  // meaningful when x and y agree
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setRotation(float degreesClockwise);
  float getRotation() const { return rotation_; }

  // Local -> parent space.
  const Affine& getNodeToParentTransform() const;
  // Local -> world (design canvas): this node's transform composed with all its ancestors'.
  Affine getNodeToWorldTransform() const;
  Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
  Vec2 convertToNodeSpace(Vec2 world) const;
  Vec2 convertToWorldSpace(Vec2 local) const;
  // Relative to the anchor point instead of the bottom-left corner of the content.
  Vec2 convertToNodeSpaceAR(Vec2 world) const;
  Vec2 convertToWorldSpaceAR(Vec2 localFromAnchor) const;
  // The content rectangle in the parent's space (axis-aligned bounds when rotated).
  Rect getBoundingBox() const;
  // The content rectangle in world space.
  Rect getWorldBoundingBox() const;

  // ---- appearance
  virtual void setVisible(bool v);
  bool isVisible() const { return visible_; }
  // Visible itself and every ancestor visible up to the root.
  bool isVisibleUpToRoot() const;
  virtual void setOpacity(uint8_t o);
  uint8_t getOpacity() const { return opacity_; }
  virtual void setColor(Color3 c);
  Color3 getColor() const { return color_; }
  uint8_t getDisplayedOpacity() const;
  Color3 getDisplayedColor() const;
  // A decoration that moves by itself and tells nothing (drifting clouds, a pulsing mark, a passing ticker):
  // the changes of this node and of its subtree may wait for the ambient frame rate, so that a screen where
  // only decorations move draws fewer frames. Changes anywhere else are drawn at once, and with them the
  // decorations as they stand.
  //
  // Where decorations are paced (Director::setAmbientFrameInterval, a window), a decoration's subtree also moves
  // at that rate: its actions and per-frame updates wait for the decoration's next step and then take all the
  // time that passed. Every decoration steps on one grid of the director's time, so those with the same rate
  // move in the same frame, and a frame in between paints only what moved in it.
  void setAmbient(bool ambient) { ambient_ = ambient; }
  bool isAmbient() const { return ambient_; }
  // Makes the node a decoration that needs this many steps a second (a slow pulse or a pointing hand needs fewer
  // than a ticker that scrolls text); 0 takes the director's ambient rate, which is also the most any gets.
  void setAmbientRate(float stepsPerSecond);
  float ambientRate() const { return ambientRate_; }

  // ---- identity
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& getName() const { return name_; }
  NodeHandle handle() const { return NodeHandle(this); }
  const Lifetime& lifetime() const { return lifetime_; }
  LifetimeToken lifetimeToken() const { return lifetime_.token(); }

  // ---- tree
  Node* getParent() const { return parent_; }
  // Children in (z, insertion) order.
  const std::vector<std::unique_ptr<Node>>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  // Depth-first search of the whole subtree (not this node itself).
  Node* findDescendant(const std::string& name) const;
  template <typename T>
  T* getChildByName(const std::string& name) const {
    return dynamic_cast<T*>(getChildByName(name));
  }

  template <typename T>
  T* addChild(std::unique_ptr<T> child) {
    T* raw = child.get();
    addChildNode(std::unique_ptr<Node>(std::move(child)), raw ? raw->localZ_ : 0, raw ? raw->tag_ : kInvalidTag);
    return raw;
  }
  template <typename T>
  T* addChild(std::unique_ptr<T> child, int z) {
    T* raw = child.get();
    addChildNode(std::unique_ptr<Node>(std::move(child)), z, raw ? raw->tag_ : kInvalidTag);
    return raw;
  }
  template <typename T>
  T* addChild(std::unique_ptr<T> child, int z, int tag) {
    T* raw = child.get();
    addChildNode(std::unique_ptr<Node>(std::move(child)), z, tag);
    return raw;
  }
  // Creates a T from args and adds it (z 0).
  template <typename T = Node, typename... Args>
  T* makeChild(Args&&... args) {
    return addChild(std::make_unique<T>(std::forward<Args>(args)...));
  }

  // With cleanup; destruction is deferred to the end of the frame.
  void removeFromParent();
  void removeChild(Node* child);
  void removeChildByTag(int tag);
  void removeChildByName(const std::string& name);
  void removeAllChildren();
  // Without cleanup; the node keeps its actions and timers (paused while out of the scene).
  std::unique_ptr<Node> detachFromParent();
  std::unique_ptr<Node> detachChild(Node* child);
  std::unique_ptr<Node> detachChildByTag(int tag);
  std::vector<std::unique_ptr<Node>> detachAllChildren();
  // Moves this node under newParent (keeping its local z) so that it stays where it is on screen.
  void reparent(Node* newParent);

  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZ_; }

  // ---- life in the scene
  bool isRunning() const { return running_; }
  // Overrides must call the base version (it recurses into the children and flips isRunning()).
  virtual void onEnter();
  virtual void onExit();
  // Stops actions, timers, listeners and held touches of this node and its subtree; ends the lifetime.
  // Called by the removal functions; a cleaned-up node is not meant to be used again.
  virtual void cleanup();
  bool isCleanedUp() const { return cleanedUp_; }

  // ---- time
  // Calls update(dt) every frame while running.
  void scheduleUpdate();
  void unscheduleUpdate();
  bool isUpdateScheduled() const { return updateTimer_ != 0; }
  virtual void update(float dt);
  TimerId schedule(std::function<void(float)> fn, float interval, unsigned repeat = kRepeatForever, float delay = 0);
  TimerId scheduleOnce(std::function<void()> fn, float delay);
  void unschedule(TimerId id);
  void unscheduleAll();

  // ---- actions (owned by this node)
  template <typename T>
  T* runAction(std::unique_ptr<T> action) {
    T* raw = action.get();
    runActionImpl(std::unique_ptr<Action>(std::move(action)));
    return raw;
  }
  void stopAction(Action* action);
  void stopAllActions();
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  // Actions that have not finished or been stopped.
  size_t getNumberOfRunningActions() const;

  // ---- drawing
  // Walks this node and its children: skipped when invisible; world = parentWorld * nodeToParent; displayed
  // colour/opacity = own times parent's displayed. r may be null (headless), then only the walk happens.
  void visit(Renderer* r, const Affine& parentWorld, Color4 parentDisplayed);
  // A node whose parent clips it to the parent's bounds (a scroll view's container) skips the children that lie
  // wholly outside those bounds: a long list then costs what its visible rows cost. A child is judged by its
  // content box grown by its own size on every side (marks and badges may reach past an icon's box); a child
  // without a size is always walked.
  void setCullsChildrenToParent(bool on) { cullsToParent_ = on; }
  bool cullsChildrenToParent() const { return cullsToParent_; }
  // The node's own drawing; plain nodes draw nothing.
  virtual void draw(Renderer& r, const Affine& world, Color4 displayed);
  // Bracket the node's own drawing and all of its children's (a clipping kind pushes and pops a clip here).
  virtual void beforeChildren(Renderer& r, const Affine& world);
  virtual void afterChildren(Renderer& r, const Affine& world);

  // ---- engine internals (scheduler, actions, dispatcher)
  void stepActions(float dt);
  // Draw-order stamp set by the touch dispatcher's walk of the running scene.
  uint64_t touchStamp_ = 0;
  uint32_t touchOrder_ = 0;
  uint32_t listenerRefs_ = 0;  // listeners tied to this node, so detaching a listener-free node costs nothing

 protected:
  void markTransformDirty() { transformDirty_ = true; }
  // What this node shows has changed: the next frame draws, when the node is in the running scene. Every
  // setter of what a node draws calls it (and only when the value really changes), so a frame with nothing
  // new draws nothing.
  void changed() const;

 private:
  // changed() without its own visibility check: a request for the next frame unless a hidden node holds this one.
  void announceChange() const;
  // Whether the actions (or the update) move in this frame, and by how much: `dt`, or for a node of a paced
  // decoration nothing until the decoration's next step, then everything that waited in `waiting`.
  bool pacedStep(float& dt, float& waiting) const;
  void addChildNode(std::unique_ptr<Node> child, int z, int tag);
  std::unique_ptr<Node> takeChild(Node* child);
  void insertSorted(std::unique_ptr<Node> child);
  void runActionImpl(std::unique_ptr<Action> action);
  void purgeStoppedActions();
  void ensureActionTick();
  // Whether this node, walked under parentWorld, lies wholly outside bounds (see setCullsChildrenToParent).
  bool outside(const Rect& bounds, const Affine& parentWorld) const;

  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  bool visible_ = true;
  bool ambient_ = false;
  float ambientRate_ = 0;
  float actionsWaiting_ = 0;  // time the actions of a paced decoration have not moved by yet
  float updateWaiting_ = 0;
  bool cullsToParent_ = false;
  bool running_ = false;
  bool cleanedUp_ = false;
  mutable bool transformDirty_ = true;
  uint8_t opacity_ = 255;
  Color3 color_ = kWhite;
  int localZ_ = 0;
  uint64_t arrival_ = 0;
  int tag_ = kInvalidTag;
  std::string name_;
  mutable Affine toParent_;

  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;

  std::vector<std::unique_ptr<Action>> actions_;
  int actionStepDepth_ = 0;
  bool* destroyedFlag_ = nullptr;  // set while stepping actions: tells the step its node was destroyed under it
  TimerId actionTimer_ = 0;
  TimerId updateTimer_ = 0;

  Lifetime lifetime_;
  uint32_t registryIndex_ = 0;
  friend class NodeHandle;
};

// A full-canvas container; honours its anchor like any node.
class Layer : public Node {
 public:
  Layer();
};

}  // namespace engine
