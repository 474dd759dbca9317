#pragma once
// Input injection for tests: touches at design-canvas points, delivered at once through the director's
// dispatcher (no frame is run; removals they cause are destroyed at the end of the next frame or by
// director().collectGarbage()).
#include <string>

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/types.h"

namespace engine {

class Node;

namespace test_input {

void touchBegan(Vec2 p, int touchId = 0);
void touchMoved(Vec2 p, int touchId = 0);
void touchEnded(Vec2 p, int touchId = 0);
void touchCancelled(Vec2 p, int touchId = 0);
// began + ended at the same point.
void tap(Vec2 p, int touchId = 0);
// began at `from`, `steps` moves along the line, ended at `to`.
void drag(Vec2 from, Vec2 to, int steps = 4, int touchId = 0);
void pressBack();

// The world-space centre of a node's content.
Vec2 centerOf(const Node& node);
// Taps the centre of a node.
void tapNode(const Node& node, int touchId = 0);
// Depth-first search by name from the running scene (nullptr when absent).
Node* findInScene(const std::string& name);

}  // namespace test_input
}  // namespace engine
