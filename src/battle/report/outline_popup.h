#pragma once
// The report of idle time: what the idle fights earned while the game was closed (the offline block of a fight
// reply), and the same report for a fast fight, which the server computes as a stretch of idle time at once. The
// popup only describes; its caller has applied the reward before it opens it. While it is open the guide holds
// back (`showOutlinePopup` of the UI context), and its OK button is the only way out.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "battle/loop/battle_screen.h"
#include "battle/view/fight_playback.h"

class PopupRoot;

inline constexpr float kOutlineTextWidth = 480;
inline constexpr float kOutlineTextHeight = 490;
inline constexpr float kOutlineFontSize = 26;

// The time text of a report: hours, minutes and seconds that are not 0, each with its word; minutes and seconds
// each bring a leading blank, also when they come first.
std::string offlineTimeText(double seconds, const FightTexts& texts);

// The report's lines over the pass passId: time, place and fights, won and lost, experience, levels, silver,
// the listed props, the equipment kept and sold by quality, and the box lines.
LogEntry outlineReportLines(const nlohmann::json& outlineInfo, int passId, const FightTexts& texts, bool boxBlessing);

struct OutlineDeps {
  FightTexts texts;
  // A guide is running (IS_HAVE_GUIDE): no report then.
  std::function<bool()> guideActive;
  // The player's activity record holds the three-day blessing.
  std::function<bool()> boxBlessing;
};

// OutlinePopup: opens the report titled "title_" + title; nothing (null) when outlineInfo is absent or null, or
// while a guide runs. Sets the UI context's showOutlinePopup until OK closes it.
PopupRoot* OutlinePopup(const OutlineDeps& deps, const std::string& title, const nlohmann::json& outlineInfo,
                        int passId);
