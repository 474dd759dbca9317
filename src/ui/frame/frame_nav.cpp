/*
 * Handles the main frame's buttons by passing each press to a seam, a popup or the tab switch.
 * Tabs that need a record go through openAfter, which switches only when the feature calls back.
 * The recharge store has its own fetch and keeps its pack list and a weak handle to the open store
 * between presses. Replies that arrive after this object is gone are dropped through its lifetime
 * token.
 */
#include "ui/frame/frame_nav.h"

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "engine/scene/log.h"
#include "native/native_part.h"
#include "ui/frame/frame_seams.h"
#include "ui/frame/login_notice.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/text_helpers.h"

void FrameNav::switchTo(int tab) {
  if (deps_.tabs) deps_.tabs->ShowNew(tab);
}

// The callback may run much later, so it checks the token before touching this object. If the
// feature never calls back, or the seam is empty, the current tab stays.
void FrameNav::openAfter(const FrameSeam<void(std::function<void()> open)>& fetch, int tab) {
  engine::LifetimeToken alive = life_.token();
  fetch([this, alive, tab] {
    if (alive) switchTo(tab);
  });
}

// The flag is copied into the callback because the caller's value may be gone when the reply
// arrives.
void FrameNav::onMainPay(const nlohmann::json& flag) {
  setSDKEvent("onClickShop");
  fetchPayload("pay/items", {}, life_.token(), [this, flag](const nlohmann::json& payload) {
    // At most one store is open: the one still showing goes before the new list opens.
    if (engine::Node* open = PAY_POPUP_ROOT.get()) {
      // The store's own close operation is preferred; plain removal from the parent is the
      // fallback when that seam is empty.
      if (deps_.seams && deps_.seams->closePayShop) {
        deps_.seams->closePayShop(*open);
      } else {
        open->removeFromParent();
      }
    }
    PAY_POPUP_ROOT.reset();
    // A reply without a readable pack list keeps the one held; the store still opens on it.
    if (payload.is_array()) {
      ShopPayListData = payload;
    } else {
      engine::logLine("pay/items: the reply holds no pack list; the one held stays");
    }
    if (deps_.seams) PAY_POPUP_ROOT = engine::WeakHandle<engine::Node>(deps_.seams->showPayShop(ShopPayListData, flag));
  });
}

void FrameNav::onMainHelp() {
  const std::string plat = deps_.sdkPlatform ? deps_.sdkPlatform() : native::platform().getSdkPlatform();
  if (plat == "SDK_BRISKO_ANDROID" || plat == "SDK_BRISKO_THIRD") {
    const nlohmann::json* self = deps_.userSelf ? deps_.userSelf() : nullptr;
    // Static, so the reference taken below stays valid; without a player record the report carries
    // uid 0 and an empty name.
    static const nlohmann::json kNoPlayer = nlohmann::json::object();
    const nlohmann::json& player = self ? *self : kNoPlayer;
    native::SdkFields fields{{"eventType", std::string("2")},
                             {"roleId", jsonx::numberText(jsonx::numberOr(player, "uid", 0))},
                             {"roleName", jsonx::textOr(player, "name")},
                             {"serverId", deps_.seams ? deps_.seams->LOGIN_SERVER_ID() : std::string()}};
    native::platform().sdkExtraFunction(fields);
    return;
  }
  HelpPopup("gamehelp");
}

void FrameNav::onMainNotice() {
  // Does nothing until a login notice has been read.
  if (deps_.notice && deps_.notice->UniqueNoticeData) NewsPopup(*deps_.notice->UniqueNoticeData);
}

void FrameNav::onMainMail() {
  setSDKEvent("onClickMail");
  if (deps_.seams) deps_.seams->onMainMail();
}

void FrameNav::mClickHomeTask() {
  if (deps_.seams) openAfter(deps_.seams->TasksInfo, kTabTasks);
}

void FrameNav::onArenaClick() {
  if (!deps_.seams) return;
  // The gate is asked before the fetch, so a closed arena costs no request; an empty gate counts
  // as open.
  if (deps_.seams->CheckArena && !deps_.seams->CheckArena()) {
    deps_.seams->ArenaNotOpen();
    return;
  }
  openAfter(deps_.seams->ArenaInfo, kTabArena);
}

void FrameNav::onShopClick() {
  if (deps_.seams) openAfter(deps_.seams->ShopInfo, kTabShop);
}

void FrameNav::onFamilyClick() {
  // No gate here: the guild tab's own gate refuses after the reply, when the switch is asked for the tab.
  if (deps_.seams) openAfter(deps_.seams->FamilyInfo, kTabFamily);
}

void FrameNav::onUpHelpClick() {
  const HelpIconLayers& l = deps_.helpLayers;
  const std::pair<engine::Node*, const char*> order[] = {
      {l.CommonSkillLayer, "skill"}, {l.CommonFamilyLayer, "family"}, {l.CommonShopLayer, "luckyshop"},
      {l.CommonGroupLayer, "group"}, {l.CommonTeamLayer, "group_heroTeam"}, {l.CommonMarketLayer, "market"}};
  // The first visible layer in list order wins: with the group and market layers both visible, the
  // "group" help opens. With none visible nothing happens.
  for (const auto& [layer, key] : order) {
    if (layer && layer->isVisible()) {
      HelpPopup(key);
      return;
    }
  }
}

// The flag flips even without a timeline player, so it records the state asked for, not a finished
// animation.
void FrameNav::onClickSeeMore() {
  engine::TimelinePlayer* player = deps_.timelines ? deps_.timelines() : nullptr;
  if (IsOpenHomeMore) {
    if (player) player->play("colse");
    IsOpenHomeMore = false;
  } else {
    if (player) player->play("open");
    IsOpenHomeMore = true;
  }
}

void FrameNav::closeHomeMore() {
  // Checked first because onClickSeeMore toggles and would open a closed panel.
  if (IsOpenHomeMore) onClickSeeMore();
}

void FrameNav::onMainMelt() {
  setSDKEvent("onClickForge");
  if (deps_.seams) deps_.seams->EquipMeltLayerEnter();
}
