/*
 * Reads and writes the player document and the static tables for the hero-token screens. Hooks are
 * looked up afresh at each call, and a missing hook, player or record gives an empty result.
 */
#include "companions/tokens/token_deps.h"

#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"

using nlohmann::json;

namespace {

// Points into the live document, so a write through it changes the player's own record.
json* wingOf(const TokenDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  json* wing = data ? jsonx::member(*data, "wing") : nullptr;
  return wing && wing->is_object() ? wing : nullptr;
}

}  // namespace

TokenCounts tokenCountsNow(const TokenDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  const json* doc = info ? info->data() : nullptr;
  if (!doc || !data) return TokenCounts{};
  const json* props = jsonx::member(*doc, "bag_prop");
  return props ? tokenCountsOf(*props, *data) : TokenCounts{};
}

double tokenDayLimit(const TokenDeps& deps) {
  const json* wing = wingOf(deps);
  return wing ? jsonx::numberOr(*wing, "day_limit", 0) : 0;
}

void raiseTokenDayLimit(const TokenDeps& deps) {
  // Nothing is written without a wing record; a missing `day_limit` counts as 0, so the first
  // raise stores 1.
  if (json* wing = wingOf(deps)) (*wing)["day_limit"] = jsonx::numberOr(*wing, "day_limit", 0) + 1;
}

const json* tokenRow(const TokenDeps& deps, double propId) {
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  return data ? data->getPropDataTable(propId) : nullptr;
}

void tokenEvent(const TokenDeps& deps, const std::string& event) {
  // The hook replaces the global call; an event never goes to both.
  if (deps.sdkEvent) {
    deps.sdkEvent(event);
  } else {
    setSDKEvent(event);
  }
}
