#pragma once
// What the smelting popup, its picker and batch melt agree on: which bag items may be melted, the order in which
// they are offered (the weakest first), the request's id list and what a melt reply does to the player document.
#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/types.h"
#include "workshop/common/workshop_common.h"

class GameData;

// The number of melt slots: also the cap of the automatic choice and of the picker.
inline constexpr int MELTEQUIP_MAX = 6;
// The grades batch melt offers, white (1) to orange (5).
inline constexpr int kBatchGrades = 5;

namespace melt {

// Not red (no artifact or glyph bonus), no gem set and not locked. Worn items are never in the bag's list.
bool isMeltable(const nlohmann::json& record);
// The meltable records of the bag list in melt order: lowest grade first, then lowest score, then lowest static
// prop id (the bag's grade-and-score order read from its end). Pointers into the list.
std::vector<const nlohmann::json*> meltOrder(const GameData& data, const nlohmann::json& bag);
// The ids of the first six meltable items of a bag list already in grade-and-score order, walked from its end.
std::vector<double> autoSelection(const nlohmann::json& sortedBag);
// The meltable items of each grade 1..5 (index grade - 1), each in bag order; other grades belong to none.
std::array<std::vector<double>, kBatchGrades> batchGroups(const nlohmann::json& bag);
// "ids=" and the ids joined by commas.
std::string idsParam(const std::vector<double>& ids);

// One floating note of a melt reply.
struct Note {
  std::string text;
  engine::Color3 colour;
};

// The most gain notes one melt reply shows: a batch melt of a whole grade may return a gain per item, and a note
// each beyond this many would run on for minutes; the gains past it still join the bag.
inline constexpr std::size_t kMeltNoteCap = 40;

// Applies a reply of "equip/fusion": every id of `fusion_ids` leaves the bag (record, cell, better-item marks),
// the melt value grows by `fusion`, the gains of `items` are added, main task 7 is marked. The notes to show, in
// order (the melt value note first when `fusion` is above 0). False, with nothing changed, unless code 0 and the
// reply carries its list of melted ids, a melt value that is a number when there is one, and a sound gain list.
bool applyReply(const WorkshopDeps& deps, const nlohmann::json& reply, std::vector<Note>& notes);

}  // namespace melt
