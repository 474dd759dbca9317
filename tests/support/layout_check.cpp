#include "support/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"

namespace testing_support {

namespace {

using engine::Rect;

constexpr const char* kTabBarFrame = "frame_bar_bottom.png";
const Rect kScreen(0, 0, engine::kDesignWidth, engine::kDesignHeight);

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
  const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return std::nullopt;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The nodes in the order they are drawn: children below the parent (z < 0) first, then the parent, then the rest,
// each group by z and then by insertion. Hidden or fully transparent branches are left out.
void drawingOrder(const engine::Node& node, std::vector<const engine::Node*>& out) {
  if (!node.isVisible() || node.getOpacity() == 0) return;
  std::vector<const engine::Node*> children;
  for (const auto& child : node.getChildren()) children.push_back(child.get());
  std::stable_sort(children.begin(), children.end(), [](const engine::Node* a, const engine::Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder();
  });
  auto it = children.begin();
  for (; it != children.end() && (*it)->getLocalZOrder() < 0; ++it) drawingOrder(**it, out);
  out.push_back(&node);
  for (; it != children.end(); ++it) drawingOrder(**it, out);
}

// What of `r` (world space) the node's clipping lists let through; none when they hide it all.
std::optional<Rect> visiblePart(const engine::Node& node, Rect r) {
  for (const engine::Node* n = node.getParent(); n; n = n->getParent()) {
    const auto* list = dynamic_cast<const engine::ScrollView*>(n);
    if (!list || !list->isClippingToBounds()) continue;
    auto inside = intersection(r, list->getWorldBoundingBox());
    if (!inside) return std::nullopt;
    r = *inside;
  }
  return r;
}

// The rectangle of the label's text in world space: its measured extent, placed in its box by its alignment.
Rect textBox(const engine::Label& label) {
  const engine::Size box = label.getContentSize(), text = label.getMeasuredSize();
  const engine::HAlign h = label.getHorizontalAlignment();
  const engine::VAlign v = label.getVerticalAlignment();
  const float x = h == engine::HAlign::Left     ? 0
                  : h == engine::HAlign::Center ? (box.width - text.width) / 2
                                                : box.width - text.width;
  const float y = v == engine::VAlign::Top      ? box.height - text.height
                  : v == engine::VAlign::Center ? (box.height - text.height) / 2
                                                : 0;
  return label.getNodeToWorldTransform().applyRect(Rect(x, y, text.width, text.height));
}

std::string shortText(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > 32) line = line.substr(0, 29) + "...";
  return line;
}

// A node as a reader finds it: its own name or its kind and text, then the names of up to three named ancestors.
std::string describe(const engine::Node& node) {
  std::string out;
  auto add = [&out](const std::string& part) {
    if (!part.empty()) out += (out.empty() ? "" : " ") + part;
  };
  std::string title;
  if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
    add("label");
    title = "\"" + shortText(label->getString()) + "\"";
  } else if (const auto* button = dynamic_cast<const engine::Button*>(&node)) {
    add("button");
    if (!button->getTitle().empty()) title = "titled \"" + shortText(button->getTitle()) + "\"";
  }
  if (!node.getName().empty()) add("\"" + node.getName() + "\"");
  add(title);
  std::string path;
  int named = 0;
  for (const engine::Node* n = node.getParent(); n && named < 3; n = n->getParent()) {
    if (n->getName().empty()) continue;
    path = n->getName() + (path.empty() ? "" : "/" + path);
    ++named;
  }
  if (!path.empty()) add("in " + path);
  return out.empty() ? "an unnamed node" : out;
}

// How far `inner` stands past each edge of `outer`, as a reader says it; empty when within the slack.
std::string overhang(const Rect& inner, const Rect& outer) {
  std::string out;
  auto side = [&out](float by, const char* where) {
    if (by > kLayoutSlack)
      out += (out.empty() ? "" : ", ") + std::to_string(static_cast<int>(std::lround(by))) + " px " + where;
  };
  side(outer.minX() - inner.minX(), "left");
  side(inner.maxX() - outer.maxX(), "right");
  side(outer.minY() - inner.minY(), "below");
  side(inner.maxY() - outer.maxY(), "above");
  return out;
}

// The board a label stands on: the nearest Scale9Sprite among its ancestors.
const engine::Scale9Sprite* panelOf(const engine::Node& node) {
  for (const engine::Node* n = node.getParent(); n; n = n->getParent())
    if (const auto* panel = dynamic_cast<const engine::Scale9Sprite*>(n)) return panel;
  return nullptr;
}

bool isAncestor(const engine::Node& maybe, const engine::Node& of) {
  for (const engine::Node* n = of.getParent(); n; n = n->getParent())
    if (n == &maybe) return true;
  return false;
}

// The piece of the scene a node belongs to: its ancestor two levels under the root, the main frame or one popup
// of a popup layer. A popup stands over the frame and over the popups before it by design, so boards are judged
// only against the labels of their own piece.
const engine::Node* pieceOf(const engine::Node& node, const engine::Node& root) {
  const engine::Node* piece = &node;
  for (const engine::Node* n = &node; n && n != &root; n = n->getParent())
    if (n->getParent() && n->getParent()->getParent() == &root) piece = n;
  return piece;
}

// A board drawn beside a label (not among its ancestors) that the player sees overlap the label's text: drawn
// after it, the board hides part of the text; drawn before it, the board's edge runs through the text. A text
// wholly hidden is not seen, and one wholly on the board stands on it, which are sound; so are the two cases
// below.
//
// A board drawn over the text belongs to a popup raised over the screen when what takes a touch at that place,
// before the label, stands in one branch with the board that does not hold the label (the popup's touch blocker
// or one of its buttons: the popup is modal).
bool raisedOver(const engine::Scale9Sprite& board, const engine::Label& label, const Rect& shared) {
  const engine::Node* taker = engine::director().events().takerBefore(
      label, {shared.origin.x + shared.size.width / 2, shared.origin.y + shared.size.height / 2});
  if (!taker) return false;
  const engine::Node* branch = taker;
  while (branch && branch != &board && !isAncestor(*branch, board)) branch = branch->getParent();
  return branch && !isAncestor(*branch, label);
}

// A picture that a text stands on wholly: a sprite, a board or a button.
bool isPlate(const engine::Node& node) {
  return dynamic_cast<const engine::Sprite*>(&node) || dynamic_cast<const engine::Scale9Sprite*>(&node) ||
         dynamic_cast<const engine::Button*>(&node);
}

// A board's edge under a text is hidden when a plate drawn after the board and before the text holds the text
// wholly (a title ribbon laid across a popup's top edge, a button on a page's border).
bool edgeHidden(const std::vector<const engine::Node*>& order, size_t boardAt, size_t labelAt, const Rect& text) {
  for (size_t k = boardAt + 1; k < labelAt; ++k) {
    if (!isPlate(*order[k])) continue;
    const auto seen = visiblePart(*order[k], order[k]->getWorldBoundingBox());
    if (seen && overhang(text, *seen).empty()) return true;
  }
  return false;
}

bool overlapsBeyondSlack(const std::optional<Rect>& shared) {
  return shared && shared->size.width > kLayoutSlack && shared->size.height > kLayoutSlack;
}

// The label and board names of overlaps that a screen means (a badge laid over its row's caption, say); each
// with why. Matched by the names the fault gives, so the mark stays next to the check that reads it.
struct DeliberateOverlap {
  const char* label;  // the label's node name
  const char* board;  // the board's node name or sprite frame
  const char* why;
};
const DeliberateOverlap kDeliberateOverlaps[] = {
    {"", "", ""},
};

bool deliberate(const engine::Label& label, const engine::Scale9Sprite& board) {
  for (const DeliberateOverlap& d : kDeliberateOverlaps) {
    if (!*d.label) continue;
    if (label.getName() == d.label && (board.getName() == d.board || board.getSpriteFrameName() == d.board))
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> layoutFaults(const engine::Node& root) {
  std::vector<const engine::Node*> order;
  drawingOrder(root, order);
  std::optional<size_t> tabBarAt;
  Rect tabBar;
  for (size_t i = 0; i < order.size() && !tabBarAt; ++i)
    if (const auto* bar = dynamic_cast<const engine::Scale9Sprite*>(order[i]);
        bar && bar->getSpriteFrameName() == kTabBarFrame) {
      tabBarAt = i;
      tabBar = bar->getWorldBoundingBox();
    }

  std::vector<std::string> faults;
  for (size_t i = 0; i < order.size(); ++i) {
    const engine::Node& node = *order[i];
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
      if (label->getString().empty()) continue;
      const auto text = visiblePart(*label, textBox(*label));
      if (!text) continue;
      if (const engine::Scale9Sprite* panel = panelOf(*label)) {
        const std::string past = overhang(*text, panel->getWorldBoundingBox());
        if (!past.empty())
          faults.push_back(describe(*label) + " leaves its panel " + describe(*panel) + " (" + past + ")");
      }
      for (size_t j = 0; j < order.size(); ++j) {
        const auto* board = dynamic_cast<const engine::Scale9Sprite*>(order[j]);
        if (!board || j == tabBarAt || isAncestor(*board, *label) || isAncestor(*label, *board)) continue;
        if (pieceOf(*board, root) != pieceOf(*label, root) || deliberate(*label, *board)) continue;
        const auto seen = visiblePart(*board, board->getWorldBoundingBox());
        if (!seen) continue;
        const auto shared = intersection(*text, *seen);
        if (!overlapsBeyondSlack(shared)) continue;
        if (overhang(*text, *seen).empty()) continue;
        if (j > i) {
          if (raisedOver(*board, *label, *shared)) continue;
          faults.push_back(describe(*label) + " is partly covered by the board " + describe(*board) +
                           " drawn over it (" + std::to_string(static_cast<int>(std::lround(shared->size.width))) +
                           " x " + std::to_string(static_cast<int>(std::lround(shared->size.height))) + " px)");
        } else if (!edgeHidden(order, j, i, *text)) {
          faults.push_back(describe(*label) + " stands across the edge of the board " + describe(*board) + " (" +
                           overhang(*text, *seen) + ")");
        }
      }
      if (tabBarAt && i < *tabBarAt) {
        const auto under = intersection(*text, tabBar);
        if (overlapsBeyondSlack(under))
          faults.push_back(describe(*label) + " reaches " +
                           std::to_string(static_cast<int>(std::lround(under->size.height))) + " px under the tab bar");
      }
    } else if (const auto* button = dynamic_cast<const engine::Button*>(&node)) {
      const Rect box = button->getWorldBoundingBox();
      if (box.size.width <= 0 || box.size.height <= 0) continue;
      const auto shown = visiblePart(*button, box);
      if (!shown || !intersection(*shown, kScreen)) continue;
      const std::string past = overhang(*shown, kScreen);
      if (!past.empty()) faults.push_back(describe(*button) + " stands partly outside the screen (" + past + ")");
    }
  }
  return faults;
}

namespace {

struct Exemption {
  const char* reference;  // a reference picture's name, or a folder of them ending in '/'
  const char* why;
};

// The screens whose faults are being mended in their own areas; each leaves this list with its mending.
const Exemption kExemptions[] = {
    {"", ""},
};

}  // namespace

const char* layoutCheckExemption(const std::string& referenceName) {
  for (const Exemption& e : kExemptions) {
    const std::string ref = e.reference;
    if (ref.empty()) continue;
    const bool folder = ref.back() == '/';
    if (folder ? referenceName.rfind(ref, 0) == 0 : referenceName == ref) return e.why;
  }
  return nullptr;
}

}  // namespace testing_support
