#pragma once
// The report of one guild war match (`GuildWarZhanTanLayer`, popup "zhandoubaogao"): the two guilds with their
// win and loss marks and the three team fights with their results; each fight's view button opens its fight list
// (`ShowGuildGroupFight`): both sides' fighters with kills and scores, the winner's side on the winner's tiles.
#include <nlohmann/json.hpp>

class GuildContext;
class PopupRoot;

// Result of team fight `status` for a side: won, lost, or not fought ("--").
enum class WarFightResult { Won, Lost, NotFought };
WarFightResult warFightResult(const nlohmann::json& fight, bool side1);

PopupRoot* showMatchReport(GuildContext& ctx, nlohmann::json match);
// Nothing (null) for a fight that was not fought (`status` absent or 2). Sorts the fight's lists in place.
PopupRoot* ShowGuildGroupFight(GuildContext& ctx, nlohmann::json& fight, const nlohmann::json& match);
