/*
 * Shows a merchant's goods and carries a purchase from the tap to the redrawn grid. The page is
 * built on first showing, inside a node of the main frame, and shop/info then fills offer. The
 * grid reads its goods from offer through list() and reports taps back as positions in it. A
 * successful purchase goes through the grid, which may hand back a new list for offer. configure
 * must run before the panel is shown.
 */
#include "events/merchant/merchant_panel.h"

#include <utility>

#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/tab/act_helpers.h"
#include "shops/luck/money_bar.h"
#include "shops/luck/shop_goods.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
const MoneyBarLabels kRoamMoney{"mRoamMoneyLevel", "mRoamMoneyGold", "mRoamMoneyCash", "mRoamMoneyVip"};
}  // namespace

MerchantPanel::MerchantPanel() {
  bindMember("mActShopScrollLayer", mActShopScrollLayer);
  bindMember("pic_Title_ActShop", pic_Title_ActShop);
}

void MerchantPanel::configure(MerchantDeps deps) {
  // Moved first, because the grid's dependencies below are taken from deps_, not from the emptied
  // argument.
  deps_ = std::move(deps);
  GoodsGridDeps g;
  g.setView(deps_);
  // The grid asks for the list through this call, so it follows offer when that is replaced.
  g.list = [this] { return list(); };
  g.onBuy = [this](int p) { onMerchantBuy(p); };
  g.playEffect = deps_.playEffect;
  g.note = [](const std::string& t) { CommonNote(t); };
  grid_.configure(std::move(g));
}

std::string MerchantPanel::khText(const std::string& key) const {
  return deps_.khText(key);
}

std::string MerchantPanel::text(const std::string& key) const {
  return deps_.text(key);
}

const json& MerchantPanel::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* s = info ? info->userSelfInfo() : nullptr;
  // Static, so the reference returned for a missing player outlives the call.
  static const json kNone = json::object();
  return s ? *s : kNone;
}

// Points into offer, so it is good only until offer or its list is replaced; null when either
// level is missing.
json* MerchantPanel::list() {
  json* info = jsonx::objectAt(offer, "info");
  return info ? jsonx::arrayAt(*info, "list") : nullptr;
}

// Builds the page once and again if its node was destroyed or cleaned up. False means the frame
// has no place for it, and then the members bound by the layout must not be used.
bool MerchantPanel::ensurePage() {
  if (page_.get() && !page_.get()->isCleanedUp()) return true;
  engine::Node* panel = deps_.frameNode ? deps_.frameNode("mActShop") : nullptr;
  if (!panel) return false;
  loadShopSheets();
  engine::SpriteFrameCache::instance().loadSheet(kEventsSheet);  // the kind's title picture
  engine::LayoutResult layout = engine::loadLayout("events/merchant/MerchantPanel", *this);
  // Below the panel's own title label, which names the merchant over the title picture.
  page_ = engine::WeakHandle<engine::Node>(panel->addChild(std::move(layout.root), -1));
  return true;
}

void MerchantPanel::setShopAct() {
  if (!ensurePage()) return;
  // The parent is the frame's mActShop node, to which ensurePage attached the page.
  page_.get()->getParent()->setVisible(true);
  // The kind's title picture is drawn for the activity rows; here it spans from its place at 5 % of the width to
  // 95 %, under the merchant's title, which stands at the middle.
  if (engine::Sprite* picture = setActTitle(*pic_Title_ActShop, "board_title_yunyousr.png")) {
    const float width = picture->getContentSize().width;
    // Stretches the width alone. A 640 wide place and a 500 wide picture give 640 * 0.9 / 500 =
    // 1.152. The test above avoids dividing by zero.
    if (width > 0) picture->setScaleX(pic_Title_ActShop->getContentSize().width * 0.9f / width);
  }
  if (auto* title = dynamic_cast<engine::Label*>(deps_.frameNode("lbActShopTitle")))
    title->setString(khText("act_title_yunyousr"));
  setRoamMoney();
  fetchPayload("shop/info", {"id=" + std::to_string(kMerchantShopId)}, life_.token(), [this](const json& payload) {
    // A reply that is no record keeps the offer on show.
    if (!payload.is_object()) return;
    offer = payload;
    // The page can disappear while the request is out; the offer is still kept.
    if (page_.get()) grid_.build(*mActShopScrollLayer);
  });
}

void MerchantPanel::setRoamMoney() {
  auto node = [this](const std::string& name) -> engine::Node* { return page_.get() ? this->node(name) : nullptr; };
  SetCommonMoneyLayer(node, self(), kRoamMoney);
}

// Positions count from 1, so p = 1 is the first entry. Refusals run from the VIP-only goods to the
// price, and each ends the tap before a request is sent.
void MerchantPanel::onMerchantBuy(int p) {
  if (buyLock) return;
  json* l = list();
  if (!l || p < 1 || static_cast<size_t>(p) > l->size()) return;
  const json& entry = (*l)[static_cast<size_t>(p - 1)];
  if (jsonx::numberOr(self(), "vip", 0) <= 0 && jsonx::integerOr<int>(entry, "id", 0) == kVipOnlyGoodsId) {
    CommonNote(text("shop_desc2"));
    return;
  }
  if (refuseForShortage(entry, self(), {deps_.CommonGoldNeed, deps_.CommonCashNeed, deps_.CommonCouponNeed})) return;
  engine::LifetimeToken alive = life_.token();
  // The goods are named by their own id, not their position, so the server does not depend on the
  // order shown.
  HttpSend("shop/buy", {"id=" + std::to_string(kMerchantShopId), "itemid=" + jsonx::textOrNumber(entry, "id")},
           [this, alive](const json& envelope) {
             const Reply reply(envelope);
             if (alive && reply.succeeded()) bought(reply);
           });
}

void MerchantPanel::bought(const Reply& reply) {
  const bool applied = grid_.applyBuyReply(deps_.userInfo ? deps_.userInfo() : nullptr, reply, buyLock, deps_.useCash,
                                           [this](const json& newOffer) {
                                             json* info = jsonx::ensureObject(offer, "info");
                                             if (!info) return;
                                             (*info)["list"] = newOffer;
                                             // Sorted before the grid is built, so that a tapped
                                             // position matches the entry onMerchantBuy reads.
                                             sortGoods((*info)["list"]);
                                             if (page_.get()) grid_.build(*mActShopScrollLayer);
                                           });
  // The money bar is redrawn only when the grid reports the reply as applied.
  if (applied) setRoamMoney();
}
