#pragma once
// The player's level and experience change only here: every reply that grants experience hands its experience
// record (`expinfo`: exp, level, levelup, upLevelItems) to SetUserLevelInfo before it applies its other gains.
// A level-up then runs everything that depends on the level: guide marks, the level main task, the level-up
// gifts, the effect and sound, the recomputed attributes, the roaming merchant at level 25 and the channel's
// role report at level 10.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/scene/types.h"
#include "native/native_part.h"

class MultiLanTables;
class UserAttr;
class UserInfo;

// The level-up effect as the note layer shows it.
struct LevelUpEffect {
  std::string sheet = "LevelupEffect";
  std::string framePrefix = "ef_update";  // frames "ef_update1.png" .. "ef_update18.png"
  int frameCount = 18;
  double frameDelay = 2.0 / 18;  // seconds per frame, played once
  double scale = 1.3;
  engine::Vec2 position{320, 480};
  double lifetime = 2;  // seconds until it is removed
};
inline constexpr const char* kLevelUpSound = "sound/lvlUp.mp3";

// The activity entry of the roaming merchant, which joins the activity registry at level 25.
struct RoamingMerchantEntry {
  std::string back = "board_yunyousr.png";
  std::string title = "yunyousr";
  std::string pic_title = "board_title_yunyousr.png";
  std::string desc;                     // the text of "GAL_actDesc_13"
  std::string callback = "setShopAct";  // the panel filler
  std::string SDK_event = "Event_Shop";
  std::string layer = "mActShop";  // the frame layout's panel member
};

// What a level-up reaches in other parts of the game; empty slots do nothing.
struct LevelChangeHooks {
  std::function<void(int guideType)> refreshGuide;
  std::function<void(int questType)> setMainTaskByType;
  std::function<void(const LevelUpEffect&)> showLevelUpEffect;
  std::function<void(const std::string& sound)> playEffect;  // plays only while effects are switched on
  // Appends the entry to the activity registry and makes it the roaming merchant's position.
  std::function<void(const RoamingMerchantEntry&)> addRoamingMerchant;
  std::function<std::string()> sdkPlatform;    // the build's channel id
  std::function<std::string()> loginServerId;  // the chosen game server's id
  std::function<void(const native::SdkFields&)> sdkExtraFunction;
};

class LevelChange {
 public:
  // The guide types whose marks open by level (skill, companion, skill level-up, mastery, fast fight).
  static constexpr std::array<int, 5> kLevelGuideTypes = {4, 5, 8, 9, 10};
  static constexpr int kQuestTypeLevel = 3;
  static constexpr double kMerchantLevel = 25;
  static constexpr double kRoleReportLevel = 10;

  LevelChange(UserInfo& userInfo, UserAttr& userAttr, const MultiLanTables& lan, LevelChangeHooks hooks = {});
  void setHooks(LevelChangeHooks hooks) { hooks_ = std::move(hooks); }
  LevelChangeHooks& hooks() { return hooks_; }

  void SetUserLevelInfo(const nlohmann::json& expinfo);

 private:
  UserInfo& userInfo_;
  UserAttr& userAttr_;
  const MultiLanTables& lan_;
  LevelChangeHooks hooks_;
};
