/*
 * Puts one account on a private server state and converts between item lists, signed bodies and
 * reply payloads, so that a single handler can be called directly.
 */
#include "support/stand_in_account.h"

#include <utility>

#include "support/stand_in.h"

namespace fuzzsupport {

// `state` is declared before `me`, so it is already built when create() runs on it.
StandInAccount::StandInAccount(const devserver::GameDataIndex& data)
    : me(&state.create("fuzz-device", 7)), gameData(data) {}
StandInAccount::StandInAccount() : StandInAccount(standInGameData()) {}

devserver::SignedForm formOf(std::vector<devserver::FormItem> items) { return {std::move(items), ""}; }

std::optional<devserver::SignedForm> signedForm(const std::string& interfaceName, std::vector<std::string> items) {
  return devserver::parseSignedBody(devserver::buildSignedBody("k", interfaceName, std::move(items)));
}

nlohmann::json payloadOf(const std::optional<nlohmann::json>& reply) {
  return reply ? reply->value("data", nlohmann::json()) : nlohmann::json();
}

}  // namespace fuzzsupport
