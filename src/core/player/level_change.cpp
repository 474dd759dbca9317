/*
 * Stores the experience and level that a reply brings and, when the reply reports a level-up, sets
 * off what depends on the new level. The record is written first because the attribute computation
 * reads the level from it. The old level is then worked out from the new one, which lets the later
 * steps tell whether a threshold was crossed. Other parts of the game are reached through hooks,
 * and each one is tested before it is called.
 */
#include "core/player/level_change.h"

#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"

using nlohmann::json;

LevelChange::LevelChange(UserInfo& userInfo, UserAttr& userAttr, const MultiLanTables& lan, LevelChangeHooks hooks)
    : userInfo_(userInfo), userAttr_(userAttr), lan_(lan), hooks_(std::move(hooks)) {}

void LevelChange::SetUserLevelInfo(const json& expinfo) {
  json* self = userInfo_.userSelfInfo();
  if (!self) {
    engine::logLine("LevelChange: no player record");
    return;
  }
  // Both numbers replace the stored ones instead of being added to them. A field that is absent or
  // not a number leaves the stored value as it was.
  if (auto exp = jsonx::number(expinfo, "exp")) (*self)["exp"] = *exp;
  const std::optional<double> level = jsonx::number(expinfo, "level");
  if (level) (*self)["level"] = *level;
  // A level-up is one only with the level it reached: without it nothing that depends on the level runs.
  double levelup = jsonx::numberOr(expinfo, "levelup", 0);
  if (!(levelup > 0) || !level) return;

  const double newLevel = jsonx::numberOr(*self, "level", 0);
  // The reply gives the number of levels gained, so level 26 with a levelup of 2 means that the
  // player was at 24.
  const double oldLevel = newLevel - levelup;

  if (hooks_.refreshGuide)
    for (int type : kLevelGuideTypes) hooks_.refreshGuide(type);
  if (hooks_.setMainTaskByType) hooks_.setMainTaskByType(kQuestTypeLevel);
  if (const json* gifts = jsonx::member(expinfo, "upLevelItems"); gifts && !gifts->is_null()) userInfo_.addProp(*gifts);
  if (hooks_.showLevelUpEffect) hooks_.showLevelUpEffect(LevelUpEffect{});
  if (hooks_.playEffect) hooks_.playEffect(kLevelUpSound);

  // Both flags are false, so the attributes change without floating notes.
  userAttr_.CalUserAttr(false, false);
  const auto& views = userAttr_.views();
  if (views.equipTab.shown && views.equipTab.shown() && views.equipTab.propertyLabelRefresh)
    views.equipTab.propertyLabelRefresh();
  // Only the companion on show is brought up to date; the others keep their values until they are next computed.
  if (views.companionTab.shownCompanion) {
    // An empty id means that no companion is on show, and then nothing is recomputed.
    if (auto id = views.companionTab.shownCompanion()) {
      userAttr_.CalHeroFinalAttr(*id, false, false);
      if (views.companionTab.shown && views.companionTab.shown() && views.companionTab.updateHeroInfo)
        views.companionTab.updateHeroInfo();
    }
  }

  // The test is for crossing the threshold, not for landing on it: 24 to 26 adds the merchant, 25
  // to 26 does not add it again.
  if (newLevel >= kMerchantLevel && oldLevel < kMerchantLevel && hooks_.addRoamingMerchant) {
    RoamingMerchantEntry entry;
    entry.desc = lan_.MultiLan("GAL_actDesc_13");
    hooks_.addRoamingMerchant(entry);
  }

  // This too fires on the crossing, from 9 to 10 or from 8 to 12, and needs both the platform hook
  // and the sending hook. Only the two channel ids below get the report.
  if (newLevel >= kRoleReportLevel && oldLevel < kRoleReportLevel && hooks_.sdkPlatform && hooks_.sdkExtraFunction) {
    std::string platform = hooks_.sdkPlatform();
    if (platform == "SDK_FENRA_ANDROID" || platform == "SDK_FENRA_IOS") {
      native::SdkFields fields{{"eventType", "2"},
                               {"roleId", jsonx::textOrNumber(*self, "uid")},
                               {"roleName", jsonx::textOrNumber(*self, "name")},
                               {"serverId", hooks_.loginServerId ? hooks_.loginServerId() : std::string()}};
      hooks_.sdkExtraFunction(fields);
    }
  }
}
