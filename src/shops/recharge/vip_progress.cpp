/*
 * Turns the player's recharge record into what the recharge displays draw: a fill percentage with
 * the amount still missing, the badges left to show, and a coloured one-line text. The result of
 * vipProgressOf feeds vipNeedText, whose markup markupLine then lays out as a single node.
 */
#include "shops/recharge/vip_progress.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/widget_builders.h"
#include "engine/widgets/rich_text.h"

VipProgress vipProgressOf(const GameData& data, double vipRowLevel, double vip, double payCashCount) {
  VipProgress out;
  if (vipRowLevel >= VIP_LEVEL_MAX) {
    out.atTop = true;
    out.percent = 100;
    return out;
  }
  // Rows are keyed one above the level, so level 0 reads row 1; a missing row counts as a need of
  // 0.
  auto need = [&data](double level) {
    const nlohmann::json* row = data.getTableRow("vip", level + 1);
    return row ? jsonx::numberOr(*row, "count", 0) : 0.0;
  };
  const double now = need(vip);
  const double next = need(vip + 1);
  // With needs of 100 and 300 and 150 paid in, the bar stands at 25 and 150 are left. A next need
  // that is not higher gives 0 instead of dividing by zero. The percentage is not clamped here.
  out.percent = next > now ? (payCashCount - now) * 100 / (next - now) : 0;
  out.gemsNeeded = next - payCashCount;
  // The level comes from the server: one outside the table's range names no next level to count from.
  out.nextLevel = std::clamp(jsonx::integerOr<int>(vip, 0), 0, VIP_LEVEL_MAX) + 1;
  return out;
}

std::string vipNeedText(const std::string& templateText, const VipProgress& progress) {
  return fillPlaceholders(templateText, {{"{#gemNum}", jsonx::numberText(progress.gemsNeeded)},
                                         {"{#vipLevel}", std::to_string(progress.nextLevel)}});
}

std::array<bool, 5> firstChargeBadges(double firstpay) {
  std::array<bool, 5> shown{};
  // Repeated halving, as the mask is read everywhere: a value that is no whole number keeps its whole part.
  double value = std::isfinite(firstpay) && firstpay > 0 ? std::floor(firstpay) : 0;
  // For a firstpay of 5 the bits, lowest first, are 1, 0, 1, 0, 0, so the badges at k = 1, 3 and 4
  // show.
  for (int k = 0; k < 5; ++k) {
    shown[k] = std::fmod(value, 2) != 1;
    value = std::floor(value / 2);
  }
  return shown;
}

std::unique_ptr<engine::Node> markupLine(const std::string& markupText, int fontSize) {
  auto line = std::make_unique<engine::RichText>();
  line->setLayoutDeferred(true);
  for (const ColorSegment& segment : parseColorMarkup(markupText))
    line->pushText(segment.str, static_cast<float>(fontSize), segment.color);
  line->setLayoutDeferred(false);
  line->setAnchorPoint({0.5f, 0.5f});
  return line;
}

engine::ProgressBar* addVipBar(engine::Node& back) {
  constexpr float kRim = 4;
  engine::SpriteFrameCache::instance().loadSheet("Guild");
  return AddCommonBarOver(back, "pic_equiptiao02.png", kRim);
}
