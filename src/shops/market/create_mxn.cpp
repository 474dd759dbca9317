/*
 * Lays nodes out row by row from the top left and hands each placed one to father. The area is
 * either given or computed from the first node, and it is then divided evenly, so a cell's spacing
 * follows the area and not the node's own size.
 */
#include "shops/market/create_mxn.h"

void CreateMxN(engine::Node& father, int m, int n, std::vector<std::unique_ptr<engine::Node>> nodes,
               std::optional<GridMargins> margins, std::optional<engine::Size> fixedSize,
               std::optional<engine::Vec2> offset) {
  father.removeAllChildren();
  if (nodes.empty() || !nodes.front() || m <= 0) return;
  const engine::Node& first = *nodes.front();
  const engine::Size cell{first.getContentSize().width * first.getScaleX(),
                          first.getContentSize().height * first.getScaleY()};
  const int count = static_cast<int>(nodes.size());
  engine::Size area;
  if (fixedSize) {
    area = *fixedSize;
  } else {
    // Rounds up and replaces the n passed in: 7 nodes in 3 columns give (7 + 2) / 3 = 3 rows.
    n = (count + m - 1) / m;
    area = {static_cast<float>(m) * cell.width, static_cast<float>(n) * cell.height};
    father.setContentSize(area);
  }
  if (n <= 0) return;
  engine::Vec2 shift = offset.value_or(engine::Vec2(0, 0));
  if (margins) {
    // Margins shrink only a fixed area; a computed one keeps its size and its cells are just
    // shifted.
    if (fixedSize) {
      area.width -= margins->left + margins->right;
      area.height -= margins->up + margins->down;
    }
    shift = engine::Vec2(shift.x + margins->left, shift.y + margins->down);
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      const size_t k = static_cast<size_t>((i - 1) * m + j - 1);
      // A null entry leaves its cell empty, and later nodes keep their places.
      if (k >= nodes.size() || !nodes[k]) continue;
      const float x = (static_cast<float>(j) - 0.5f) * area.width / static_cast<float>(m);
      const float y = area.height - (static_cast<float>(i) - 0.5f) * area.height / static_cast<float>(n);
      nodes[k]->setPosition(x + shift.x, y + shift.y);
      father.addChild(std::move(nodes[k]));
    }
  }
}
