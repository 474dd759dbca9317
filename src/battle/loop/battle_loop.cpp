/*
 * Runs the idle fights as a state machine stepped by a one-second tick. BATTLE_QUEST sends a
 * request, a reply that brings a fight starts the playback and BATTLE_FIGHT, the playback's end
 * sets BATTLE_REST, and the rest's countdown leads back to BATTLE_QUEST. BATTLE_NONE is the wait
 * while such a countdown runs. A fight's rewards are applied when the reply arrives, while its
 * result lines are written only after the playback, from the copy kept in battleRequestData_.
 * Refused requests leave the state at BATTLE_QUEST and only push back the time of the next one.
 */
#include "battle/loop/battle_loop.h"

#include <algorithm>
#include <cmath>

#include "battle/reward/battle_reward.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr int kQuestTypePass = 4;  // QUEST_TYPE_PASS
constexpr double kSuspendRestartDelay = 1.2;
constexpr int kArenaRefusalWait = 3;
constexpr int kIdleCycleFallback = 30;
// No rest or wait that a server names lasts longer than a day.
constexpr double kLongestRest = 86400;

// The rest of a fight cycle: ceil(3600 / fights per hour), 30 when the server reports none.
int cycleOf(double fightsPerHour) {
  // The negated test also catches NaN. 130 fights an hour give 3600 / 130 = 27.7, so 28 seconds;
  // 0.01 an hour would give 360000 and is cut to 86400.
  if (!(fightsPerHour > 0)) return kIdleCycleFallback;
  return jsonx::integerOr<int>(std::min(std::ceil(3600.0 / fightsPerHour), kLongestRest), kIdleCycleFallback);
}

// Both values are numbers, or both texts, lists or maps.
bool sameKind(const json& held, const json& value) {
  // The JSON library gives signed, unsigned and floating numbers different types, so 5 and 5.0
  // would fail a plain type comparison.
  if (held.is_number()) return value.is_number();
  return held.type() == value.type();
}

// A long gap can carry a count below zero; 2 seconds left minus a gap of 3 shows 0, not -1.
std::string countText(double left, bool parentheses) {
  std::string n = jsonx::numberText(std::max(0.0, left));
  return parentheses ? "(" + n + ")" : n;
}

}  // namespace

// The playback is built from the members, not from the parameter `texts`, which has been moved out
// by then; this relies on screen_ and texts_ being declared before playback_.
BattleLoop::BattleLoop(BattleScreen& screen, FightTexts texts, BattleLinks links, engine::LifetimeToken owner)
    : screen_(screen),
      texts_(std::move(texts)),
      links_(std::move(links)),
      owner_(std::move(owner)),
      playback_(std::make_unique<FightPlayback>(screen_, texts_)) {
  // Only the state changes here; the result lines and the rest wait for the next stateStep,
  // outside the playback's own call.
  playback_->onEnded = [this] { BattleState = BATTLE_REST; };
}

// The tick holds a raw `this`, so it must be off the scheduler before the loop is gone.
BattleLoop::~BattleLoop() {
  if (tickId_) engine::director().scheduler().unschedule(tickId_);
}

long long BattleLoop::nowSecond() { return static_cast<long long>(std::floor(engine::clock().sinceBoot())); }

void BattleLoop::start(json* userSelfInfo, json* pveInfo) {
  self_ = userSelfInfo;
  pve_ = pveInfo;
  if (self_) targets.NextPvepassId = jsonx::integerOr<int>(*self_, "last_passid", 0);
  BattleState = BATTLE_QUEST;
  TimeBegin = nowSecond();
  // A repeated start replaces the tick; two running ticks would both step the fight.
  if (tickId_) engine::director().scheduler().unschedule(tickId_);
  tickId_ = engine::director().scheduler().schedule([this](float) { UpdateBattleTime(); }, owner_, 1.0f);
}

// Once self_ is set the lookup is not repeated, so the record must stay at its address while the
// loop uses it. The target pass and the map title are filled in here because start had no record
// to take them from.
bool BattleLoop::documentBound() {
  if (self_) return true;
  UserInfo* info = links_.userInfo ? links_.userInfo() : nullptr;
  json* self = info ? info->userSelfInfo() : nullptr;
  if (!self) return false;
  self_ = self;
  pve_ = jsonx::member(*info->data(), "pve");
  targets.NextPvepassId = jsonx::integerOr<int>(*self_, "last_passid", 0);
  screen_.setMapTitle(targets.NextPvepassId);
  return true;
}

void BattleLoop::UpdateBattleTime() {
  if (suspended_) return;
  if (!documentBound()) {
    // Waiting for the document is not time away: the first fight's gap starts when it is found.
    TimeBegin = nowSecond();
    return;
  }
  const long long now = nowSecond();
  const long long gap = now - TimeBegin;
  // Times are whole seconds, so two ticks within the same second leave the second one nothing to
  // do.
  if (gap <= 0) return;
  if (gap > BACK_TO_LOGIN_WAIT) {
    suspend();
    return;
  }
  // A fight that fell behind is ended instead of stepped: with a limit of 3, a gap of 3 still
  // plays one step and a gap of 4 ends the playback.
  if (gap > RESET_FIGHT_WAIT && BattleState == BATTLE_FIGHT) {
    // TimeBegin stays: the next tick sees the whole gap again and rests with it.
    playback_->FightEnd();
    return;
  }
  TimeBegin = now;
  // Countdowns run before the state step: a rest that ends now can send its request in this same
  // tick, and a rest that stateStep registers is not charged with the gap already past.
  countdownPass(gap);
  stateStep();
}

void BattleLoop::suspend() {
  // Set along with removing the tick, so a direct call of UpdateBattleTime does nothing from here
  // on either.
  suspended_ = true;
  if (links_.showSuspendSpinner) links_.showSuspendSpinner();
  engine::director().scheduler().unschedule(tickId_);
  tickId_ = 0;
  // The hook is copied so that the delayed call needs no access to the loop.
  auto restart = links_.logoutAndRestart;
  engine::director().scheduler().scheduleOnce(
      [restart] {
        if (restart) restart();
      },
      owner_, kSuspendRestartDelay);
}

void BattleLoop::registTimer(double seconds, CountLabel label, std::function<void()> callback, bool parentheses) {
  CountdownTimerArr.push_back({seconds, std::move(label), std::move(callback), parentheses});
}

void BattleLoop::countdownPass(long long gap) {
  // Entries that callbacks add during the pass first count on the next tick.
  const size_t counted = CountdownTimerArr.size();
  // Finished entries are only marked during the pass; erasing them at once would shift the indices
  // still to be visited.
  std::vector<bool> finished(counted, false);
  for (size_t i = 0; i < counted; ++i) {
    if (CountdownTimerArr[i].leftTime <= 0) {
      finished[i] = true;  // a count that never started has nothing to run
      continue;
    }
    CountdownTimerArr[i].leftTime -= static_cast<double>(gap);
    // A copy, because a callback may call registTimer, and growing the vector would invalidate a
    // reference into it.
    CountdownEntry entry = CountdownTimerArr[i];
    if (entry.timeLabel) entry.timeLabel(countText(entry.leftTime, entry.extra));
    if (entry.leftTime <= 0) {
      finished[i] = true;
      if (entry.timeupCallBack) entry.timeupCallBack();
    }
  }
  std::vector<CountdownEntry> kept;
  for (size_t i = 0; i < CountdownTimerArr.size(); ++i) {
    // With 3 entries counted, the second finished and one added by its callback, entries 0, 2 and
    // 3 stay.
    if (i >= counted || !finished[i]) kept.push_back(std::move(CountdownTimerArr[i]));
  }
  CountdownTimerArr = std::move(kept);
}

void BattleLoop::stateStep() {
  switch (BattleState) {
    case BATTLE_FIGHT:
      // Playback time is part of the cycle: a cycle of 30 and a playback of 12 ticks leave a rest
      // of 18.
      --BattleCountdown;
      playback_->FightStep();
      break;
    case BATTLE_REST:
      BattleRest();
      // Leaving BATTLE_REST at once keeps the result from being written again each tick; the
      // countdown that BattleRest registered goes on to BATTLE_QUEST.
      BattleState = BATTLE_NONE;
      break;
    case BATTLE_QUEST:
      // Each failed condition leaves the state as it is, so the request is tried again on the next
      // tick.
      if (nowSecond() < quietUntil_) break;
      if (links_.NetWorkLock && links_.NetWorkLock()) break;
      if (!battleRequestBack_) break;
      // Cleared before the send, so that a reply delivered within the call itself is not
      // overwritten afterwards.
      battleRequestBack_ = false;
      sendRequest();
      break;
    default:
      break;
  }
}

// The arena goes before the boss. A boss queued at the same time survives a successful arena
// reply, which clears only the arena targets, and is asked for in the next round.
void BattleLoop::sendRequest() {
  auto event = [this](const char* name) {
    if (links_.setSDKEvent) links_.setSDKEvent(name);
  };
  if (!links_.send) return;
  if (targets.ArnerFightId != 0) {
    // Other screens may change the targets while the request is under way, so the reply is judged
    // by the kind noted here.
    sentKind_ = RequestKind::Arena;
    event("Arena_Challenge");
    links_.send("arena/fight",
                {"fuid=" + requestNumber(targets.ArnerFightId), "rank=" + requestNumber(targets.ArnerFightRank)},
                [this](const json& reply) { pvpFightCallback(reply); });
  } else if (targets.bFightWithBoss != 0) {
    sentKind_ = RequestKind::Boss;
    event("Battle_Fight_Boss");
    links_.send("pve/fight", {"id=" + std::to_string(targets.bFightWithBoss), "boss=1"},
                [this](const json& reply) { pveFightCallback(reply); });
  } else {
    sentKind_ = RequestKind::Idle;
    links_.send("pve/fight", {"id=" + std::to_string(targets.NextPvepassId), "boss=0"},
                [this](const json& reply) { pveFightCallback(reply); });
  }
}

bool BattleLoop::replyCameBack(const json& reply) {
  // Set for a refused reply too; otherwise stateStep would wait for it forever.
  battleRequestBack_ = true;
  if (!Reply(reply).succeeded()) {
    failedReply();
    return false;
  }
  errorPause_ = 0;
  quietUntil_ = 0;
  return true;
}

void BattleLoop::failedReply() {
  // A server that refuses for good gets one request per pause, not one a second; a queued special fight that
  // may be the cause is dropped.
  if (targets.ArnerFightId != 0 || targets.bFightWithBoss != 0) screen_.hideNextFightLabel();
  targets.ArnerFightId = 0;
  targets.ArnerFightRank = 0;
  targets.bFightWithBoss = 0;
  // Repeated refusals pause 5, 10, 20, 40, then 60 seconds. The state is still BATTLE_QUEST, so
  // the loop asks again by itself once quietUntil_ is reached.
  errorPause_ = errorPause_ == 0 ? kFirstErrorPause : std::min(kLongestErrorPause, errorPause_ * 2);
  quietUntil_ = nowSecond() + errorPause_;
}

void BattleLoop::applySync(const json& sync) {
  if (const json& feed = jsonx::objectOrEmpty(sync, "feed"); jsonx::numberOr(feed, "mail", 0) == 1) {
    if (links_.setMailNote) links_.setMailNote(true);
  }
  if (const json& reset = jsonx::objectOrEmpty(sync, "reset"); self_ && !reset.empty()) {
    for (const auto& [key, value] : reset.items()) {
      // Only existing keys are overwritten, so a reset block cannot add fields to the record.
      if (!jsonx::present(*self_, key)) continue;  // keys the player record lacks are not taken
      // A day's reset sets a counter back; a null, or a value of another kind than the record holds, keeps it.
      if (!sameKind((*self_)[key], value)) continue;
      (*self_)[key] = value;
      if (key == "hero_star" && links_.HeroLayerInit) links_.HeroLayerInit();
    }
    // The server sends a reset block only when its day changed; it sets its daily tasks back then too, which the
    // block does not name.
    if (links_.newTaskDay) links_.newTaskDay();
  }
  // Read after the reset block, so a `regdays` changed by it already counts.
  applyActivitySync(sync, self_ ? jsonx::numberOr(*self_, "regdays", 0) : 0, links_.activities);
}

// Handles both idle and boss fights. The sync block goes in first, even for a reply that only says
// to wait, and before `boss_num` is lowered: a reset to 3 followed by a won boss fight gives 2,
// whereas the other order would lose the deduction.
void BattleLoop::pveFightCallback(const json& reply) {
  if (!replyCameBack(reply)) return;
  const RequestKind kind = sentKind_;
  const json& data = jsonx::objectOrEmpty(reply, "data");
  if (jsonx::numberOr(data, "newToken", 0) == 1 && links_.setHeroTNote) links_.setHeroTNote(true);
  if (const json& sync = jsonx::objectOrEmpty(data, "sync"); !sync.empty()) applySync(sync);

  screen_.hideNextFightLabel();
  battleRequestData_ = data;
  fightType_ = 1;

  // Rounded up so that the loop does not ask too early: a wait of 1.2 becomes 2 seconds. No fight
  // came with such a reply, so nothing below applies to it.
  const double wait = jsonx::numberOr(data, "wait", 0);
  if (wait > 0) {
    BattleWaitForServer(jsonx::integerOr<int>(std::ceil(std::min(wait, kLongestRest)), 1));
    BattleState = BATTLE_NONE;
    if (jsonx::present(data, "no_boss_num")) {
      if (links_.CommonNote) links_.CommonNote(text("GBLa_noBossTime"), std::nullopt);
      // Without this the same boss would be asked for again after the wait; a wait for another
      // reason keeps the boss queued.
      targets.bFightWithBoss = 0;
    }
    return;
  }

  const json& status = jsonx::objectOrEmpty(data, "status");
  const double num = jsonx::numberOr(status, "num", 0);
  const int cycle = cycleOf(num);
  // Only an idle fight's figures are shown as the stage's rates; a boss reply leaves the display
  // alone.
  if (kind == RequestKind::Idle) {
    screen_.SetFightData(FightData{num, static_cast<double>(cycle), jsonx::numberOr(status, "wrate", 0),
                                   jsonx::numberOr(status, "erate", 0), jsonx::numberOr(status, "exp", 0),
                                   jsonx::numberOr(status, "gold", 0)});
  }

  // Gains from the time away are applied and reported apart from this fight's own reward, and
  // whether or not this fight was won.
  if (const json& offline = jsonx::objectOrEmpty(data, "offline"); jsonx::has(offline, "items")) {
    applyBattleReward(offline, rewardApply());
    int stage = self_ ? jsonx::integerOr<int>(*self_, "last_passid", 0) : 0;
    if (links_.OutlinePopup) links_.OutlinePopup(offline, stage);
  }

  if (jsonx::numberOr(data, "win", 0) > 0) {
    // The reward call must stay on the left of the `&&`: it has to run even when no bag view is
    // linked.
    if (applyBattleReward(data, rewardApply()) && links_.RefreshBagScrollLayer) links_.RefreshBagScrollLayer();
    // The stage record and the target move together, so the next idle request already names the
    // new pass.
    if (auto id = jsonx::integer<int>(jsonx::objectOrEmpty(data, "new_pass"), "id")) {
      if (pve_) (*pve_)["id"] = *id;
      targets.NextPvepassId = *id;
      screen_.hideNextFightLabel();
      screen_.setMapTitle(targets.NextPvepassId);
      if (links_.setMainTaskByType) links_.setMainTaskByType(kQuestTypePass);
    }
    if (kind == RequestKind::Boss) {
      // The attempt is taken from the local count only on a win, as this sits inside the win
      // branch.
      if (self_) (*self_)["boss_num"] = jsonx::numberOr(*self_, "boss_num", 0) - 1;
      if (links_.setMainTaskByIndex) links_.setMainTaskByIndex(1);
      if (links_.setPreTaskById) links_.setPreTaskById(2, 1);
    }
  }
  // Dropped after a loss as well, so a boss is fought once per request and the loop returns to
  // idle fights.
  targets.bFightWithBoss = 0;
  startPlayback(rewardField(data, "log"));
  // The whole cycle is set here; the ticks of the playback then use it up and BattleRest takes
  // what is left.
  BattleCountdown = cycle;
}

// Status 1 means no fight took place: the player gets a note and a short rest, and no playback
// starts. Otherwise the challenge is used up whether it was won or lost.
void BattleLoop::pvpFightCallback(const json& reply) {
  if (!replyCameBack(reply)) return;
  const json& data = jsonx::objectOrEmpty(reply, "data");
  if (jsonx::numberOr(data, "status", 0) == 1) {
    if (links_.CommonNote) links_.CommonNote(text("GBLa_EnemyNoChng"), COLOR_RED);
    targets.ArnerFightId = 0;  // the rank stays, and so does the arena's challenge count
    screen_.hideNextFightLabel();
    BattleState = BATTLE_NONE;
    BattleWaitForServer(kArenaRefusalWait);
    return;
  }
  targets.ArnerFightRank = 0;
  targets.ArnerFightId = 0;
  // Lowered only when the arena record holds a number, so an arena record not loaded yet gets no
  // made-up count.
  if (auto left = jsonx::number(targets.UserArenaInfo, "num")) targets.UserArenaInfo["num"] = *left - 1;
  screen_.hideNextFightLabel();
  battleRequestData_ = data;
  fightType_ = 2;
  // Written into the kept copy, not the reply; BattleRest lists exp and gold from that copy, so
  // both read 0 for an arena fight.
  battleRequestData_["exp"] = 0;
  battleRequestData_["gold"] = 0;
  // What a won challenge gives (the arena's honour) joins the player document as the server gave it; the battle
  // log lists it as before.
  if (jsonx::numberOr(data, "win", 0) > 0 && jsonx::has(data, "items") && links_.addProp) links_.addProp(data["items"]);
  startPlayback(rewardField(data, "log"));
  if (links_.setPreTaskById) links_.setPreTaskById(4, 1);
  // No rate is read from an arena reply, so the fallback cycle covers playback and rest.
  BattleCountdown = kIdleCycleFallback;
  if (links_.setMainTaskByIndex) links_.setMainTaskByIndex(16);
}

void BattleLoop::startPlayback(const json& record) {
  // A reply without `win` passes -1, which keeps it apart from 0, a lost fight.
  playback_->InitFightLayer(record, jsonx::numberOr(battleRequestData_, "win", -1));
  auto kh = texts_.khText("battle_value_start");
  showFightAreaLabel(screen_.fightLayer(), kh, COLOR_FNT_UserTilte);
  BattleState = BATTLE_FIGHT;
}

// Needs at least 1 second: countdownPass discards an entry that starts at 0 without running its
// callback, and the loop would then never get back to BATTLE_QUEST.
void BattleLoop::FightRest(int seconds) {
  CountLabel number = screen_.showRestCountdown(seconds);
  registTimer(seconds, std::move(number), [this] {
    screen_.removeRestCountdown();
    BattleState = BATTLE_QUEST;
    screen_.hideNextFightLabel();
  }, false);
}

// Two countdowns of the same length run side by side: the one from FightRest moves the loop on,
// the one for the log line only updates its number and has no callback.
void BattleLoop::BattleWaitForServer(int seconds) {
  FightRest(seconds);
  LogEntry line;
  line.fontSize = FontSize2;
  line.add(text("GBLa_battleResult_10"), engine::kBlack);
  screen_.AddDescContent(line);
  registTimer(seconds, screen_.addLogCountLabel(countText(seconds, true), FontSize2), {}, true);
}

void BattleLoop::BattleRest() {
  // A playback longer than its cycle leaves zero or less, for example 20 - 25 = -5; the rest then
  // lasts 1 second, since FightRest needs a positive count.
  if (BattleCountdown <= 0) BattleCountdown = 1;
  FightRest(BattleCountdown);

  const json& d = battleRequestData_;
  LogEntry result;
  result.fontSize = FontSize3;
  auto line = [&result](const std::string& text, engine::Color3 colour) {
    result.add(text, colour);
    result.br();
  };
  if (const json& expinfo = jsonx::objectOrEmpty(d, "expinfo"); jsonx::numberOr(expinfo, "levelup", 0) > 0) {
    line(formatTextOf(text("GBLa_battleResult_1"), jsonx::numberOr(expinfo, "level", 0)), engine::kBlack);
  }
  // A missing `win` counts as a loss here. The log's `s` only chooses between the two defeat
  // texts.
  if (jsonx::numberOr(d, "win", 0) == 0) {
    const bool fell = jsonx::numberOr(jsonx::objectOrEmpty(d, "log"), "s", 0) == 1;
    line(text(fell ? "GBLa_battleResult_2" : "GBLa_battleResult_3"), engine::kBlack);
    // Arena losses have fightType_ 2 and do not open the popup.
    if (fightType_ == 1 && links_.pveFailedPopup) links_.pveFailedPopup();
  } else {
    line(text("GBLa_battleResult_4"), engine::kBlack);
    // An absent value writes no line, while a value of 0 does.
    if (auto exp = jsonx::number(d, "exp")) line(text("CP_offlineReport_8") + jsonx::numberText(*exp), kRewardColor);
    if (auto gold = jsonx::number(d, "gold"))
      line(text("CP_offlineReport_11") + jsonx::numberText(*gold), kRewardColor);
    for (const ListedGain& gain : listedGains(d, texts_)) {
      if (gain.equipment) {
        result.add(text("GBLa_battleResult_6"), engine::kBlack);
        line("[Lv" + jsonx::numberText(gain.level) + " " + gain.name + "]", gain.colour);
      } else {
        line(text("lan_get") + gain.name + ": " + jsonx::numberText(gain.num), gain.colour);
      }
    }
    bool sold = false;
    const json& sell = jsonx::arrayOrEmpty(d, "sell");
    // The position gives the quality, starting at 1: a list of 3, 0, 2 names qualities 1 and 3.
    // The amounts themselves are not shown, and entries past the fifth are ignored.
    for (size_t i = 0; i < 5 && i < sell.size(); ++i) {
      if (jsonx::numberOr(sell[i], 0) <= 0) continue;
      sold = true;
      const int quality = static_cast<int>(i) + 1;
      result.add(text("GBLa_battleResult_7"), engine::kBlack);
      line(text("CD_equipColor_" + std::to_string(quality)), equipColorForQuality(quality));
    }
    // The sale's gold is listed only when some quality above was listed too.
    if (auto gold = jsonx::number(d, "sellgold"); sold && gold)
      line(text("GBLa_battleResult_8") + jsonx::numberText(*gold), kRewardColor);
    BattleAddBoxDesc(d, result, texts_, boxBlessing());
  }
  screen_.AddDescContent(result);

  // The line with the running count is an entry of its own, added after the results so that it
  // closes the log.
  LogEntry next;
  next.fontSize = FontSize3;
  next.add(text("GBLa_battleResult_9"), engine::kBlack);
  screen_.AddDescContent(next);
  registTimer(BattleCountdown, screen_.addLogCountLabel(countText(BattleCountdown, true), FontSize3), {}, true);
}

RewardApply BattleLoop::rewardApply() const {
  return {links_.SetUserLevelInfo, links_.addProp, links_.DeleteBattleKey};
}

// The activities are read from the whole document, not from the player record in self_; without a
// document the answer is false.
bool BattleLoop::boxBlessing() const {
  UserInfo* info = links_.userInfo ? links_.userInfo() : nullptr;
  const json* data = info ? info->data() : nullptr;
  return data && hasBoxBlessing(jsonx::member(*data, "activity"));
}
