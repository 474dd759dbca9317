/*
 * Shows one item on offer, sells it for fusion and swaps it for another through a free or paid
 * refresh. Enter, a purchase and a refresh all feed RefreshEquipForgeLayer, which stores the offer
 * and the free refresh count and redraws from them. The request callbacks carry their own copy of
 * the deps, so gains and charges reach the player document even when the layer is gone; only the
 * redraw needs it alive and the popup open.
 */
#include "workshop/forge/equip_forge_layer.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/equip_score.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "items/detail/item_description.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;
using workshop::caption;

namespace {

constexpr const char* kLayout = "workshop/forge/EquipForgeLayer";
constexpr engine::Size kAskBox{460, 160};
// Purchase refusals that add a note of their own.
constexpr double kCodeForgeSoldOut = 1103;
constexpr double kCodeForgeNoFusion = 1003;

// Read from the player's own record at each call, so price colour and purchase check follow the
// latest balance. A missing player or field counts as 0.
double fusionOf(const SmeltDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "fusion", 0) : 0;
}

}  // namespace

namespace forge {

// Only the first entry of the list is offered. An empty list or an entry that is not an object
// gives null, which RefreshEquipForgeLayer draws as having no offer.
json offerOf(const json& shop) {
  const json& list = jsonx::arrayOrEmpty(shop, "list");
  if (list.empty() || !list.front().is_object()) return nullptr;
  return list.front();
}

}  // namespace forge

EquipForgeLayer::EquipForgeLayer() {
  bindMember("mTitleEquipForge", mTitleEquipForge);
  bindMember("mForgeDesc1", mForgeDesc1);
  bindMember("mForgeNote", mForgeNote);
  bindMember("mForgeFreeTimes", mForgeFreeTimes);
  bindMember("mForgeCost", mForgeCost);
  bindMember("mForgeEquipPlace", mForgeEquipPlace);
  bindMember("mButtonMake", mButtonMake);
  bindMember("mButtonRefresh", mButtonRefresh);
  bindMember("mButtonClose", mButtonClose);
  bindMember("mForgeItemLayer", mForgeItemLayer);
  bindHandler("onForgeBuyBtnClick", &EquipForgeLayer::onForgeBuyBtnClick);
  bindHandler("onForgeRefreshBtnClick", &EquipForgeLayer::onForgeRefreshBtnClick);
  bindHandler("onEquipForgeHelpBtnClick", &EquipForgeLayer::onEquipForgeHelpBtnClick);
  bindHandler("onCloseEquipForgeBtnClick", &EquipForgeLayer::onCloseEquipForgeBtnClick);
}

void EquipForgeLayer::EquipForgeLayerEnter(const json& data) {
  if (isOpen()) return;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "EquipForgeLayer");
  if (!root) return;
  root->setBackButton(mButtonClose);
  // Has to precede the refresh at the end, which stores its data but draws nothing while isOpen is
  // false.
  topNode_ = engine::WeakHandle<engine::Node>(root);
  description_ = nullptr;
  if (mTitleEquipForge) mTitleEquipForge->setString(deps_.khText("equip_forge_title"));
  if (mForgeDesc1) mForgeDesc1->setString(deps_.text("forge_desc1"));
  if (mForgeNote) {
    mForgeNote->setString(deps_.text("forge_desc8"));
    mForgeNote->setColor(COLOR_GREEN);
  }
  if (mForgeFreeTimes) mForgeFreeTimes->setString(deps_.text("forge_desc2"));
  if (mForgeCost) mForgeCost->setString(deps_.text("forge_desc3"));
  caption(mButtonMake, deps_.text("forge_forge"));
  caption(mButtonRefresh, deps_.text("button_refresh"));
  const json& shop = jsonx::objectOrEmpty(data, "info");
  // A count of free refreshes below none is none.
  RefreshEquipForgeLayer(forge::offerOf(shop), std::max(0, jsonx::integerOr<int>(data, "refresh_num", 0)));
}

// The melt screen, when there is one, redraws its value first, since purchases made here may have
// spent fusion. The offer and the refresh count stay stored after closing.
void EquipForgeLayer::EquipForgeLayerExit() {
  if (melt_) melt_->refreshEquipMeltValue();
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  description_ = nullptr;
}

// The offer is taken by value because a missing strengthen field is added to it. State is stored
// before the isOpen test, so it is kept even when there is nothing to draw on.
void EquipForgeLayer::RefreshEquipForgeLayer(json offer, int freeRefreshes) {
  ForgeRefreshNum = freeRefreshes;
  if (offer.is_object() && !offer.contains("strengthen")) offer["strengthen"] = 0;
  forgeEquipDataTable = offer;
  if (!isOpen()) return;
  // Text and icon of the previous offer hang under this one node, so removing it clears both;
  // without that a refresh would stack the new item over the old.
  if (description_) description_->removeFromParent();
  description_ = nullptr;
  if (mForgeFreeTimes) mForgeFreeTimes->setString(deps_.text("GEFL_refreshTime") + std::to_string(ForgeRefreshNum));
  const bool has = forgeEquipDataTable.is_object();
  if (mButtonMake) mButtonMake->setEnabled(has);
  const double fusion = fusionOf(deps_);
  // Without an offer the make button is already disabled; the cost line then shows only the fusion
  // held, in white, and the place is blanked so that nothing of the former item remains.
  if (!has) {
    if (mForgeCost) {
      mForgeCost->setString(deps_.text("GEFL_noOffer") + "(" + deps_.text("GEFL_currentForge") +
                            jsonx::numberText(fusion) + ")");
      mForgeCost->setColor(COLOR_WHITE);
    }
    if (mForgeEquipPlace) mForgeEquipPlace->setString("");
    return;
  }
  // Comes before the description copy and the icon take the record, so both work from the scored
  // item.
  setEquipGradeAndScore(forgeEquipDataTable);
  if (mForgeItemLayer) {
    auto holder = std::make_unique<engine::Node>();
    holder->setContentSize(mForgeItemLayer->getContentSize());
    // The description gets a copy of its own, so the stored offer stays as it is whatever the text
    // builder does with the record.
    json shown = forgeEquipDataTable;
    auto rich = itemDescriptionText(deps_, shown, true);
    rich->setAnchorPoint({0, 1});
    rich->setPosition(170, mForgeItemLayer->getContentSize().height - 10);
    holder->addChild(std::move(rich));
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_EQUIP);
    icon->setCanTouch(false);
    icon->setPosition(80, mForgeItemLayer->getContentSize().height - 70);
    icon->setItemInfoTable(forgeEquipDataTable);
    holder->addChild(std::move(icon));
    description_ = mForgeItemLayer->addChild(std::move(holder));
  }
  const double cost = jsonx::numberOr(forgeEquipDataTable, "cost", 0);
  if (mForgeCost) {
    mForgeCost->setString(deps_.text("GEFL_makeNeedForge") + jsonx::numberText(cost) + "(" +
                          deps_.text("GEFL_currentForge") + jsonx::numberText(fusion) + ")");
    // An exact balance is green, in line with the purchase check: a cost of 300 with 300 fusion
    // can be bought, while 301 shows red and is refused.
    mForgeCost->setColor(cost > fusion ? COLOR_RED : COLOR_GREEN);
  }
  if (mForgeEquipPlace) {
    const json* row = workshop::staticRow(deps_, jsonx::numberOr(forgeEquipDataTable, "prop_id", 0));
    std::string place;
    // Equipment shows the text of its place, so a place of 3 looks up the key equip_place_3. Other
    // props show their own name, and a prop without a static row shows nothing.
    if (row && jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_EQUIP)
      place = deps_.text("equip_place_" + jsonx::textOrNumber(*row, "place"));
    else if (row)
      place = deps_.text(jsonx::textOr(*row, "name"));
    mForgeEquipPlace->setString(place);
  }
}

// The cost is read once here and captured, so the later charge uses the price of the offer that
// was sent, even if a refresh has put another one on screen before the answer comes.
void EquipForgeLayer::onForgeBuyBtnClick(engine::Node&) {
  if (!forgeEquipDataTable.is_object()) return;
  const double cost = jsonx::numberOr(forgeEquipDataTable, "cost", 0);
  if (fusionOf(deps_) < cost) {
    CommonNote(deps_.text("GEFL_makeFail_3"));
    return;
  }
  setSDKEvent("Forge_Craft");
  engine::LifetimeToken alive = life_.token();
  // Copied for the callback, which must not reach the deps through this object: the layer may be
  // gone by the time the answer comes.
  SmeltDeps deps = deps_;
  HttpSend("shop/buy", {"id=1", "itemid=" + jsonx::textOrNumber(forgeEquipDataTable, "id")},
           [this, alive, deps, cost](const json& reply) {
             if (reply.is_null()) return;
             const Reply r(reply);
             if (!r.succeeded()) {
               // Both refusals end here without changing the bag or the fusion; a failure with any
               // other code adds no note from this callback.
               if (r.codeIs(kCodeForgeSoldOut)) CommonNote(deps.text("GEFL_makeFail_1"));
               if (r.codeIs(kCodeForgeNoFusion)) CommonNote(deps.text("GEFL_makeFail_2"));
               return;
             }
             UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
             if (!info) return;
             // No bought item, no charge: a reply without its gain list has sold nothing the bag could show.
             const json* bought = jsonx::member(r.payload(), "item");
             if (!bought || !bought->is_array()) {
               engine::logLine("shop/buy: the reply carries no list of the bought item; nothing is applied");
               return;
             }
             if (deps.setPreTaskById) deps.setPreTaskById(10);
             const json& items = *bought;
             // The bag receives the items before the fusion is charged, and both come before the
             // redraw below, which reads the new balance for its cost line.
             info->addProp(items);
             if (!items.empty()) {
               const json* row = workshop::staticRow(deps, jsonx::numberOr(items.front(), "prop_id", 0));
               CommonNote(deps.text("lan_get") + (row ? deps.text(jsonx::textOr(*row, "name")) : std::string()));
             }
             info->addMeltFusion(-cost);
             // The reply's newinfo supplies the next offer. Buying uses up no refresh, so the
             // present count is passed back unchanged.
             if (alive && isOpen()) RefreshEquipForgeLayer(forge::offerOf(r.object("newinfo")), ForgeRefreshNum);
           });
}

// Three ways on: a free refresh goes out at once, too little cash calls the cash hook, and
// otherwise the player must confirm the paid refresh first.
void EquipForgeLayer::onForgeRefreshBtnClick(engine::Node&) {
  if (ForgeRefreshNum > 0) {
    sendRefresh();
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || info->getCash() < kForgeRefreshCash) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("surere",
                             CreateCommonLabel(deps_.text("GEFL_rfrshNeedGold"), std::nullopt, FontSize3, std::nullopt,
                                               std::nullopt, kAskBox),
                             [this, alive] {
                               // The question is a popup of its own and may be answered after this
                               // layer is gone, so the token is tested before the member call.
                               if (alive) sendRefresh();
                             });
}

// Shared by the free and the confirmed paid path. It tells them apart only by ForgeRefreshNum at
// the time of sending, not by who called it.
void EquipForgeLayer::sendRefresh() {
  setSDKEvent("Forge_Craft_Refresh");
  engine::LifetimeToken alive = life_.token();
  SmeltDeps deps = deps_;
  // Whether this refresh is a free one is decided now: the paid one is charged when the answer comes, whether or not
  // the popup still stands then.
  const bool free = ForgeRefreshNum > 0;
  HttpSend("shop/refresh", {"id=1"}, [this, alive, deps, free](const json& reply) {
    const Reply r(reply);
    if (!r.succeeded()) return;
    const json& shop = r.object("info");
    // A reply for another shop or without a list stops here, before cash or the free count is
    // touched, so the player pays only for a refresh that brought a list.
    if (jsonx::numberOr(shop, "id", 0) != kForgeShop || jsonx::isNull(shop, "list")) return;
    if (!free) {
      if (UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr) {
        // Cash is lowered before the home display hook runs, so that the hook finds the new
        // amount.
        info->setCash(info->getCash() - kForgeRefreshCash);
        if (deps.SetHomeUserInfo) deps.SetHomeUserInfo();
      }
    }
    // From here on the layer's own members are used, which the charge above avoided by working
    // through the copied deps.
    if (!alive) return;
    // The count is tested again because two free requests may be under way: with 1 left, the first
    // answer brings it to 0 and the second must not take it to -1.
    if (free && ForgeRefreshNum > 0) --ForgeRefreshNum;
    RefreshEquipForgeLayer(forge::offerOf(shop), ForgeRefreshNum);
  });
}

void EquipForgeLayer::onEquipForgeHelpBtnClick(engine::Node&) { HelpPopup("meltnormal"); }

void EquipForgeLayer::onCloseEquipForgeBtnClick(engine::Node&) { EquipForgeLayerExit(); }
