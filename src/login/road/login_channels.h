#pragma once
// How the channel builds differ on the login road, held as data: one row per channel id (or group of ids)
// selects the items of the "game/login" request, which buttons the login screen shows and what switching the
// account does, whether an empty channel token may log in, and what the login reply leaves for the store.
// An id that no row names behaves as the default row. The login screen reads only the row, never the id.
#include <string>
#include <string_view>
#include <vector>

// What "game/login" carries besides game, token and platform.
enum class LoginUidItems {
  None,            // nothing more
  Uid,             // "uid=" + device id
  UidAndDeviceId,  // "uid=" and "device_id=" + device id; the native setUid(token) runs first
};

// What the switch-account button does.
enum class SwitchAccountAction {
  Nothing,           // the developer build: the button is hidden and inert
  Chooser,           // opens the login chooser
  LogoutThenChooser, // the channel account is logged out first
  LoginPanel,        // opens the build's own login panel instead of the chooser
};

struct ChannelVariant {
  std::vector<std::string_view> ids;  // empty for the default row
  // The developer build: the typed user id logs in, a second successful reply enters at once.
  bool developer = false;
  bool switchAccountShown = true;
  SwitchAccountAction switchAccount = SwitchAccountAction::Chooser;
  // The build's own login panel replaces the chooser and the start by the stored login type.
  bool loginPanel = false;
  LoginUidItems uidItems = LoginUidItems::None;
  // A login may go out with an empty channel token (else a "FAILED" note and nothing sent).
  bool emptyTokenAllowed = false;
  // The chooser's social button logs out after a social login (and then logs in as guest).
  bool socialLogoutMode = false;
  // The start button is disabled while the login input is locked.
  bool startFollowsInputLock = false;
  // The reply's open id is kept and shown as the account; and its access token kept.
  bool keepsOpenId = false;
  bool keepsAccessToken = false;
  // A guest (no channel token) may not buy in the store.
  bool guestsCannotBuy = false;
};

// The row for a channel id (the default row for an id no row names).
const ChannelVariant& channelVariant(std::string_view sdkPlatform);
// Every row, the default one last (tests, tools).
const std::vector<ChannelVariant>& channelVariants();

// The items of one "game/login" request as the row selects them (unsorted; the request path sorts and adds the
// request number).
std::vector<std::string> gameLoginItems(const ChannelVariant& variant, const std::string& platform,
                                        const std::string& token, const std::string& deviceId);

// `canBuy`: false on a build whose guests may not buy while the native device token is empty.
bool canBuyWith(const ChannelVariant& variant, const std::string& deviceToken);

// The stored login type, local-storage key "long_lastLoginType": it decides how the next run's login starts.
inline constexpr const char* kLastLoginTypeKey = "long_lastLoginType";
inline constexpr const char* kLoginTypeGuest = "Guest";
inline constexpr const char* kLoginTypeSocial = "GooglePlay";
