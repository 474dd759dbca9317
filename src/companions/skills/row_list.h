#pragma once
// The vertical lists of the skill screens: rows of one height stacked from the top of a list area in a new
// scroll view that fills the area and opens at its top.
#include <memory>
#include <vector>

#include "engine/scene/node.h"

void fillRowList(engine::Node& area, std::vector<std::unique_ptr<engine::Node>> rows, float rowHeight);
