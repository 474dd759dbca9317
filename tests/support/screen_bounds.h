#pragma once
// Where a drawn screen puts what a player must see: the drawn pieces (labels, buttons, sprites, nine-slices) that
// reach under the main frame's tab bar, or that leave the panel they belong on. Containers (layers, plain nodes)
// are not judged, only what they draw; hidden subtrees are skipped. Each piece is named by its node name, else by
// its kind and, for a label, its text, so a failure says what to move.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/sprite.h"

namespace testing_support {

// The top edge of the main frame's tab bar ("frame_bar_bottom.png", 136 high at the bottom of the canvas).
inline constexpr float kTabBarTop = 136;
// Half a pixel of slack for boxes that meet an edge exactly.
inline constexpr float kEdgeSlack = 0.5f;

inline std::string describeDrawn(const engine::Node& node) {
  if (!node.getName().empty()) return node.getName();
  if (const auto* label = dynamic_cast<const engine::Label*>(&node)) return "label \"" + label->getString() + "\"";
  if (dynamic_cast<const engine::Button*>(&node)) return "button";
  if (dynamic_cast<const engine::Scale9Sprite*>(&node)) return "nine-slice";
  return "sprite";
}

inline bool isDrawnPiece(const engine::Node& node) {
  return dynamic_cast<const engine::Label*>(&node) || dynamic_cast<const engine::Button*>(&node) ||
         dynamic_cast<const engine::Scale9Sprite*>(&node) || dynamic_cast<const engine::Sprite*>(&node);
}

// The drawn pieces under root (root included) whose world box fails `fits`, each as describeDrawn names it.
inline std::vector<std::string> drawnPiecesWhere(const engine::Node& root,
                                                 const std::function<bool(const engine::Rect&)>& fails) {
  std::vector<std::string> out;
  std::function<void(const engine::Node&)> walk = [&](const engine::Node& n) {
    if (!n.isVisible()) return;
    if (isDrawnPiece(n) && n.getContentSize().width > 0 && n.getContentSize().height > 0 &&
        fails(n.getWorldBoundingBox()))
      out.push_back(describeDrawn(n));
    for (const auto& child : n.getChildren()) walk(*child);
  };
  walk(root);
  return out;
}

// What reaches below the tab bar's top edge.
inline std::vector<std::string> drawnUnderTabBar(const engine::Node& root, float top = kTabBarTop) {
  return drawnPiecesWhere(root, [top](const engine::Rect& r) { return r.minY() < top - kEdgeSlack; });
}

// What stands partly outside `panel` (world coordinates).
inline std::vector<std::string> drawnOutside(const engine::Node& root, const engine::Rect& panel) {
  return drawnPiecesWhere(root, [panel](const engine::Rect& r) {
    return r.minX() < panel.minX() - kEdgeSlack || r.maxX() > panel.maxX() + kEdgeSlack ||
           r.minY() < panel.minY() - kEdgeSlack || r.maxY() > panel.maxY() + kEdgeSlack;
  });
}

}  // namespace testing_support
