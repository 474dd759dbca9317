#pragma once
// The guild war's list popups and rows: the titled scroll popup `GuildWarTanLayer` (standings, one guild's history,
// the rewards), the list row `GuildWarListCell` (a round header, or a match with its two guilds and the report
// button), the standings list of a season, and the ranking row `GuildWarCell` of the ranking phase.
//
// Guild names are other players' text: shown as plain label text.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/node.h"
#include "guild/war/war_rules.h"

class GuildContext;
class PopupRoot;

// A list row of that size on the guild's row board, `gap` shorter than the row so rows stand apart.
std::unique_ptr<engine::Node> warRow(engine::Size size, float gap);

// `GuildWarTanLayer`: a popup (announced as "guildwarlist") with the title `title_hero_aura`, the description
// `lbDesc`, the content (494 wide) in a vertical scroll area `scrollLayer` that opens at its top, and the close
// button `btClose`.
PopupRoot* openWarListPopup(const GuildContext& ctx, const std::string& titleKey, const std::string& descKey,
                            std::unique_ptr<engine::Node> content);

// What a match row's report button opens.
using OpenMatchReport = std::function<void(const nlohmann::json& match)>;

// `GuildWarListCell` (494 x 43): type 1 a round header ("guilg_war_list_" + round), type 2 a match row. A side
// without a name reads "guilg_war_list_desc" and leaves the report button disabled; the winner is green, the
// other grey.
std::unique_ptr<engine::Node> makeWarHeaderRow(const GuildContext& ctx, int round);
std::unique_ptr<engine::Node> makeWarMatchRow(const GuildContext& ctx, const nlohmann::json& match,
                                              OpenMatchReport openReport);

// The standings of a bracket map: the content layer (494 x 43 per row) with its rows from the top, in the
// popup titled "guild_war_zhanbao_title".
std::unique_ptr<engine::Node> CreateStandingLayer(const nlohmann::json& matrix,
                                                  std::vector<guildwar::StandingSection>& sections);
void setStandingLayer(const GuildContext& ctx, const nlohmann::json& matrix, engine::Node& layer,
                      const std::vector<guildwar::StandingSection>& sections, const OpenMatchReport& openReport);
PopupRoot* showStandings(const GuildContext& ctx, const nlohmann::json& matrix, const OpenMatchReport& openReport);

// `GuildWarCell` (554 x 43): rank, name and power; the placement text of last season for codes 1..8; the
// player's own guild (by name) in yellow with its highlight `lbEffect`.
std::unique_ptr<engine::Node> makeGuildWarCell(const GuildContext& ctx, int rank, const std::string& name,
                                               const std::string& power, int64_t placement);
