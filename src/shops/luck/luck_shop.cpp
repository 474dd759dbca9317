/*
 * Runs the luck shop's page: it keeps the fetched record in UserShopInfo, shows its list through
 * grid_ and sends purchases and refreshes. A tap is first tested against the lock, the VIP rule
 * and the player's money, and the reply goes to bought or refreshed. After a purchase the grid
 * removes the entries in timed steps and the page is rebuilt only for a new offer, while a refresh
 * replaces the list at once. LuckShopLock is set while those steps run and holds back further
 * purchases and refreshes. configure has to come first, as it connects grid_ and silver_ to this
 * object.
 */
#include "shops/luck/luck_shop.h"

#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "shops/luck/money_bar.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// The tasks a luck-shop purchase and a refresh count towards.
constexpr int kBuyMainTask = 6;
constexpr int kRefreshMainTask = 5;
constexpr int kRefreshDailyTask = 3;
}  // namespace

// These strings are what the layout loaded in ensurePage is matched against, so they must agree
// with its names. The widget members can be used only after that load.
LuckShopLayer::LuckShopLayer() {
  bindMember("mShopLuckLabel", mShopLuckLabel);
  bindMember("mShopScrollLayer", mShopScrollLayer);
  bindMember("mShopDesc1", mShopDesc1);
  bindMember("mShopDesc2", mShopDesc2);
  bindMember("mShopButtonRefresh", mShopButtonRefresh);
  bindMember("mShopButtonBuyAll", mShopButtonBuyAll);
  bindMember("mShopButtonBuyGold", mShopButtonBuyGold);
  bindMember("mShopButtonMarket", mShopButtonMarket);
  bindMember("mShopButtonMerchant", mShopButtonMerchant);
  bindHandler("onShopBuyAll", &LuckShopLayer::onShopBuyAll);
  bindHandler("onShopRefresh", &LuckShopLayer::onShopRefresh);
  bindHandler("onShopBuyGold", &LuckShopLayer::onShopBuyGold);
  bindHandler("onShopMarket", &LuckShopLayer::onShopMarket);
  bindHandler("onShopMerchant", &LuckShopLayer::onShopMerchant);
}

// deps_ is filled first because the two sets below copy their callbacks from it; the parameter is
// already moved from.
void LuckShopLayer::configure(LuckShopDeps deps) {
  deps_ = std::move(deps);
  GoodsGridDeps g;
  g.setView(deps_);
  // The grid asks for the list anew each time, so it follows UserShopInfo when a fetch replaces
  // the record.
  g.list = [this] { return list(); };
  g.onBuy = [this](int p) { onShopBuy(p); };
  g.playEffect = deps_.playEffect;
  g.showSaving = deps_.showSaving;
  g.note = [](const std::string& t) { CommonNote(t); };
  grid_.configure(std::move(g));
  SilverPopupDeps s;
  s.setView(deps_);
  s.record = [this] { return &UserShopInfo; };
  s.CommonCashNeed = deps_.CommonCashNeed;
  s.setPreTaskById = deps_.setPreTaskById;
  s.useCash = deps_.useCash;
  s.moneyChanged = [this] { SetCommonMoneyLayer(); };
  silver_.configure(std::move(s));
}

std::string LuckShopLayer::text(const std::string& key) const {
  return deps_.text(key);
}

// Never fails: without a player it returns a shared empty object, so callers read their defaults,
// such as vip 0 and cash 0.
const json& LuckShopLayer::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* s = info ? info->userSelfInfo() : nullptr;
  static const json kNone = json::object();
  return s ? *s : kNone;
}

// Null when the record has no info object or that has no list array. The pointer goes stale once
// UserShopInfo is replaced, so it should not be kept across a request.
json* LuckShopLayer::list() {
  json* info = jsonx::objectAt(UserShopInfo, "info");
  return info ? jsonx::arrayAt(*info, "list") : nullptr;
}

void LuckShopLayer::fetchShopInfo(std::function<void()> open) {
  fetchPayload("shop/info", {"id=" + std::to_string(kLuckShopId)}, life_.token(),
               [this, open = std::move(open)](const json& payload) {
                 // A reply that is no record keeps the record the shop has (its counts of the day with it).
                 if (payload.is_object()) UserShopInfo = payload;
                 // Sorted before anything is drawn, because a tap's position p is looked up in
                 // this same order.
                 if (json* l = list()) sortGoods(*l);
                 if (open) open();
               });
}

// Keeps a page that still stands, otherwise loads a new one; false means the frame has no layer to
// hold it. A new page has new widgets, so textsSet_ is cleared for ShopEnter to write their texts
// again.
bool LuckShopLayer::ensurePage() {
  if (page_.get() && !page_.get()->isCleanedUp()) return true;
  engine::Node* layer = deps_.frameNode ? deps_.frameNode("mShopLayer") : nullptr;
  if (!layer) return false;
  loadShopSheets();
  engine::LayoutResult layout = engine::loadLayout("shops/luck/LuckShopLayer", *this);
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root)));
  textsSet_ = false;
  return true;
}

void LuckShopLayer::ShopEnter() {
  setSDKEvent("onClickBuy");
  if (!ensurePage()) return;
  if (!textsSet_) {
    textsSet_ = true;
    mShopDesc1->setString(text("shop_desc4"));
    mShopDesc2->setString(text("shop_desc5"));
    mShopButtonRefresh->setTitle(engine::Button::State::Normal, text("button_refresh"));
    mShopButtonBuyAll->setTitle(engine::Button::State::Normal, text("shop_desc6"));
    mShopButtonBuyGold->setTitle(engine::Button::State::Normal, text("shop_desc7"));
    mShopButtonMarket->setTitle(engine::Button::State::Normal, text("market_button_open"));
    mShopButtonMerchant->setTitle(engine::Button::State::Normal, text("shop_merchant"));
  }
  // Decided at each entry, since the merchant may come and go between visits; without a way to
  // open it the button stays hidden.
  mShopButtonMerchant->setVisible(deps_.openMerchant && deps_.merchantOpen && deps_.merchantOpen());
  ShopUpdateList();
  if (engine::Node* bar = deps_.frameNode ? deps_.frameNode("mCommonMoneyLayer") : nullptr) bar->setVisible(true);
  SetCommonMoneyLayer();
}

// Hides only the money bar. The page stays in page_, where ensurePage finds it at the next entry.
void LuckShopLayer::ShopExit() {
  if (engine::Node* bar = deps_.frameNode ? deps_.frameNode("mCommonMoneyLayer") : nullptr) bar->setVisible(false);
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no arguments.
void LuckShopLayer::SetCommonMoneyLayer() { ::SetCommonMoneyLayer(deps_.frameNode, self()); }

// Replies may come when no page stands, and then there are no widgets to write to. The next
// ShopEnter draws the record as it is by then.
void LuckShopLayer::ShopUpdateList() {
  if (!page_.get()) return;
  mShopLuckLabel->setString(jsonx::textOrNumber(UserShopInfo, "luck"));
  grid_.build(*mShopScrollLayer);
}

// p comes from the button's tag and is checked against the present list before it is used as an
// index.
void LuckShopLayer::onShopBuy(int p) {
  if (LuckShopLock) return;
  json* l = list();
  if (!l || p < 1 || static_cast<size_t>(p) > l->size()) return;
  const json& entry = (*l)[static_cast<size_t>(p - 1)];
  // The VIP test comes before the money test, so a player without VIP is told about that and not
  // about a shortage.
  if (jsonx::numberOr(self(), "vip", 0) <= 0 && jsonx::integerOr<int>(entry, "id", 0) == kVipOnlyGoodsId) {
    CreateSmallPopupWithPay("prompt", CreateCommonLabel(text("shop_desc2"), std::nullopt, 24));
    return;
  }
  if (refuseForShortage(entry, self(), {deps_.CommonGoldNeed, deps_.CommonCashNeed, deps_.CommonCouponNeed})) return;
  // The request names the entry by its id, so it does not depend on the order in which the device
  // sorted the list.
  sendBuy({"id=" + std::to_string(kLuckShopId), "itemid=" + jsonx::textOrNumber(entry, "id")});
}

void LuckShopLayer::onShopBuyAll(engine::Node&) {
  if (LuckShopLock) return;
  json* l = list();
  // Both branches give a temporary, so goods is a copy of the list that the reference keeps alive
  // to the end of the method.
  const json& goods = l ? *l : json::array();
  // Refused only when the VIP entry is the sole one left; with other goods beside it the request
  // may still go out.
  if (jsonx::numberOr(self(), "vip", 0) <= 0 && goods.size() == 1 &&
      jsonx::integerOr<int>(goods[0], "id", 0) == kVipOnlyGoodsId) {
    CommonNote(text("shop_desc2"));
    return;
  }
  if (!anyGoodsAffordable(goods, self())) {
    CommonNote(text("shop_desc9"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("buyall", CreateCommonLabel(text("shop_desc8"), std::nullopt, 24), [this, alive] {
    // The lock is tested again at the confirmation, as it may have closed while the popup stood
    // open.
    if (alive && !LuckShopLock) sendBuy({"id=" + std::to_string(kLuckShopId), "all=1"});
  });
}

void LuckShopLayer::sendBuy(std::vector<std::string> params) {
  engine::LifetimeToken alive = life_.token();
  // The reply can arrive after the layer is gone, so alive is tested before any member is touched.
  // The Reply lives only during this callback; whatever runs later must copy from it.
  HttpSend("shop/buy", std::move(params), [this, alive](const json& envelope) {
    const Reply reply(envelope);
    if (alive && reply.succeeded()) bought(reply);
  });
}

void LuckShopLayer::bought(const Reply& reply) {
  // The callback may capture this without a token: the steps that call it end with grid_, which is
  // a member of this layer.
  const bool applied = grid_.applyBuyReply(deps_.userInfo ? deps_.userInfo() : nullptr, reply, LuckShopLock,
                                           deps_.useCash, [this](const json& offer) {
                                             json* info = jsonx::ensureObject(UserShopInfo, "info");
                                             if (!info) return;
                                             (*info)["list"] = offer;
                                             // The new offer is sorted before the grid is built
                                             // from it, so that cell p and entry p are the same
                                             // goods.
                                             sortGoods((*info)["list"]);
                                             ShopUpdateList();
                                           });
  // A reply that was not applied counts towards no task and leaves the luck as it was.
  if (!applied) return;
  if (const auto luck = reply.number("luck")) UserShopInfo["luck"] = *luck;
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(kBuyMainTask);
  setSDKEvent("Shop_Buy_Item");
  SetCommonMoneyLayer();
}

void LuckShopLayer::onShopRefresh(engine::Node&) {
  if (LuckShopLock) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // The refreshes already made choose the price row: with refresh_num 3 the row for 3 is asked
  // for, and a missing count is taken as 0. No row means that no further refresh is to be had.
  const json* row = data ? data->getConsumeRow(jsonx::numberOr(UserShopInfo, "refresh_num", 0))
                         : nullptr;
  if (!row) {
    CommonTodayLimit();
    return;
  }
  const double price = jsonx::numberOr(*row, "cash_shop", 0);
  engine::LifetimeToken alive = life_.token();
  // price is captured, so the amount tested at the confirmation is the one that the popup named.
  CreateSmallPopupWithCancel("surere", CreateCommonLabel(formatTextOf(text("shop_desc15"), price), std::nullopt, 24),
                             [this, alive, price] {
                               if (!alive || LuckShopLock) return;
                               // Cash is read only now, since it may have changed while the popup
                               // was open.
                               if (jsonx::numberOr(self(), "cash", 0) < price) {
                                 if (deps_.CommonCashNeed) deps_.CommonCashNeed();
                                 return;
                               }
                               setSDKEvent("Shop_Refresh");
                               HttpSend("shop/refresh", {"id=" + std::to_string(kLuckShopId)},
                                        [this, alive](const json& envelope) {
                                          const Reply reply(envelope);
                                          if (alive && reply.succeeded()) refreshed(reply);
                                        });
                             });
}

void LuckShopLayer::refreshed(const Reply& reply) {
  const json& payload = reply.payload();
  // The price and the new offer go in together; without the offer nothing is shown as refreshed.
  UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges check(reply, "shop/refresh");
  // The offer is looked for only once the spend has been found readable, and both are settled
  // before the first change below.
  const json* offer = check.spendEntry().ok() ? offerListOf(payload, "shop/refresh") : nullptr;
  if (!user || !offer) return;
  // Here the payload itself is the one spend, unlike a purchase, whose reply has a list of them in
  // use.
  applyGoodsSpend(*user, payload, deps_.useCash);
  if (deps_.setPreTaskById) deps_.setPreTaskById(kRefreshDailyTask, 1);
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(kRefreshMainTask);
  json* info = jsonx::ensureObject(UserShopInfo, "info");
  if (info) {
    (*info)["list"] = offer->is_array() ? *offer : json::array();
    sortGoods((*info)["list"]);
  }
  // Without a count the document keeps its own, so the next price is not the day's first.
  if (const auto count = reply.number("refresh_num")) UserShopInfo["refresh_num"] = *count;
  // The grid is rebuilt after the list is in place, and the money bar is written after the spend
  // so that it shows what is left.
  ShopUpdateList();
  SetCommonMoneyLayer();
  CommonNote(text("shop_desc14"));
}

// The popup works on UserShopInfo itself, through the record callback set in configure, so its
// changes land in this shop's record.
void LuckShopLayer::onShopBuyGold(engine::Node&) { silver_.open(); }

void LuckShopLayer::onShopMerchant(engine::Node&) {
  if (deps_.openMerchant) deps_.openMerchant();
}

void LuckShopLayer::onShopMarket(engine::Node&) {
  if (deps_.openMarket) deps_.openMarket();
}
