/*
 * Gives the road its channel id, the server choice reset for a login, and a notice popup.
 */
#include "login/road/road_state.h"

#include "core/data/constants.h"
#include "engine/platform/local_storage.h"
#include "native/native_part.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

std::string LoginRoadState::sdkPlatform() const {
  return SDK_PLATFORM.empty() ? native::platform().getSdkPlatform() : SDK_PLATFORM;
}

void LoginRoadState::resetServerForLogin() {
  // With no stored id this yields 0, which defaultRegionChoice takes as no choice and replaces
  // with the list's last entry.
  choice.LOGIN_SERVER_ID = static_cast<double>(engine::localStorage().getInteger(kServerIdKey, 0));
  choice.LOGIN_GAME_SERVER_1.clear();
  choice.LOGIN_GAME_SERVER_2.clear();
}

void showRoadNotice(const std::string& message) {
  auto label = CreateCommonLabel(message, std::nullopt, FontSize3);
  CreateSmallPopupWithCancel(std::nullopt, std::move(label), {}, true);
}
