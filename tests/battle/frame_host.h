#pragma once
// The battle view's host on the frame fixture: the frame's battle nodes and the fixture's player document.
#include "battle/view/battle_view.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "ui/frame/main_frame.h"

namespace battletest {

inline BattleViewHost frameHost(MainFrame& frame, UserInfo& info) {
  BattleViewHost host;
  host.battleLayer = frame.layers.CommonBattleLayer;
  host.fightDataLayer = frame.node("mFightDataLayer");
  host.mapButton = frame.node("mBattleMapButton");
  host.bossButton = frame.node("mFightBossButton");
  host.quickButton = frame.node("mBattleFastFightButton");
  host.userSelfInfo = info.userSelfInfo();
  host.userActiveInfo = jsonx::member(*info.data(), "activity");
  host.pveInfo = jsonx::member(*info.data(), "pve");
  return host;
}

}  // namespace battletest
