/*
 * Turns test gestures into calls on the director's event dispatcher. The one-phase touch functions
 * are the base; tap and drag chain them in the order began, moved, ended, and tapNode first maps
 * the middle of a node to a world point.
 */
#include "engine/scene/test_input.h"

#include "engine/scene/director.h"
#include "engine/scene/node.h"

namespace engine::test_input {

void touchBegan(Vec2 p, int touchId) { director().events().dispatchTouch(TouchPhase::Began, touchId, p); }
void touchMoved(Vec2 p, int touchId) { director().events().dispatchTouch(TouchPhase::Moved, touchId, p); }
void touchEnded(Vec2 p, int touchId) { director().events().dispatchTouch(TouchPhase::Ended, touchId, p); }
void touchCancelled(Vec2 p, int touchId) { director().events().dispatchTouch(TouchPhase::Cancelled, touchId, p); }

void tap(Vec2 p, int touchId) {
  touchBegan(p, touchId);
  touchEnded(p, touchId);
}

void drag(Vec2 from, Vec2 to, int steps, int touchId) {
  touchBegan(from, touchId);
  // Counting from 1 puts the last move on `to`: 4 steps from x 0 to 100 move to 25, 50, 75 and
  // 100. With steps at 0 no move is sent.
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    touchMoved(from + (to - from) * t, touchId);
  }
  touchEnded(to, touchId);
}

void pressBack() { director().events().dispatchKey(KeyCode::Back); }

Vec2 centerOf(const Node& node) {
  Size s = node.getContentSize();
  return node.convertToWorldSpace({s.width / 2, s.height / 2});
}

void tapNode(const Node& node, int touchId) { tap(centerOf(node), touchId); }

Node* findInScene(const std::string& name) {
  Scene* s = director().getRunningScene();
  if (!s) return nullptr;
  if (s->getName() == name) return s;
  return s->findDescendant(name);
}

}  // namespace engine::test_input
