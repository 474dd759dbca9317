#pragma once
// What the store header and the VIP popup both draw: the player's progress towards the next VIP level, and which
// of the store's first-charge badges still show. Pure functions of the player record and the game data.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/node.h"
#include "engine/widgets/progress_bar.h"

class GameData;

// The progress of VIP level v with cumulative recharge p.
struct VipProgress {
  bool atTop = false;    // the player's VIP row is the highest level
  double percent = 0;    // the bar (100 at the top)
  double gemsNeeded = 0;  // need(v + 1) - p, below the top
  int nextLevel = 0;     // v + 1, below the top
};

// `vipRowLevel` is the level of the player's own VIP row (UserVipInfo); `vip` and `payCashCount` the record's.
VipProgress vipProgressOf(const GameData& data, double vipRowLevel, double vip, double payCashCount);

// The "CL_vipLvlUpNeedGold_1" text filled in ({#gemNum}, {#vipLevel}), still with its colour marks.
std::string vipNeedText(const std::string& templateText, const VipProgress& progress);

// The progress bar on its back ("pic_equiptiao01.png"), at the back's centre and as large as the back less its
// rim: the bar picture "pic_equiptiao02.png" is the guild sheet's (the guild's experience bar), loaded here.
engine::ProgressBar* addVipBar(engine::Node& back);

// A colour-markup text on one line 39 high and as wide as its text: one label per coloured run, side by side,
// the node's anchor at its centre.
std::unique_ptr<engine::Node> markupLine(const std::string& markupText, int fontSize);

// Badge of store cell k + 2 (k = 0..4) shows while bit k of `firstpay` is clear.
std::array<bool, 5> firstChargeBadges(double firstpay);
