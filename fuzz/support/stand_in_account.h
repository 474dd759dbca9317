#pragma once
// One area of the stand-in game server asked directly, for a target that hands a screen the stand-in's own answer
// to one request (StandInServers answers whole requests off the transport): an account on a server state of its
// own, and a request's form and reply payload as that area's handler takes and gives them.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace fuzzsupport {

struct StandInAccount {
  // A new account, "fuzz-device", with an empty document; `gameData` is the game data the handlers read.
  explicit StandInAccount(const devserver::GameDataIndex& gameData);
  StandInAccount();  // on the resources' game data
  StandInAccount(const StandInAccount&) = delete;
  StandInAccount& operator=(const StandInAccount&) = delete;

  devserver::DevState state;
  devserver::Account* me = nullptr;
  const devserver::GameDataIndex& gameData;
};

// A request's form with these items, in order, unsigned.
devserver::SignedForm formOf(std::vector<devserver::FormItem> items);
// The form of a body signed as the client signs it, its items written "key=value"; none when it does not read.
std::optional<devserver::SignedForm> signedForm(const std::string& interfaceName, std::vector<std::string> items);
// A stand-in reply's payload, its "data"; null when there is no reply or no payload.
nlohmann::json payloadOf(const std::optional<nlohmann::json>& reply);

}  // namespace fuzzsupport
