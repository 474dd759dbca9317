#pragma once
// What the market's cells and popups show of a listed item: the item icon of its record and its description.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/scene/node.h"

// `EquipStaticIcon`: an item icon of the equipment kind showing the record, not touchable.
std::unique_ptr<engine::Node> EquipStaticIcon(const nlohmann::json& record);
// The icon of the record and its description beside it, in the upper part of a middle popup's content.
void addItemDescription(engine::Node& content, const RunView& view, nlohmann::json& record);
