#pragma once
// `GuildWarTeamCell` (570 x 140): one member of the shown war team: name, power, level, sect icon, the portrait
// button `bt_head` (named with the uid; opens the player's detail) and the two move buttons `bt_goto_1` and
// `bt_goto_2` of the shown team (tag = the shown team, name = the uid).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/scene/node.h"

class GuildContext;
namespace engine {
class Button;
}

inline constexpr engine::Size kWarTeamCellSize{570, 140};

struct WarTeamCellActions {
  // A move button was pressed: its target team; the button carries the uid and the shown team.
  std::function<void(int target, engine::Button& button)> move;
  std::function<void(engine::Button& head)> openDetail;
};

std::unique_ptr<engine::Node> makeWarTeamCell(const GuildContext& ctx, const nlohmann::json& member, int shownTeam,
                                              const WarTeamCellActions& actions);
