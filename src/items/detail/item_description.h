#pragma once
// The item description as the item screens lay it out: the lines of EquipHelper::itemInfoItems in a rich text
// that wraps at the description width (a picker's rows give their own) and is as tall as its lines (the detail
// popup scrolls it, the pickers' rows take its height).
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/run_view.h"
#include "engine/widgets/rich_text.h"

std::unique_ptr<engine::RichText> itemDescriptionText(const RunView& view, nlohmann::json& record,
                                                      bool bChangedEquip = false, bool bShowOthers = false,
                                                      std::optional<float> wrapWidth = std::nullopt);
