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

// The board a label stands on: the nearest Scale9Sprite among its ancestors. A board drawn beside it (a sibling)
// is not judged: rich-text pieces, a ticker behind its own clip and popups over lists make that guess unsound.
const engine::Scale9Sprite* panelOf(const engine::Node& node) {
  for (const engine::Node* n = node.getParent(); n; n = n->getParent())
    if (const auto* panel = dynamic_cast<const engine::Scale9Sprite*>(n)) return panel;
  return nullptr;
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
      if (tabBarAt && i < *tabBarAt) {
        const auto under = intersection(*text, tabBar);
        if (under && under->size.height > kLayoutSlack && under->size.width > kLayoutSlack)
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
