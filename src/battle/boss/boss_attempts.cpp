/*
 * Spends, refills and sells the player's boss attempts, and sweeps a pass for its reward. A sweep
 * without attempts goes to BossNumNeed, which offers a held ticket or else a purchase; the waiting
 * action travels along as a PendingBossAction, and resume starts it once the attempts have been
 * raised. The counts live in the player document, are changed there when a reply arrives and are
 * then passed to showBossNum. Requests carry the life_ token and popup callbacks test a copy of
 * it, because both can finish late.
 */
#include "battle/boss/boss_attempts.h"

#include <algorithm>

#include "battle/reward/battle_reward.h"
#include "battle/reward/daily_limits.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "engine/widgets/rich_text.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

namespace {

constexpr engine::Color3 kRewardColour{210, 64, 0};
constexpr float kDialogWidth = 460;
constexpr float kBuyWidth = 455;

void addSegments(LogEntry& entry, const std::vector<ColorSegment>& segments, float size = 0) {
  for (const ColorSegment& s : segments) entry.add(s.str, s.color, size);
}

}  // namespace

// Null without a user info getter, user info or player block. Fetched anew on each use, so a
// replaced document is picked up.
json* BossAttempts::self() const {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

// Missing data reads as 0. Without a player block "boss_num" is therefore 0, and a sweep turns to
// the ticket offer instead of sending a request.
double BossAttempts::count(const char* field) const {
  const json* me = self();
  return me ? jsonx::numberOr(*me, field, 0) : 0;
}

// Kind 1 sweeps again and kind 2 goes back to the boss fight; other kinds do nothing. For example
// {1, 12} calls onFarmChoosed(12), which checks the count again, so it must be raised before this
// runs.
void BossAttempts::resume(const std::optional<PendingBossAction>& pending) {
  if (!pending) return;
  if (pending->fight_tipe == 1) {
    onFarmChoosed(pending->tag);
  } else if (pending->fight_tipe == 2 && deps_.onBossChoosed) {
    deps_.onBossChoosed(pending->tag);
  }
}

// ---- the sweep

void BossAttempts::onFarmChoosed(int passId) {
  if (count("boss_num") <= 0) {
    BossNumNeed({1, passId});
    return;
  }
  setSDKEvent("Battle_Blitz");
  // Nothing is deducted yet. The attempt is taken in swept, once the payload is there.
  fetchPayload("pve/fastboss", {"id=" + std::to_string(passId)}, life_.token(),
               [this](const json& payload) { swept(payload); });
}

void BossAttempts::swept(const json& reward) {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  json* me = info ? info->userSelfInfo() : nullptr;
  // Without a player block there is nothing to book the reward on, so the popup is skipped too.
  if (!info || !me) return;
  (*me)["boss_num"] = jsonx::numberOr(*me, "boss_num", 0) - 1;
  // The document is lowered first and the shown number read back from it, so the two agree: 3
  // attempts become 2 in both.
  if (deps_.showBossNum) deps_.showBossNum((*me)["boss_num"].get<double>());
  applyBattleReward(reward, rewardApplyOn(*info, deps_.SetUserLevelInfo));
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(2);

  auto content = std::make_unique<engine::Layer>();
  content->setContentSize({kSweepTextWidth, kSweepTextHeight});
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition(POPUP_SIZE_MID.width / 2, POPUP_SIZE_MID.height / 2);
  auto rich = rewardRichText(sweepText(reward), kSweepTextWidth);
  // Anchored by its top left corner at the full height of the content, so the text starts at the
  // top and grows downward whatever its length.
  rich->setAnchorPoint({0, 1});
  rich->setPosition(0, kSweepTextHeight);
  content->addChild(std::move(rich));
  CommonCreatePopupMid("cleanboss", std::move(content), true);
}

// Lists the gains in two passes: everything but equipment runs on in one line with exp and gold,
// then each piece of equipment gets a line of its own.
LogEntry BossAttempts::sweepText(const json& reward) const {
  LogEntry entry;
  entry.fontSize = kSweepFontSize;
  entry.add(text("GBLa_battleResult_4") + ", ", engine::kWhite);
  // Exp and gold are optional in the reward. A missing one is left out instead of being shown as
  // 0.
  if (auto exp = jsonx::number(reward, "exp"))
    entry.add(text("CP_offlineReport_8") + " " + jsonx::numberText(*exp) + ", ", kRewardColour);
  if (auto gold = jsonx::number(reward, "gold")) entry.add(text("CP_offlineReport_11") + jsonx::numberText(*gold), kRewardColour);
  const std::vector<ListedGain> gains = listedGains(reward, deps_.texts);
  for (const ListedGain& gain : gains) {
    if (gain.equipment) continue;
    entry.add(", ", engine::kWhite);
    entry.add(text("lan_get") + gain.name + ": " + jsonx::numberText(gain.num), gain.colour);
  }
  entry.br();
  for (const ListedGain& gain : gains) {
    if (!gain.equipment) continue;
    entry.add(text("GBLa_battleResult_6"), engine::kWhite);
    entry.add(" [Lv." + jsonx::numberText(gain.level) + " " + gain.name + "]", gain.colour);
    entry.br();
  }
  BattleAddBoxDesc(reward, entry, deps_.texts, deps_.boxBlessing && deps_.boxBlessing());
  return entry;
}

// ---- the ticket

void BossAttempts::BossNumNeed(PendingBossAction pending) {
  // No user info, no ticket stack and an empty stack all give amount 0 and lead to the purchase.
  // With a stack of 2 the ticket is offered instead.
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  const json* ticket = info ? info->getPropByPropid(PROP_ID_BOSS_NUM) : nullptr;
  const double amount = ticket ? jsonx::numberOr(*ticket, "amount", 0) : 0;
  if (amount <= 0) {
    BuyBossPopup(pending);
    return;
  }
  // The id of the stack in the bag, which "item/use" expects; PROP_ID_BOSS_NUM only served to find
  // it.
  const double id = jsonx::numberOr(*ticket, "id", 0);
  LogEntry entry;
  entry.fontSize = FontSize3;
  addSegments(entry, CreateCommonColorLabel(text("map_desc7"), {{"{#bossItemNum}", jsonx::numberText(amount)}}));
  // The popup can still be open when this object is gone, so the lambda tests its copy of the
  // token before it touches `this`.
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("buytimes", rewardRichText(entry, kDialogWidth), [this, alive, id, pending] {
    if (alive) useTicket(id, pending);
  });
}

void BossAttempts::useTicket(double ticketId, PendingBossAction pending) {
  fetchPayload("item/use", {"id=" + requestNumber(ticketId), "n=1"}, life_.token(),
               [this, ticketId, pending](const json& data) {
                 // A reply about another stack is not this ticket's; one that names no stack or count used the
                 // one ticket the request named.
                 if (jsonx::number(data, "id").value_or(ticketId) != ticketId) return;
                 const double n = jsonx::number(data, "n").value_or(1);
                 // The injected remover is preferred because it also knows the bag screen. The
                 // document is lowered directly only when none was given.
                 if (deps_.removePropFromBag) {
                   deps_.removePropFromBag(ticketId, n);
                 } else if (UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr) {
                   info->removepropByPropId(PROP_ID_BOSS_NUM, n);
                 }
                 // Looked up inside the reply, since the player block may have changed while the
                 // request was under way.
                 json* me = self();
                 if (!me) return;
                 (*me)["boss_num"] = jsonx::numberOr(*me, "boss_num", 0) + n;
                 CommonNote(std::vector<std::string>{text("desc_use_success"), text("map_desc1")});
                 if (deps_.showBossNum) deps_.showBossNum((*me)["boss_num"].get<double>());
                 if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(3);
                 // Comes last on purpose: before boss_num is raised, a waiting sweep would find 0
                 // attempts and open the offer again.
                 resume(pending);
               });
}

// ---- the purchase

LogEntry BossAttempts::buyText() const {
  const double bought = count("buy_boss_num");
  const double vip = count("vip");
  const GameData* data = deps_.texts.data();
  const double allowed = vipAllowance(data, vip, "boss");
  MarkupPalette palette;
  // Green while purchases are left, red otherwise. With 5 allowed and 2 bought, the text names
  // purchase 3, shows 3 left and is green; at 5 bought it turns red with 0 left, and the max below
  // keeps the number from going negative.
  palette.colorH = allowed - bought > 0 ? COLOR_GREEN : COLOR_RED;
  const auto cost = nextPrice(data, bought, "boss");
  LogEntry entry;
  entry.fontSize = FontSize2;
  addSegments(entry,
              CreateCommonColorLabel(text("map_desc3"),
                                     {{"{#times}", jsonx::numberText(bought + 1)},
                                      // No row for the next purchase: the price reads as unknown.
                                      {"{#cost}", cost ? jsonx::numberText(*cost) : std::string("--")}},
                                     palette),
              FontSize3);
  addSegments(entry,
              CreateCommonColorLabel(text("map_desc4"),
                                     {{"{#viplevel}", jsonx::numberText(vip)},
                                      {"{#times}", jsonx::numberText(std::max(allowed - bought, 0.0))}},
                                     palette),
              FontSize2);
  return entry;
}

LogEntry BossAttempts::buyLimitText() const {
  const double vip = count("vip");
  const GameData* data = deps_.texts.data();
  LogEntry entry;
  entry.fontSize = FontSize2;
  addSegments(entry, CreateCommonColorLabel(text("map_buyboss1"),
                                            {{"{#viplevel}", jsonx::numberText(vip)},
                                             {"{#fightNum}", jsonx::numberText(vipAllowance(data, vip, "boss"))}}));
  entry.br();
  // The second line tempts with the next level's allowance, for example that of level 4 to a
  // player at level 3. At the top level there is no next one to show.
  if (vip < VIP_LEVEL_MAX) {
    addSegments(entry, CreateCommonColorLabel(text("map_buyboss2"),
                                              {{"{#viplevel}", jsonx::numberText(vip + 1)},
                                               {"{#fightNum}", jsonx::numberText(vipAllowance(data, vip + 1, "boss"))}}));
  }
  return entry;
}

// Opens without testing limit, price or cash; sendBuy does that on confirmation. An empty
// `pending` means nothing is started after the purchase.
void BossAttempts::BuyBossPopup(std::optional<PendingBossAction> pending) {
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("buytimes", rewardRichText(buyText(), kBuyWidth), [this, alive, pending] {
    if (alive) sendBuy(pending);
  });
}

void BossAttempts::sendBuy(std::optional<PendingBossAction> pending) {
  // Counts and price are read again instead of being carried over from the popup, as they may have
  // moved while it was open.
  const double bought = count("buy_boss_num");
  const double vip = count("vip");
  const GameData* data = deps_.texts.data();
  const auto cost = nextPrice(data, bought, "boss");
  // With 3 allowed, a third purchase passes (2 bought) and a fourth stops here. A missing price
  // stops it as well. Players below the top VIP level then get the pay popup, the others a plain
  // note.
  if (bought >= vipAllowance(data, vip, "boss") || !cost) {
    if (vip < VIP_LEVEL_MAX) {
      CreateSmallPopupWithPay("prompt", rewardRichText(buyLimitText(), kDialogWidth));
    } else {
      CommonNote(text("map_desc2"));
    }
    return;
  }
  // Cash equal to the price is enough: at a price of 50, 50 goes through and 49 brings the cash
  // prompt.
  if (count("cash") < *cost) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("Battle_Buy");
  const double price = *cost;  // the price of this purchase, taken before the reply moves the count
  fetchPayload("shop/buybossnum", {}, life_.token(), [this, price, pending](const json& reply) {
    UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
    json* me = info ? info->userSelfInfo() : nullptr;
    // `me` can only be set when `info` is, so this one test also covers the uses of `info` below.
    if (!me) return;
    // The attempts held after the purchase are what it did: a reply without them is applied as one that never
    // came (no price taken, nothing said).
    if (!jsonx::number(reply, "boss_num")) {
      engine::logLine("shop/buybossnum: the reply holds no attempt count; nothing applied");
      return;
    }
    CommonNote(text("map_desc1"));
    // 200 cash at a price of 50 becomes 150. The counts that follow are totals taken from the
    // reply, not amounts to add, unlike in useTicket, where the number of tickets used is added.
    info->setCash(info->getCash() - price);
    UseCash(price);
    (*me)["boss_num"] = jsonx::numberOr(reply, "boss_num", jsonx::numberOr(*me, "boss_num", 0));
    (*me)["buy_boss_num"] = jsonx::numberOr(reply, "buy_boss_num", jsonx::numberOr(*me, "buy_boss_num", 0));
    if (deps_.showBossNum) deps_.showBossNum((*me)["boss_num"].get<double>());
    resume(pending);
  });
}
