#pragma once
// The guild war's reward list: "union/khubaward" (acted on only with the message "ok"), then the seven reward
// tiers `RewardListLayer` (494 x 320 each, tier 1 at the top) in the list popup titled "familyrewarddesc3": each
// with up to three leader and three member items as reward icons; a slot without an item is hidden.
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class GuildContext;
class PopupRoot;

std::unique_ptr<engine::Node> makeRewardTierRow(const GuildContext& ctx, const nlohmann::json& tier, int number);
// The popup for the reply's `awards`; fewer than seven tiers draw the tiers there are, from the top.
PopupRoot* showWarRewards(const GuildContext& ctx, const nlohmann::json& awards);
// Sends the request; the popup opens on a confirmed reply while `alive` holds.
void requestWarRewards(const GuildContext& ctx, engine::LifetimeToken alive);
