#pragma once
// The reports of a group raid: the round list of a raid log, which a mail's view button opens ("group/log"), and
// the report of one round (also the result popup of a companion clash fight), where the two sides' fighters
// stand with their kills and scores.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

namespace engine {
class Button;
}

class PopupRoot;

// GroupFightReport `status`: the player's side won, lost, or had no opponent.
inline constexpr int kReportLost = 0;
inline constexpr int kReportWon = 1;
inline constexpr int kReportBye = 2;
// The most rows a report builds, whatever its lists hold: rounds of one raid (a raid has a handful), and fighters
// of one side of a fight (a raid team has ten at most, a guild war team a few more).
inline constexpr std::size_t kReportRoundsMost = 50;
inline constexpr std::size_t kReportFightersMost = 50;

// Round list row i (1..n): its centre height, and the list's content height and initial offset.
float groupRoundRowY(size_t n, size_t i);
float groupRoundContentHeight(size_t n);
float groupRoundOffset(size_t n);
// Round report entry j (1..m, m the longer side).
float groupFighterY(size_t m, size_t j);
float groupFighterContentHeight(size_t m);
float groupFighterOffset(size_t m);
// A side in report order: more kills first, equal kills by higher score.
void sortGroupFighters(nlohmann::json& side);

// One fight's two sides as a report popup ("checkresult") shows them: `self_log` on the left under `leftName`,
// `vs_log` on the right under `rightName`, each sorted in place (sortGroupFighters); `status` 1 is a win of the
// left side, 0 of the right one (the win word and the winner's tiles go there), any other shows no result. The
// line whose name is `selfName` is the player's own (dimmed tile, yellow name); a line with a player id opens
// that player's detail. `rowY` places row j (1..m, m the longer side) of the list.
struct FightSides {
  std::string leftName, rightName, selfName;
  std::function<float(size_t m, size_t j)> rowY;
  std::function<void(engine::Button& button)> onPlayerDetailClick;
};
PopupRoot* showFightSides(nlohmann::json& report, const FightSides& sides);

struct GroupReportDeps {
  // The player's name (`UserSelfInfo.name`).
  std::function<std::string()> selfName;
  std::function<void(engine::Node& button)> onPlayerDetailClick;
};

class GroupReports {
 public:
  void configure(GroupReportDeps deps) { deps_ = std::move(deps); }

  // "group/log" with the mail's log id and match; a successful reply opens the round list of its `log`.
  void GetGroupBattleInfo(double logid, const nlohmann::json& match);
  PopupRoot* ShowGroupBattleResult(const nlohmann::json& log);
  // Nothing (null) for a report without a status or for a bye.
  PopupRoot* ShowGroupFight(nlohmann::json report);

 private:
  std::string selfName() const { return deps_.selfName ? deps_.selfName() : std::string(); }

  GroupReportDeps deps_;
  engine::Lifetime life_;
};
