/*
 * Answers three activity requests for one account: reading the world-level bonus clock, claiming
 * the experience it has earned, and exchanging bag props for awards. activityRequest picks the
 * handler by name, and the handler returns an envelope with a code, a text and, on success, data.
 * Claims and exchanges run their checks before they take currency or props, so a refusal costs the
 * player nothing. The first two requests share account.activity.expClaimAt, which whichever comes
 * first starts and a successful claim moves to the present.
 */
#include "devserver/activity_service.h"

#include <algorithm>
#include <cmath>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver/stage_fight.h"

using nlohmann::json;

namespace devserver {

namespace {

// The whole text must be a finite number: a missing field, "3x" and "1e999" all give 0, which
// callers then reject as out of range or as no match.
double number(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  return end && *end == '\0' && std::isfinite(v) ? v : 0;
}

// The claim time of the world-level bonus; a new account's first look starts it some hours back.
double& expClaimAt(Account& account, double now) {
  // Zero stands for a clock not yet started. The start is stored, so later calls measure from the
  // same moment.
  if (account.activity.expClaimAt == 0) account.activity.expClaimAt = now - kWorldLevelFirstHours * 3600;
  return account.activity.expClaimAt;
}

json worldLevel(Account& account, double now) {
  return envelope(codes::kOk, "ok", {{"world_level", kStandInWorldLevel}, {"get_time", expClaimAt(account, now)}});
}

json getExp(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& document = account.document;
  json& info = document["info"];
  const double etype = number(formValue(form, "etype"));
  if (etype != 1 && etype != 2 && etype != 3) return envelope(codes::kBadParameter, "unknown claim");
  const double lag = kStandInWorldLevel - num(info, "level", 1);
  const double elapsed = now - expClaimAt(account, now);
  // Only whole hours count, up to the cap: 9,000 seconds make 2 hours. A claim restarts the clock
  // at now, so the remaining 1,800 seconds are not carried over.
  const double hours = lag > 10 ? std::min(std::floor(elapsed / 3600), kWorldLevelMostHours) : 0;
  if (hours < 1) return envelope(codes::kActivityNothing, "nothing to claim");
  // The idle experience of an hour on the player's newest stage, as the battle screen's statistics show it.
  const json status = stageStatus(data, inum(document["pve"], "id", data.firstPassId()));
  // Rounding down happens per hour, before multiplying. With 1,000 idle experience, a lag of 20
  // (17 percent) and 2 hours, this is 170 * 2 = 340.
  const double exp = std::floor(num(status, "exp") * worldLevelBonusPercent(lag) / 100) * hours;
  if (exp <= 0) return envelope(codes::kActivityNothing, "nothing to claim");
  json use = {{"use_type", "gold"}, {"use_num", 0}};
  if (etype == 2) {
    const double cost = kWorldLevelSilverPerHour * hours;
    if (num(info, "gold") < cost) return envelope(codes::kNotEnoughGold, "not enough silver");
    info["gold"] = num(info, "gold") - cost;
    use = {{"use_type", "gold"}, {"use_num", cost}};
  } else if (etype == 3) {
    const double cost = kWorldLevelCashPerHour * hours;
    if (num(info, "cash") < cost) return envelope(codes::kNotEnoughCash, "not enough cash");
    info["cash"] = num(info, "cash") - cost;
    use = {{"use_type", "cash"}, {"use_num", cost}};
  }
  // Reached only once payment has succeeded; every refusal above returns earlier and leaves the
  // hours claimable.
  account.activity.expClaimAt = now;
  json reply = use;
  reply["expinfo"] = gainExperience(document, data, exp);
  reply["exp"] = exp;
  return envelope(codes::kOk, "ok", reply);
}

// Takes n of a prop across its stacks, first stack first.
void takeAcrossStacks(json& document, int propId, double n) {
  json& bag = document["bag_prop"];
  for (auto it = bag.begin(); it != bag.end() && n > 0;) {
    if (inum(*it, "prop_id") != propId) {
      ++it;
      continue;
    }
    const double have = num(*it, "amount");
    const double taken = std::min(have, n);
    n -= taken;
    if (have - taken <= 0) {
      // erase returns the following stack, so the iterator must not be advanced again. Taking 5
      // from stacks of 3 and 4 removes the first and leaves 2 in the second.
      it = bag.erase(it);
    } else {
      (*it)["amount"] = have - taken;
      ++it;
    }
  }
}

json exchange(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  // Each level is tested before it is indexed, because operator[] would insert a missing key and
  // throws on a value that is not an object.
  json* record = document.contains("activity") && document["activity"].is_object() &&
                         document["activity"].contains("exchange") && document["activity"]["exchange"].is_object()
                     ? &document["activity"]["exchange"]
                     : nullptr;
  if (!record) return envelope(codes::kActivityNothing, "no exchange running");
  if (number(formValue(form, "id")) != num(*record, "id")) return envelope(codes::kBadParameter, "another exchange");
  const double idx = number(formValue(form, "idx"));
  const json& groups = record->value("info", json::array());
  // idx counts from 1, so 2 means groups[1]. A missing or garbled field arrives as 0 and is
  // refused, as is 2.5, before the cast to an index.
  if (idx < 1 || idx != std::floor(idx) || idx > static_cast<double>(groups.size()))
    return envelope(codes::kBadParameter, "no such group");
  const json& group = groups[static_cast<std::size_t>(idx) - 1];
  const json needs = group.value("prop", json::array());
  // The client counts the first stack of each prop; so does this check.
  for (const json& need : needs)
    if (propAmount(document, inum(need, "prop_id")) < num(need, "num"))
      return envelope(codes::kNotEnoughProps, "not enough items");
  // All needs have passed by now, so a group is never left half paid.
  json use = json::array();
  for (const json& need : needs) {
    takeAcrossStacks(document, inum(need, "prop_id"), num(need, "num"));
    use.push_back({{"prop_id", inum(need, "prop_id")}, {"num", num(need, "num")}});
  }
  json items = json::array();
  Rng rng(account.rng);
  for (const json& award : group.value("award", json::array()))
    items.push_back(gain(document, data, inum(award, "prop_id"), num(award, "num"), rng, account.nextItemId));
  return envelope(codes::kOk, "ok", {{"items", items}, {"use", use}});
}

}  // namespace

double worldLevelBonusPercent(double lag) {
  // Written as a negation so that NaN also gives 0. Above the threshold the result rounds up: a
  // lag of 11 gives 1 percent, 40 gives 150.
  if (!(lag > 10)) return 0;
  return std::ceil((lag - 10) * (lag - 10) / 6);
}

// These names must stay in step with the dispatch in activityRequest, which answers others with
// kBadParameter.
bool isActivityRequest(const std::string& interfaceName) {
  return interfaceName == "activity/exp" || interfaceName == "activity/getexp" || interfaceName == "activity/exchange";
}

json activityRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                     const SignedForm& form, double now, bool refuse) {
  // Tested first, so a forced refusal doesn't even start the bonus clock.
  if (refuse) return envelope(codes::kActivityRefused, "activity refused");
  if (interfaceName == "activity/exp") return worldLevel(account, now);
  if (interfaceName == "activity/getexp") return getExp(account, data, form, now);
  if (interfaceName == "activity/exchange") return exchange(account, data, form);
  return envelope(codes::kBadParameter, "unknown activity request");
}

}  // namespace devserver
