#pragma once
// What the market's cells and popups show of a listed item: the item icon of its record, and its time left.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/node.h"

// `EquipStaticIcon`: an item icon of the equipment kind showing the record, not touchable.
std::unique_ptr<engine::Node> EquipStaticIcon(const nlohmann::json& record);
// The remaining time of a listing as the market writes it: whole hours followed by the unit.
std::string marketHoursText(double seconds, const std::string& hourUnit);
