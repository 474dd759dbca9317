/*
 * Answers the mailbox and task requests by editing the account's JSON in place and wrapping the
 * result in an envelope. The handlers reach their data through two helpers: mailbox() hands out
 * the mail array, seeding it when needed, and dailyBlock() finds the daily part of the task state.
 * Each claim looks up its entry, checks that it can be claimed, and only then changes anything.
 * Rewards from mail, chests and main tasks go through grant(), which puts them into the player
 * document and returns the list for the reply.
 */
#include "devserver/mail_and_tasks.h"

#include <charconv>
#include <optional>
#include <string>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

// Seeds only while the stored value is not an array, so a mailbox emptied by the player stays
// empty instead of filling up again. The reference points into the account, so erasing from it is
// lasting.
json& mailbox(Account& account, const json& seedMail) {
  if (!account.mailbox.is_array()) account.mailbox = seedMail.is_array() ? seedMail : json::array();
  return account.mailbox;
}

// The gains of a reward list, applied to the document, as the reply's list of RewardItem.
json grant(Account& account, const GameDataIndex& data, const json& items) {
  json gains = json::array();
  if (!items.is_array()) return gains;
  Rng rng(account.rng);
  for (const json& item : items) {
    // "amount" wins over "num" when an item has both.
    const double amount = item.contains("amount") ? num(item, "amount") : num(item, "num", 1);
    gains.push_back(gain(account.document, data, inum(item, "prop_id"), amount, rng, account.nextItemId));
  }
  return gains;
}

// Null when either level is missing or not an object. The contains() tests come first because
// operator[] on a mutable json would insert a null entry for a missing key.
json* dailyBlock(Account& account) {
  json& document = account.document;
  if (!document.contains("task") || !document["task"].is_object()) return nullptr;
  json& task = document["task"];
  if (!task.contains("pre_task") || !task["pre_task"].is_object()) return nullptr;
  return &task["pre_task"];
}

}  // namespace

json mailInfo(Account& account, const json& seedMail) {
  return envelope(codes::kOk, "ok", mailbox(account, seedMail));
}

json mailItem(Account& account, const GameDataIndex& data, const SignedForm& form, const json& seedMail) {
  auto id = formInteger(form, "id");
  json& box = mailbox(account, seedMail);
  for (auto it = box.begin(); it != box.end(); ++it) {
    if (!id || inum(*it, "id") != *id) continue;
    const json items = it->value("items", json());
    if (!items.is_array() || items.empty()) return envelope(codes::kBadParameter, "mail has no attachments");
    json gains = grant(account, data, items);
    // Erasing invalidates the iterator, so the function must return from here without another loop
    // step.
    box.erase(it);
    return envelope(codes::kOk, "ok", {{"id", *id}, {"items", gains}});
  }
  return envelope(codes::kBadParameter, "no such mail");
}

json mailDel(Account& account, const SignedForm& form, const json& seedMail) {
  // Despite its plural name the field is read as one integer, so a request deletes one mail and
  // the reply array holds that one id.
  auto id = formInteger(form, "ids");
  json& box = mailbox(account, seedMail);
  for (auto it = box.begin(); it != box.end(); ++it) {
    if (!id || inum(*it, "id") != *id) continue;
    // Attachments are claimed, never thrown away.
    const json items = it->value("items", json());
    if (items.is_array() && !items.empty()) return envelope(codes::kBadParameter, "mail has attachments");
    box.erase(it);
    return envelope(codes::kOk, "ok", json::array({*id}));
  }
  return envelope(codes::kBadParameter, "no such mail");
}

json taskInfo(Account& account) {
  const json& document = account.document;
  json task = document.contains("task") ? document["task"] : json::object();
  return envelope(codes::kOk, "ok", task);
}

json completePreTask(Account& account, const SignedForm& form) {
  auto id = formInteger(form, "id");
  json* daily = dailyBlock(account);
  if (!id || !daily || !daily->contains("task_info") || !(*daily)["task_info"].is_array())
    return envelope(codes::kBadParameter, "no such task");
  for (json& task : (*daily)["task_info"]) {
    if (inum(task, "id") != *id) continue;
    // 1 means claimable and 2 claimed, so a repeated claim is refused here. Claiming adds the
    // task's integral to the activity total: 30 with an integral of 10 becomes 40.
    if (inum(task, "is_rewarded") != 1) return envelope(codes::kBadParameter, "task not claimable");
    task["is_rewarded"] = 2;
    (*daily)["activitys"] = num(*daily, "activitys") + num(task, "integral");
    return envelope(codes::kOk, "ok", *daily);
  }
  return envelope(codes::kBadParameter, "no such task");
}

json acReward(Account& account, const GameDataIndex& data, const SignedForm& form, const json& chestItems) {
  auto chest = formInteger(form, "id");
  json* daily = dailyBlock(account);
  if (!chest || *chest < 1 || *chest > 5 || !daily) return envelope(codes::kBadParameter, "no such chest");
  // operator[] creates the entry as null when it is missing; the next lines then bring it to at
  // least five flags, so that index i exists.
  json& flags = (*daily)["is_get_gift"];
  if (!flags.is_array()) flags = json::array({0, 0, 0, 0, 0});
  while (flags.size() < 5) flags.push_back(0);
  const auto i = static_cast<size_t>(*chest - 1);
  // Chest 3 needs 20 * 3 = 60 points. The points are compared, not spent, so one total can open
  // several chests.
  if (num(*daily, "activitys") < kChestPointStep * static_cast<double>(*chest))
    return envelope(codes::kBadParameter, "not enough activity");
  if (flags[i] != 0) return envelope(codes::kBadParameter, "chest claimed");
  flags[i] = 1;
  return envelope(codes::kOk, "ok", {{"is_get_gift", flags}, {"items", grant(account, data, chestItems)}});
}

json mainTaskReward(Account& account, const GameDataIndex& data, const SignedForm& form) {
  auto index = formInteger(form, "index");
  json& document = account.document;
  json* list = document.contains("task") && document["task"].is_object() && document["task"].contains("main_task")
                   ? &document["task"]["main_task"]
                   : nullptr;
  if (!index || !list || !list->is_array()) return envelope(codes::kBadParameter, "no such task");
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (inum(*it, "index") != *index) continue;
    // Here the flag is a boolean and true means claimable, unlike the numbers of the daily tasks;
    // a numeric 1 is refused.
    const json* ready = it->contains("is_rewarded") ? &(*it)["is_rewarded"] : nullptr;
    if (!ready || !ready->is_boolean() || !ready->get<bool>()) return envelope(codes::kBadParameter, "not claimable");
    json reward = grant(account, data, it->value("item", json::array()));
    // The claimed task leaves the list, which is what prevents a second claim. No following task
    // is added, hence the null "new".
    list->erase(it);
    return envelope(codes::kOk, "ok", {{"reward", reward}, {"new", nullptr}});
  }
  return envelope(codes::kBadParameter, "no such task");
}

}  // namespace devserver
