#pragma once
// The stand-in game server's mailbox and task state of one account. The mailbox starts from the mail fixture
// (devserver/fixtures/mail/info.json) on the account's first "mail/info" and is the account's own from then on;
// the task state is the `task` part of the account's player document. Claims and deletions change both for
// good, and each reply carries what the client mirrors.
#include <nlohmann/json.hpp>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

// Chest i (1 to 5) of the daily block opens at this many activity points times i.
constexpr double kChestPointStep = 20;

// The replies of "mail/info", "mail/item", "mail/del", "task/taskinfo", "task/completepretask", "task/acreward"
// and "task/maintaskreward". seedMail is the mailbox a new account starts with; chestItems the reward list
// {prop_id, amount or num} of a chest. Each returns the whole reply envelope.
nlohmann::json mailInfo(Account& account, const nlohmann::json& seedMail);
nlohmann::json mailItem(Account& account, const GameDataIndex& data, const SignedForm& form,
                        const nlohmann::json& seedMail);
nlohmann::json mailDel(Account& account, const SignedForm& form, const nlohmann::json& seedMail);
nlohmann::json taskInfo(Account& account);
nlohmann::json completePreTask(Account& account, const SignedForm& form);
nlohmann::json acReward(Account& account, const GameDataIndex& data, const SignedForm& form,
                        const nlohmann::json& chestItems);
nlohmann::json mainTaskReward(Account& account, const GameDataIndex& data, const SignedForm& form);

}  // namespace devserver
