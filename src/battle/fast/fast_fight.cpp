/*
 * Sells one quick fight per confirmed dialog. The record's `fast_fight` count picks the next price
 * from the game data, the VIP level caps the uses, and the reply's numbers go back into the same
 * record. A press enters at onBattleQuick, whose dialog leads to sendQuickFight; the answer ends
 * in quickFightCallback. Nothing is deducted or counted before that answer, and each step reads
 * the record afresh instead of passing values along.
 */
#include "battle/fast/fast_fight.h"

#include <cmath>

#include "battle/reward/daily_limits.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/widgets/rich_text.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

namespace {

constexpr float kDialogWidth = 480;
constexpr float kDialogFontSize = FontSize2;
// Values of getActivityDay that pick another price text; neither changes the amount sendQuickFight
// checks.
constexpr int kDayHalfPrice = 8;
constexpr int kDayDiscount = 5;

LogEntry entryOf(const std::vector<ColorSegment>& segments) {
  LogEntry entry;
  entry.fontSize = kDialogFontSize;
  for (const ColorSegment& s : segments) entry.add(s.str, s.color);
  return entry;
}

}  // namespace

// Null while there is no user info or no player record; the texts then count from 0 and the
// actions return.
json* FastFight::self() const {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

// For display: a missing price reads as 0 here, so sendQuickFight asks nextPrice itself to tell
// "no price" from a price of 0.
double FastFight::price() const {
  const json* me = self();
  return nextPrice(deps_.texts.data(), me ? jsonx::numberOr(*me, "fast_fight", 0) : 0, "fast_fight").value_or(0);
}

std::vector<ColorSegment> FastFight::dialogText() const {
  const json* me = self();
  const double cost = price();
  const int day = deps_.getActivityDay ? deps_.getActivityDay() : 0;
  std::vector<ColorSegment> out;
  if (day == kDayHalfPrice) {
    // The key `{#cost/2}` is plain text, not a formula; the half is worked out here and rounded
    // down, so a cost of 25 shows 12.
    out = CreateCommonColorLabel(text("GBLa_fastBttlCount_8"), {{"{#cost}", jsonx::numberText(cost)},
                                                                {"{#cost/2}", jsonx::numberText(std::floor(cost / 2))}});
  } else {
    out = CreateCommonColorLabel(text(day == kDayDiscount ? "GBLa_fastBttlCount_7" : "GBLa_fastBttlCount_6"),
                                 {{"{#cost}", jsonx::numberText(cost)}});
  }
  const double vip = me ? jsonx::numberOr(*me, "vip", 0) : 0;
  // Uses allowed minus uses made: 3 allowed and 1 made gives 2 in green, 3 made gives 0 in red.
  const double left = vipAllowance(deps_.texts.data(), vip, "fast_fight") - (me ? jsonx::numberOr(*me, "fast_fight", 0) : 0);
  MarkupPalette palette;
  palette.colorH = left > 0 ? COLOR_GREEN : COLOR_RED;
  for (ColorSegment& s : CreateCommonColorLabel(text("GBLa_fastBttlCount_9"),
                                                {{"{#viplevel}", jsonx::numberText(vip)},
                                                 {"{#times}", jsonx::numberText(left)}},
                                                palette))
    out.push_back(std::move(s));
  return out;
}

LogEntry FastFight::limitText() const {
  const json* me = self();
  const double vip = me ? jsonx::numberOr(*me, "vip", 0) : 0;
  const GameData* data = deps_.texts.data();
  LogEntry entry = entryOf(CreateCommonColorLabel(
      text("GBLa_fastBttlCount_1"), {{"{#viplevel}", jsonx::numberText(vip)},
                                     {"{#fightNum}", jsonx::numberText(vipAllowance(data, vip, "fast_fight"))}}));
  entry.br();
  // The highest level has no next level to advertise, so its text ends after the first part.
  if (vip < VIP_LEVEL_MAX) {
    for (const ColorSegment& s : CreateCommonColorLabel(
             text("GBLa_fastBttlCount_2"), {{"{#viplevel}", jsonx::numberText(vip + 1)},
                                            {"{#fightNum}", jsonx::numberText(vipAllowance(data, vip + 1, "fast_fight"))}}))
      entry.add(s.str, s.color);
  }
  return entry;
}

void FastFight::onBattleQuick() {
  if (deps_.endFastFightGuide) deps_.endFastFightGuide();
  const json* me = self();
  if (!me) return;
  if (!nextPrice(deps_.texts.data(), jsonx::numberOr(*me, "fast_fight", 0), "fast_fight")) {
    sendQuickFight();  // no price left in the table: the day's limit, without the dialog
    return;
  }
  // The dialog may outlast this object, so the token is tested before `this` is touched.
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("battlefast", rewardRichText(entryOf(dialogText()), kDialogWidth), [this, alive] {
    if (alive) sendQuickFight();
  });
}

void FastFight::sendQuickFight() {
  // The record can change while the dialog is open, so uses, price and currency are read again at
  // the OK.
  json* me = self();
  if (!me) return;
  const double vip = jsonx::numberOr(*me, "vip", 0);
  const double used = jsonx::numberOr(*me, "fast_fight", 0);
  const auto cost = nextPrice(deps_.texts.data(), used, "fast_fight");
  // The day's limit is tested before the currency: a player with no uses left is not sent to the
  // currency prompt.
  if (!cost || vipAllowance(deps_.texts.data(), vip, "fast_fight") <= used) {
    if (vip < VIP_LEVEL_MAX) {
      CreateSmallPopupWithPay("prompt", rewardRichText(limitText(), kDialogWidth));
    } else {
      CommonTodayLimit();
    }
    return;
  }
  // The full price on every day: the half price of the bonus day is the server's to grant.
  if (jsonx::numberOr(*me, "cash", 0) < *cost) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("Battle_Haste");
  // Taken at the moment of sending, as the idle loop may have reached a new pass since the dialog
  // opened.
  const int pass = deps_.NextPvepassId ? deps_.NextPvepassId() : 0;
  fetchPayload("pve/fast", {"id=" + std::to_string(pass)}, life_.token(),
               [this](const json& payload) { quickFightCallback(payload); });
}

void FastFight::quickFightCallback(const json& data) {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  json* me = info ? info->userSelfInfo() : nullptr;
  if (!info || !me) return;
  // A spend the reply does not name is not taken.
  const std::optional<double> spent = jsonx::number(data, "cash");
  // The reply's `cash` is the amount spent, not the new balance: 500 held and 50 named leaves 450.
  if (spent) info->setCash(info->getCash() - *spent);
  UseCash(spent);
  // Unlike `cash`, this is the new total of uses and replaces the old one.
  if (auto used = jsonx::number(data, "fast_fight")) (*me)["fast_fight"] = *used;
  applyBattleReward(data, rewardApplyOn(*info, deps_.SetUserLevelInfo));
  if (deps_.setPreTaskById) deps_.setPreTaskById(1, 1);
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(4);
  if (deps_.OutlinePopup) deps_.OutlinePopup(data, deps_.NextPvepassId ? deps_.NextPvepassId() : 0);
}
