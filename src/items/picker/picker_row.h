#pragma once
// What the wear and the change picker share: the candidate row (description, place label, icon and a wear
// button), the list they fill top-down, the level rule and the sect that a wearer's picker filters by.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/run_view.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"

inline constexpr float kPickerRowWidth = 496;
// The description's wrap width in a row: from its left edge at 115 it stops short of the place name at the top
// right ("Necklace", "Talisman" and "Bracelet" are the longest) and of the row's button or tick below it.
inline constexpr float kPickerDescWidth = 248;
// An item more than this many levels above the player cannot be worn.
inline constexpr double kWearLevelMargin = 10;
// The most rows or icons a picker of bag items builds (the wear and change pickers, the melt and artifact
// filters, the gem pickers, the market's chooser). A bag holds at most 500 items of equipment (its slots) and a
// stack per kind of gem, so only a broken document lists more; those past the cap keep their records unlisted.
inline constexpr std::size_t kPickerRowsMost = 500;

struct PickerRowStyle {
  float iconScale = 1;
  float buttonX = 430;
  float buttonScale = 0.7f;
};
inline constexpr PickerRowStyle kWearRowStyle{1, 430, 0.7f};
inline constexpr PickerRowStyle kChangeRowStyle{0.9f, 420, 0.8f};

// One row; with onWear a wear button that calls it.
std::unique_ptr<engine::Node> makePickerRow(const RunView& view, nlohmann::json record, const PickerRowStyle& style,
                                            bool shortDescription, std::function<void()> onWear,
                                            engine::Button** button = nullptr);

// Lays the rows into the view top-down (the first at the top), the content as tall as the rows (at least the
// view), opened at the top; the wear buttons take touches only inside the view. The buttons are named from the
// lowest row up, "btEquipWear1" the lowest (the one the guide points at), so a play can press them.
void fillPickerList(engine::ScrollView& view, std::vector<std::unique_ptr<engine::Node>> rows,
                    const std::vector<engine::Button*>& buttons);

// The level test of a wear button: false (too high) when the item's static level is more than 10 above the
// player's.
bool wearLevelAllowed(const nlohmann::json* staticRow, double playerLevel);

// The sect a picker filters by for a holder: 0 for the bag, the player's sect, a companion's static sect.
double pickerSect(const RunView& view, double holder);
