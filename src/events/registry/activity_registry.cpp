/*
 * Decides which activities a player gets, builds the list of them once and keeps their claim
 * marks, countdowns and red dots up to date. The inputs and the panel makers have to be set before
 * InitActArr, because append asks for a kind's maker at the moment the kind joins.
 * Activity_ActArr, panels_ and noteNodes_ run in parallel by position: append grows all three
 * together, and emptySlot blanks an entry without shortening any of them. Later changes find an
 * entry through positions_ and work on the entry's own `info`, not on the activity block.
 */
#include "events/registry/activity_registry.h"

#include <stdexcept>

#include "core/net/json_access.h"
#include "engine/scene/log.h"
#include "ui/toolkit/time_down.h"

using nlohmann::json;

namespace {

// The kind's sub-record when it is a record; missing, JSON null and anything else count as absent.
const json* subRecordOf(const ActKindRow& row, const json* active) {
  if (!row.subRecord || !active) return nullptr;
  const json* record = jsonx::member(*active, row.subRecord);
  return record && record->is_object() ? record : nullptr;
}

}  // namespace

// A kind with a sub-record is judged by that record alone; the switch below is reached only by
// kinds whose row names none.
bool actKindPresent(ActKind kind, const json& self, const json* active, double openDays) {
  const ActKindRow& row = actKindRow(kind);
  if (row.subRecord) return subRecordOf(row, active) != nullptr;
  switch (kind) {
    case ACT_KIND_LIFETIME:
    case ACT_KIND_VIP_GIFT:
    case ACT_KIND_FREE:
    case ACT_KIND_VIP_FREE:
      return true;
    case ACT_KIND_THREE_TIMES: {
      const json* charged = jsonx::member(self, "firstpay");
      // 31 is 1 + 2 + 4 + 8 + 16, the first five bits all set. Any other value, or no field at
      // all, keeps the kind in the list.
      return !charged || jsonx::number(*charged) != 31.0;
    }
    case ACT_KIND_FIRST:
      return IsShouchong(self);
    case ACT_KIND_NEW:
      // A missing count reads as 0 and passes. Day 8 is still in, day 9 is out.
      return jsonx::numberOr(self, "regdays", 0) <= 8;
    case ACT_KIND_SHOP:
      // A missing level reads as 0 and fails. A player below 25 at the build can still get this
      // kind later through addRoamingMerchant.
      return jsonx::numberOr(self, "level", 0) >= 25;
    case ACT_KIND_LEVEL:
      return openDays > 5;
    default:
      return false;  // the two kinds that are switched off
  }
}

// Kinds without a case start with no claim mark. Where a case tests record first, the predicate
// takes a reference and the pointer may be null; the predicates that get the pointer itself test
// it themselves.
bool actCanRewardAtBuild(ActKind kind, const json& self, const json* active, const json* record,
                         const PropHeld& held) {
  switch (kind) {
    case ACT_KIND_LIFETIME:
      return IsLifeCardCanReward(active);
    case ACT_KIND_FIND:
      // Free uses left today: 3 per day with 1 used leaves 2, so the mark is set; 3 used leaves 0
      // and it is not.
      return record && jsonx::numberOr(*record, "free_per_day", 0) - jsonx::numberOr(*record, "free_used_today", 0) > 0;
    case ACT_KIND_FIRST:
      return IsShouchongCanReward(self);
    case ACT_KIND_DAILY:
      return record && IsDailyCanReward(*record);
    case ACT_KIND_CONPAY:
      return record && IsConpayCanReward(self, *record);
    case ACT_KIND_CONPAY_TEMP:
      return record && IsTempConpayCanReward(self, *record);
    case ACT_KIND_PAY_TEMP:
      return IsLaofuLeijiCanReward(record);
    case ACT_KIND_PAY:
      return IsLeijiCanReward(record);
    case ACT_KIND_ZHUAN:
      return record && IsZhuanCanReward(*record);
    case ACT_KIND_FREE:
      return IsActFreeCanReward(self);
    case ACT_KIND_EXC:
      return IsExchangeCanReward(record, held);
    case ACT_KIND_VIP_FREE:
      return IsActVipCanReward(self);
    case ACT_KIND_WISHES:
      return record && jsonx::numberOr(*record, "awardId", 0) != 0;
    default:
      return false;
  }
}

void ActivityRegistry::plugPanel(ActKind kind, const std::string& by, ActivityPanelMaker maker) {
  // Tested before either map is written, so a refused second plug leaves the first maker in place.
  if (auto it = pluggedBy_.find(kind); it != pluggedBy_.end())
    throw std::logic_error(std::string("the panel of ") + actKindRow(kind).global + " is plugged by " + it->second +
                           " and again by " + by);
  pluggedBy_[kind] = by;
  makers_[kind] = std::move(maker);
}

void ActivityRegistry::InitActArr() {
  if (built_) {
    engine::logLine("InitActArr: the registry of this run is built already");
    return;
  }
  // Set before the loop, so a panel maker that calls InitActArr again returns at once and the list
  // is not built twice.
  built_ = true;
  const json* me = self();
  // The conditional mixes an existing object with a temporary, so it yields a copy: all kinds are
  // judged on one snapshot of the player record.
  const json& selfRecord = me ? *me : json::object();
  const json* block = active();
  const double openDays = in_.openDays ? in_.openDays() : 0;
  for (const ActKindRow& row : kActKinds) {
    if (!actKindPresent(row.kind, selfRecord, block, openDays)) continue;
    const json* record = subRecordOf(row, block);
    append(row.kind, record, actCanRewardAtBuild(row.kind, selfRecord, block, record, in_.held));
  }
}

// The steps depend on each other: the entry is pushed first, its position is read from the new
// size, the side lists grow to match, and only then does the maker run, so it can already look up
// its own entry.
void ActivityRegistry::append(ActKind kind, const json* record, bool canRewardNow) {
  const ActKindRow& row = actKindRow(kind);
  json e = {{"kind", static_cast<int>(kind)},
            {"back", actRowPicture(kind)},
            {"pic_title", actTitlePicture(kind)},
            {"title", row.title},
            {"SDK_event", row.sdkEvent},
            {"canReward", canRewardNow}};
  // A copy, so later changes to `info` do not reach the activity block.
  if (row.infoIsSubRecord && record) e["info"] = *record;
  // The countdown ticks silently from now on; a panel reads what is left when it opens. The world level's
  // starts at 0: its panel runs the hour's wait on it.
  int timer = 0;
  // Without a clock, or for a kind with no countdown, timer stays 0 and the entry gets no
  // `timerId`; readers take 0 as no countdown.
  if (TimeDown* clock = timeDown(); clock && (row.countdown || kind == ACT_KIND_LEVEL)) {
    timer = clock->registerEntry();
    const double seconds = row.countdown && record ? jsonx::numberOr(*record, row.countdown, 0) : 0;
    clock->setTimeInfo(timer, seconds);
    e["timerId"] = timer;
  }
  Activity_ActArr.push_back(std::move(e));
  // With four entries before the push the new one gets position 5. Emptied slots count too, so a
  // position is not handed out twice.
  const int pos = highestPosition();
  positions_[static_cast<std::size_t>(kind)] = pos;
  noteNodes_.emplace_back();
  panels_.emplace_back();

  ActivityPanelContext context;
  context.kind = kind;
  context.position = pos;
  context.info = [this, pos]() -> json* {
    json* en = entry(pos);
    return en ? jsonx::objectAt(*en, "info") : nullptr;
  };
  context.timerId = timer;
  context.centre = in_.centre ? in_.centre() : nullptr;
  context.resetActLayer = in_.resetActLayer;
  auto maker = makers_.find(kind);
  const ActivityPanelMaker& make = maker != makers_.end() ? maker->second : defaultMaker_;
  // Calling an empty std::function would throw, so with neither a plugged nor a default maker the
  // panel stays blank.
  if (make) panels_.back() = make(context);
  if (engine::Node* layer = panels_.back().layer.get()) layer->setVisible(false);
}

json* ActivityRegistry::entry(int pos) {
  if (pos < 1 || pos > highestPosition()) return nullptr;
  json& e = Activity_ActArr[static_cast<std::size_t>(pos) - 1];
  // An emptied slot holds JSON null, so it gives the same answer as a position outside the list.
  return e.is_object() ? &e : nullptr;
}

const json* ActivityRegistry::entry(int pos) const { return const_cast<ActivityRegistry*>(this)->entry(pos); }

json* ActivityRegistry::info(ActKind kind) {
  json* e = entryOf(kind);
  return e ? jsonx::objectAt(*e, "info") : nullptr;
}

std::optional<ActKind> ActivityRegistry::kindAt(int pos) const {
  const json* e = entry(pos);
  const auto k = e ? jsonx::integer<int>(*e, "kind") : std::nullopt;
  // The range is tested before the cast, because actKindRow would index outside its table for any
  // other number.
  if (!k || *k < 1 || *k > kActKindCount) return std::nullopt;
  return static_cast<ActKind>(*k);
}

// The pointer leads into a vector that append can move, so it must not be kept across an append.
ActivityPanel* ActivityRegistry::panel(int pos) {
  if (!entry(pos)) return nullptr;
  return &panels_[static_cast<std::size_t>(pos) - 1];
}

bool ActivityRegistry::canReward(int pos) const {
  const json* e = entry(pos);
  const json* flag = e ? jsonx::member(*e, "canReward") : nullptr;
  return flag && flag->is_boolean() && flag->get<bool>();
}

bool ActivityRegistry::anyCanReward() const {
  for (int pos = 1; pos <= highestPosition(); ++pos)
    if (canReward(pos)) return true;
  return false;
}

int ActivityRegistry::timerId(ActKind kind) const {
  const json* e = position(kind) ? entry(position(kind)) : nullptr;
  return e ? jsonx::integerOr<int>(*e, "timerId", 0) : 0;
}

// Tests the range only and not whether the slot is filled; emptySlot depends on this to clear the
// dot of an entry it has already blanked.
void ActivityRegistry::setNoteNode(int pos, engine::Node* mark) {
  if (pos < 1 || pos > highestPosition()) return;
  noteNodes_[static_cast<std::size_t>(pos) - 1] = engine::NodeHandle(mark);
}

engine::Node* ActivityRegistry::noteNode(int pos) const {
  if (pos < 1 || pos > highestPosition()) return nullptr;
  return noteNodes_[static_cast<std::size_t>(pos) - 1].get();
}

void ActivityRegistry::removeNoteNode(int pos) {
  if (engine::Node* mark = noteNode(pos)) mark->removeFromParent();
  setNoteNode(pos, nullptr);
}

// A true value only sets the flag; no dot is created here.
void ActivityRegistry::claimed(ActKind kind, bool canRewardNow) {
  json* e = entryOf(kind);
  if (!e) return;
  (*e)["canReward"] = canRewardNow;
  if (!canRewardNow) removeNoteNode(position(kind));
}

void ActivityRegistry::dailySpendAdded(double amount) {
  const json* block = active();
  if (!block || !jsonx::member(*block, "daily_pay") || !(*block)["daily_pay"].is_object()) return;
  json* e = entryOf(ACT_KIND_DAILY);
  json* record = info(ACT_KIND_DAILY);
  // The spend goes into the entry's own record, and the claim test then reads the new sum: 40
  // spent plus 10 reaches an unclaimed tier priced 50.
  if (!e || !record) return;
  (*record)["accpay"] = jsonx::numberOr(*record, "accpay", 0) + amount;
  (*e)["canReward"] = IsDailyCanReward(*record);
}

void ActivityRegistry::addRoamingMerchant() {
  // Before the build the level test there decides. A position stays taken after its slot is
  // emptied, so the kind does not join a second time.
  if (!built_ || position(ACT_KIND_SHOP) != 0) return;
  append(ACT_KIND_SHOP, nullptr, false);
}

// The player record is updated first, because the predicates called further down read the new
// values from it.
void ActivityRegistry::paymentRefreshed(const json& payinfo) {
  json* me = in_.self ? in_.self() : nullptr;
  if (!me || !payinfo.is_object()) return;
  // Only numbers are taken: an absent, null or other value leaves the player record's own.
  if (const auto charged = jsonx::number(payinfo, "firstpay")) (*me)["firstpay"] = *charged;
  if (const auto days = jsonx::number(payinfo, "conpay_days")) {
    (*me)["conpay_days"] = *days;
    // Taken only together with `conpay_days`; a reply with this field alone changes nothing here.
    if (const auto oldServer = jsonx::number(payinfo, "actconpay_days")) (*me)["actconpay_days"] = *oldServer;
  }
  auto mark = [this](ActKind kind, bool can) {
    if (json* e = entryOf(kind)) (*e)["canReward"] = can;
  };
  if (json* record = info(ACT_KIND_CONPAY)) mark(ACT_KIND_CONPAY, IsConpayCanReward(*me, *record));
  if (json* record = info(ACT_KIND_CONPAY_TEMP)) mark(ACT_KIND_CONPAY_TEMP, IsTempConpayCanReward(*me, *record));
  mark(ACT_KIND_VIP_FREE, IsActVipCanReward(*me));
  // Once this kind counts as finished, its last mark is left as it was.
  if (IsShouchong(*me)) mark(ACT_KIND_FIRST, IsShouchongCanReward(*me));
  const json* newServer = jsonx::member(payinfo, "newserver_pay");
  if (json* record = info(ACT_KIND_PAY); record && newServer && newServer->is_object()) {
    // Merged key by key: fields that the reply lacks or sends as null keep their present value.
    for (const auto& [key, value] : newServer->items())
      if (!value.is_null()) (*record)[key] = value;
    restartCountdown(position(ACT_KIND_PAY), jsonx::numberOr(*record, "countdown", 0));
  }
  if (json* record = info(ACT_KIND_PAY_TEMP))
    if (const auto accpay = jsonx::number(payinfo, "accpay")) (*record)["accpay"] = *accpay;
  if (json* record = info(ACT_KIND_ZHUAN)) {
    const json& lottery = jsonx::objectOrEmpty(payinfo, "daily_lottery");
    if (const auto left = jsonx::number(lottery, "left")) {
      (*record)["left"] = *left;
      // Runs after `left` is stored, since the predicate reads it from the record.
      mark(ACT_KIND_ZHUAN, IsZhuanCanReward(*record));
    }
  }
}

void ActivityRegistry::restartCountdown(int pos, double seconds) {
  const json* e = entry(pos);
  TimeDown* clock = timeDown();
  const int id = e ? jsonx::integerOr<int>(*e, "timerId", 0) : 0;
  if (!clock || id == 0) return;
  const TimeDown::TimerEntry* was = clock->entry(id);
  if (!was) return;
  // Copies first: the call below rewrites the entry they come from.
  const TimeDown::LabelRef label = was->label;
  const std::function<void()> callback = was->callback;
  const std::optional<int> format = was->format;
  clock->setTimeInfo(id, seconds, label, callback, format);
}

void ActivityRegistry::emptySlot(int pos) {
  if (!entry(pos)) return;
  // The entry is blanked and not erased, because erasing would shift later entries away from their
  // stored positions, panels and dots.
  Activity_ActArr[static_cast<std::size_t>(pos) - 1] = nullptr;
  removeNoteNode(pos);
}
