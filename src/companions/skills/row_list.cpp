/*
 * Stacks the given rows downward in a container at least as tall as the area, so a short list
 * still starts at the top.
 */
#include "companions/skills/row_list.h"

#include <algorithm>

#include "ui/toolkit/widget_builders.h"

void fillRowList(engine::Node& area, std::vector<std::unique_ptr<engine::Node>> rows, float rowHeight) {
  const engine::Size size = area.getContentSize();
  const float height = std::max(size.height, rowHeight * static_cast<float>(rows.size()));
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({size.width, height});
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i]->setPosition(0, height - rowHeight * static_cast<float>(i + 1));
    container->addChild(std::move(rows[i]));
  }
  // With an area 500 high, five rows of 140 give height 700, a first row at y 560 and an offset of
  // -200.
  CreateScrollViewByFather(area, std::move(container), {0, size.height - height});
}
