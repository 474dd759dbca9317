#pragma once
// The hooks the smelting and forge popups reach beyond the workshop's shared ones: the forge guide, the shortage
// notes and the home header. Empty hooks do nothing.
#include <functional>

#include "workshop/common/workshop_common.h"

struct SmeltDeps : WorkshopDeps {
  // The forge guide's entry (its one-shot popup, then a hand on the melt button).
  std::function<void()> forgeGuide;
  // Takes the guide's hand off the melt button and ends the active guide.
  std::function<void()> meltHandOff;
  std::function<void()> CommonCashNeed;
  std::function<void()> CommonMeltpointNeed;
  std::function<void()> CommonPrestigeNeed;
  // Redraws the home screen's currency header.
  std::function<void()> SetHomeUserInfo;
};
