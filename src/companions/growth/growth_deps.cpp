/*
 * Reads the player document and the game tables for the growth popups. Each read asks the hooks
 * anew and passes a missing hook, document or row on as null, a fallback or an empty string, so
 * callers need no checks of the hooks themselves. Returned pointers lead into data owned elsewhere
 * and are meant for immediate use.
 */
#include "companions/growth/growth_deps.h"

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"

using nlohmann::json;

json* growthRecord(const GrowthDeps& deps, int companionId) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  return info ? info->getHero(companionId) : nullptr;
}

const json* growthHeroRow(const GrowthDeps& deps, int companionId) {
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  return data ? data->getHeroRoleData(companionId) : nullptr;
}

json* growthSelf(const GrowthDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

// The fallback covers both a missing document and whatever `numberOr` does not accept as a number
// under the key.
double growthSelfNumber(const GrowthDeps& deps, const char* key, double fallback) {
  const json* self = growthSelf(deps);
  return self ? jsonx::numberOr(*self, key, fallback) : fallback;
}

// The table's rows start one higher than the levels: VIP 0 reads row 1 and VIP 3 reads row 4.
const json* growthVipRow(const GrowthDeps& deps, double vip) {
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  return data ? data->getTableRow("vip", vip + 1) : nullptr;
}

// A player without a VIP number is treated as level 0 and so reads row 1; a missing row or member
// gives 0.
double growthVipValue(const GrowthDeps& deps, const char* key) {
  const json* row = growthVipRow(deps, growthSelfNumber(deps, "vip"));
  return row ? jsonx::numberOr(*row, key, 0) : 0;
}

std::string growthHeroName(const GrowthDeps& deps, int companionId) {
  const json* row = growthHeroRow(deps, companionId);
  return row ? deps.text(jsonx::textOr(*row, "name")) : std::string();
}

void growthCall(const std::function<void()>& hook) {
  if (hook) hook();
}

void loadGrowthSheets() {
  auto& cache = engine::SpriteFrameCache::instance();
  for (const char* sheet :
       {"CompanionGrowth", "Companions", "Wings", "SkillIcon", "Goods", "Login", "Popup", "Effect", kItemIconSheet})
    cache.loadSheet(sheet);
}
