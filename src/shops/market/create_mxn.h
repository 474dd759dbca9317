#pragma once
// `CreateMxN`: places nodes in a grid of m columns and n rows inside father, the first node's size (times its
// scale) being every cell's size. Without fixedSize the rows follow the count and father takes the grid's size.
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/types.h"

struct GridMargins {
  float left = 0, right = 0, up = 0, down = 0;
};

// Clears father first; with no nodes that is all. Row 1 is the top one; nodes beyond m x n are not placed.
void CreateMxN(engine::Node& father, int m, int n, std::vector<std::unique_ptr<engine::Node>> nodes,
               std::optional<GridMargins> margins = std::nullopt, std::optional<engine::Size> fixedSize = std::nullopt,
               std::optional<engine::Vec2> offset = std::nullopt);
