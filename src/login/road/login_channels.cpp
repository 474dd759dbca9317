/*
 * Holds the channel differences as rows built once, and answers questions from them. A channel id
 * is turned into its row by channelVariant, and that row is then handed to gameLoginItems for the
 * request items and to canBuyWith for the store test. Neither of these two looks at the id again,
 * so a new channel normally needs a row or an id here and no new branch.
 */
#include "login/road/login_channels.h"

#include <algorithm>

namespace {

// Each row starts from the member defaults of ChannelVariant and sets only what differs, so
// changing a default in the struct changes every row that does not set that member. The default
// row has to be pushed last, because channelVariant falls back to the last element.
std::vector<ChannelVariant> makeVariants() {
  std::vector<ChannelVariant> rows;

  ChannelVariant developer;
  developer.ids = {"SDK_NONE"};
  developer.developer = true;
  developer.switchAccountShown = false;
  developer.switchAccount = SwitchAccountAction::Nothing;
  developer.emptyTokenAllowed = true;
  rows.push_back(developer);

  ChannelVariant weibo;
  weibo.ids = {"SDK_WEIBO_IOS"};
  weibo.switchAccount = SwitchAccountAction::LoginPanel;
  weibo.loginPanel = true;
  weibo.uidItems = LoginUidItems::UidAndDeviceId;
  weibo.emptyTokenAllowed = true;
  weibo.guestsCannotBuy = true;
  rows.push_back(weibo);

  ChannelVariant pellux;
  pellux.ids = {"SDK_PELLUX_ANDROID"};
  pellux.uidItems = LoginUidItems::UidAndDeviceId;
  pellux.socialLogoutMode = true;
  rows.push_back(pellux);

  ChannelVariant logoutFirst;
  logoutFirst.ids = {"SDK_FENRA_ANDROID", "SDK_BRISKO_ANDROID", "SDK_BRISKO_THIRD"};
  logoutFirst.switchAccount = SwitchAccountAction::LogoutThenChooser;
  logoutFirst.uidItems = LoginUidItems::Uid;
  rows.push_back(logoutFirst);

  ChannelVariant wdj;
  wdj.ids = {"SDK_WDJ_ANDROID"};
  wdj.switchAccountShown = false;
  wdj.uidItems = LoginUidItems::Uid;
  rows.push_back(wdj);

  ChannelVariant xm;
  xm.ids = {"SDK_XM_ANDROID"};
  xm.uidItems = LoginUidItems::Uid;
  xm.startFollowsInputLock = true;
  rows.push_back(xm);

  ChannelVariant coolpad;
  coolpad.ids = {"SDK_COOLPAD_ANDROID"};
  coolpad.uidItems = LoginUidItems::Uid;
  coolpad.keepsOpenId = true;
  coolpad.keepsAccessToken = true;
  rows.push_back(coolpad);

  ChannelVariant qh;
  qh.ids = {"SDK_QH_ANDROID"};
  qh.keepsOpenId = true;
  rows.push_back(qh);

  ChannelVariant withUid;
  withUid.ids = {"SDK_FENRA_IOS",        "SDK_FENRA_VN_IOS",  "SDK_FENRA_VN_ANDROID", "SDK_FENRA_TH_IOS",
                 "SDK_FENRA_TH_ANDROID", "SDK_FENRA_XMT_IOS", "SDK_FENRA_XMT_ANDROID", "SDK_XY_IOS",
                 "SDK_BAIDU_ANDROID",    "SDK_OPPO_ANDROID",  "SDK_ANZHI_ANDROID"};
  withUid.uidItems = LoginUidItems::Uid;
  rows.push_back(withUid);

  // Every other channel ("SDK_UC_ANDROID", "SDK_HUAWEI_ANDROID", ...).
  rows.push_back(ChannelVariant{});
  return rows;
}

}  // namespace

const std::vector<ChannelVariant>& channelVariants() {
  // Built on the first call and kept until the program ends, so references to rows handed out by
  // channelVariant stay valid.
  static const std::vector<ChannelVariant> rows = makeVariants();
  return rows;
}

// Compares whole ids, case included, and the first row that holds the id wins: "SDK_BRISKO_THIRD"
// gives the row that logs out before the chooser. The default row has no ids and so never matches
// in the loop; it is reached only through the fallback.
const ChannelVariant& channelVariant(std::string_view sdkPlatform) {
  const auto& rows = channelVariants();
  for (const auto& row : rows)
    if (std::find(row.ids.begin(), row.ids.end(), sdkPlatform) != row.ids.end()) return row;
  return rows.back();
}

// With platform "SDK_XM_ANDROID", token "t" and device id "d" the result is "game=tavul",
// "token=t", "platform=SDK_XM_ANDROID", "uid=d". Values are joined as they come, without any
// escaping here.
std::vector<std::string> gameLoginItems(const ChannelVariant& variant, const std::string& platform,
                                        const std::string& token, const std::string& deviceId) {
  std::vector<std::string> items = {"game=tavul", "token=" + token, "platform=" + platform};
  switch (variant.uidItems) {
    case LoginUidItems::None:
      break;
    case LoginUidItems::Uid:
      items.push_back("uid=" + deviceId);
      break;
    case LoginUidItems::UidAndDeviceId:
      items.push_back("uid=" + deviceId);
      items.push_back("device_id=" + deviceId);
      break;
  }
  return items;
}

// Only the pair of a row with guestsCannotBuy and an empty token gives false; on other rows the
// token does not matter.
bool canBuyWith(const ChannelVariant& variant, const std::string& deviceToken) {
  return !(variant.guestsCannotBuy && deviceToken.empty());
}
