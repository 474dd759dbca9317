#pragma once
// The stand-in game server counts the account's tasks on the actions that count them, as the client's task hooks
// do on its copy: the server is the authority on every count (the task part of the player document, which
// "task/taskinfo" and every login send), and its claims ("task/completepretask", "task/maintaskreward") check
// what it counted. After a request whose reply succeeded, the daily task that the action counts gains its amount
// (clamped at its target, which makes it claimable) and the main task it finishes becomes claimable; a task that
// today's list or the main list does not hold is not touched.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/signed_form.h"

namespace devserver {

// Daily task `id` gains n (clamped at its target, where it becomes claimable); main task `index` becomes claimable.
void countDailyTask(nlohmann::json& document, int id, double n);
void markMainTask(nlohmann::json& document, int index);
// The day's spend of the daily-spend activity (`activity.daily_pay.accpay`) grows by the premium currency that one
// answered request took (`cashBefore` less what the player record holds now), for the requests whose spend the
// client counts there too: the purchases, refreshes and boosts that pass their price on (UseCash); the spends it
// leaves out (a mastery draw, a guild war inspire, the forge's paid refresh, a refine, ...) count nothing here either.
void countDailySpend(nlohmann::json& document, const std::string& interfaceName, const SignedForm& form,
                     const nlohmann::json& reply, double cashBefore);
// Counts what one answered request counts on `document`'s tasks; `reply` is the whole envelope sent back.
void countTasks(nlohmann::json& document, const std::string& interfaceName, const SignedForm& form,
                const nlohmann::json& reply);

}  // namespace devserver
