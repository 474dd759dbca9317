/*
 * Shows the recharge store and turns a press on a buying cell into an order. The server's reply to
 * the order leads either to a polling run or to the channel purchase, depending on the platform;
 * one platform skips the order and goes straight to the native part. From the press until that
 * hand-over or run ends, `ordering_` keeps further presses out. RechargeStore owns the layers,
 * tracks the open one through its root node, and replaces it with a fresh one when a credit has
 * changed the figures.
 */
#include "shops/recharge/shop_layer.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "engine/scene/screen_events.h"
#include "native/native_part.h"
#include "shops/recharge/channel_purchase.h"
#include "shops/recharge/pay_refresh.h"
#include "shops/recharge/vip_progress.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

// Gives the first pack with this id, or null when there is none or `packs` is no array. A pack
// without an id reads as -1, so it does not match a real one. The pointer leads into `packs` and
// holds as long as that list is unchanged.
const json* payPackById(const json& packs, int64_t id) {
  if (!packs.is_array()) return nullptr;
  for (const json& p : packs)
    if (jsonx::integerOr<int64_t>(p, "id", -1) == id) return &p;
  return nullptr;
}

// The bindings must stand before create loads the layout, which fills the members by these names.
// The names count from 1 and the arrays from 0.
ShopLayer::ShopLayer() {
  bindMember("swallowLayerSmall", swallowLayerSmall);
  bindMember("btClose", btClose);
  bindMember("btVip", btVip);
  for (int i = 1; i <= 6; ++i) bindMember("btBuy" + std::to_string(i), btBuy[i - 1]);
  bindMember("title_gem_shop", title_gem_shop);
  bindMember("lb_month_card", lb_month_card);
  bindMember("lb_mouthcard_desc", lb_mouthcard_desc);
  // Badges begin at number 2, so `im_three_times2` goes to index 0 and `im_three_times6` to index
  // 4.
  for (int i = 2; i <= 6; ++i) {
    bindMember("im_three_times" + std::to_string(i), im_three_times[i - 2]);
    bindMember("lb_three_times" + std::to_string(i), lb_three_times[i - 2]);
  }
  bindMember("im_bar_bg", im_bar_bg);
  bindMember("lb_now_vip_level", lb_now_vip_level);
  bindMember("lb_next_vip_level", lb_next_vip_level);
  bindMember("pic_vip", pic_vip);
  bindMember("lb_vip_max", lb_vip_max);
  bindMember("ly_vip_desc", ly_vip_desc);
  bindHandler("onClickClose", &ShopLayer::onClickClose);
  bindHandler("onClickVip", &ShopLayer::onClickVip);
  bindHandler("onClickBuy", &ShopLayer::onClickBuy);
}

std::unique_ptr<engine::Node> ShopLayer::create(ShopLayerDeps deps, json payListData, json isShouChong) {
  deps_ = std::move(deps);
  payListData_ = std::move(payListData);
  isShouChong_ = std::move(isShouChong);
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::SpriteFrameCache::instance().loadSheet("Shop");
  engine::LayoutResult layout = engine::loadLayout("shops/recharge/ShopLayer", *this);
  // The caller becomes the owner of the node tree, so only a weak handle is kept, and it is tested
  // before each removal.
  topNode_ = engine::WeakHandle<engine::Node>(layout.root.get());
  SetTouchEventForLayer(*swallowLayerSmall, [](const engine::Touch&) {});
  initUI();
  return std::move(layout.root);
}

void ShopLayer::initUI() {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : key; };
  btVip->setTitle(engine::Button::State::Normal, text("CL_vipPrivilege"));
  btClose->setTitle(engine::Button::State::Normal, text("button_close"));
  for (size_t i = 0; i < btBuy.size(); ++i) {
    btBuy[i]->setTitle(engine::Button::State::Normal, text("button_buy"));
    // A cell whose pack is not in the list is disabled; onClickBuy still looks the pack up again
    // before it orders.
    btBuy[i]->setEnabled(payPackById(payListData_, kStoreCellPackIds[i]) != nullptr);
  }
  title_gem_shop->setString(lan ? lan->KHMultiLan("title_recharge") : std::string("title_recharge"));
  lb_month_card->setString(text("lan_monthCard"));
  lb_mouthcard_desc->setString(text("CL_monthcard"));
  for (engine::Label* badge : lb_three_times) badge->setString(text("CL_FirstCharge"));
  // The bar has to exist before setBuyCallback, which sets its percentage.
  bar = addVipBar(*im_bar_bg);
  setBuyCallback();
}

// Redraws the VIP level, the badges and the progress. It runs while the store is built and again
// after each order reply that finds the store alive; without a player record everything stays as
// it was.
void ShopLayer::setBuyCallback() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  if (!self) return;
  const json vipRow = deps_.userVipInfo ? deps_.userVipInfo() : json();
  // The level of the VIP info row comes first, then the record's `vip`, then 0.
  const double rowLevel = jsonx::numberOr(vipRow, "level", jsonx::numberOr(*self, "vip", 0));
  lb_now_vip_level->setString(jsonx::numberText(rowLevel));

  const auto badges = firstChargeBadges(jsonx::numberOr(*self, "firstpay", 0));
  // Index k belongs to the badge numbered k + 2, as bound in the constructor.
  for (size_t k = 0; k < badges.size(); ++k) {
    // A badge once hidden stays hidden: a used first-charge bonus never comes back.
    if (!badges[k]) {
      im_three_times[k]->setVisible(false);
      lb_three_times[k]->setVisible(false);
    }
  }

  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : key; };
  // Each call adds a new text below, so the old one must go first or the two would lie on top of
  // each other.
  ly_vip_desc->removeAllChildren();
  const engine::Size area = ly_vip_desc->getContentSize();
  const VipProgress progress = data ? vipProgressOf(*data, rowLevel, jsonx::numberOr(*self, "vip", 0),
                                                    jsonx::numberOr(*self, "pay_cash_count", 0))
                                    : VipProgress{};
  // At the top level there is no next level to show. Both branches set the same three
  // visibilities, so a redraw is right whichever branch ran before.
  if (progress.atTop) {
    bar->setPercentage(100);
    ly_vip_desc->addChild(CreateCommonLabel(text("CL_vipIsfull"), engine::Vec2{area.width / 2, area.height / 2},
                                            FontSize4, std::nullopt, engine::Vec2{0.5f, 0.5f}));
    pic_vip->setVisible(false);
    lb_next_vip_level->setVisible(false);
    lb_vip_max->setVisible(true);
    return;
  }
  bar->setPercentage(static_cast<float>(std::clamp(progress.percent, 0.0, 100.0)));
  auto line = markupLine(vipNeedText(text("CL_vipLvlUpNeedGold_1"), progress), FontSize2);
  line->setPosition({area.width / 2, area.height / 2});
  ly_vip_desc->addChild(std::move(line));
  lb_vip_max->setVisible(false);
  pic_vip->setVisible(true);
  lb_next_vip_level->setVisible(true);
  // The next level is the shown one plus one: at level 3 this reads 4.
  lb_next_vip_level->setString(jsonx::numberText(rowLevel + 1));
}

void ShopLayer::closeShop() {
  // Null and false mean that the store was not opened from the first-charge entry. Any other value
  // counts as set, even the number 0.
  if (!isShouChong_.is_null() && !(isShouChong_.is_boolean() && !isShouChong_.get<bool>()) && deps_.resetActLayer)
    deps_.resetActLayer();
  if (deps_.closed) deps_.closed();
  if (engine::Node* top = topNode_.get()) top->removeFromParent();
}

void ShopLayer::onClickClose(engine::Node&) { closeShop(); }

// Leaves the activity tab as it is, unlike closeShop. The steps after the removal may still use
// this object, because RechargeStore owns it and the root's removal does not free it.
void ShopLayer::onClickVip(engine::Node&) {
  if (engine::Node* top = topNode_.get()) top->removeFromParent();
  if (deps_.closed) deps_.closed();
  if (deps_.onVipClick) deps_.onVipClick();
}

void ShopLayer::onClickBuy(engine::Node& sender) {
  const int cell = sender.getTag();
  // Tags count the cells from 1, so tag 3 reads index 2. A tag outside the range is dropped before
  // it can be used as an index.
  if (cell < 1 || cell > static_cast<int>(kStoreCellPackIds.size())) return;
  if (ordering_) {
    // A payment of this store is still on its way: the player hears why the button does nothing.
    const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
    CommonNote(lan ? lan->MultiLan("CL_ChargeInProgress") : std::string("CL_ChargeInProgress"));
    return;
  }
  const json* pack = payPackById(payListData_, kStoreCellPackIds[static_cast<size_t>(cell - 1)]);
  if (!pack) return;
  const std::string platform = deps_.sdkPlatform ? deps_.sdkPlatform() : native::platform().getSdkPlatform();
  const std::string serverId = deps_.serverId ? deps_.serverId() : std::string();
  if (platform == "SDK_BRISKO_THIRD") {
    // The channel's own page takes the payment; completion comes back as googleBuySuccess("third"), and an
    // abandoned payment sends nothing at all. So the lock only outlasts a double press: it goes a moment after
    // the purchase is handed on.
    ordering_ = true;
    native::platform().buy({{"buyNum", 1}, {"realPrice", ""}, {"productname", ""}, {"extInfo", ""},
                            {"notifyUrl", serverId}});
    // The timer is tied to the root node. Without a root there is nothing to carry it, so the lock
    // goes at once.
    if (engine::Node* top = topNode_.get()) {
      engine::LifetimeToken alive = life_.token();
      engine::director().scheduler().scheduleOnce(
          [this, alive] {
            if (alive) orderDone();
          },
          top, kHandOverSeconds);
    } else {
      orderDone();
    }
    return;
  }
  // A press while another request is out does nothing (the request path would drop the order).
  if (RequestEntry* entry = currentRequestEntry(); !entry || !entry->path || entry->path->NetWorkLock) return;
  // Set only after the early returns above: a press that was turned away must not leave the lock
  // on, since no reply would come to clear it.
  ordering_ = true;
  engine::LifetimeToken alive = life_.token();
  // The reply may arrive when this layer and its `deps_` are gone, so the callback carries its own
  // copy, and orderReplied works from that copy alone.
  ShopLayerDeps deps = deps_;
  HttpSend("pay/order",
           {"item_id=" + jsonx::textOrNumber((*pack)["id"]), "price=" + jsonx::textOrNumber(pack->value("price", json())),
            "sid=" + serverId, "platform=" + platform},
           [this, alive, deps](const json& reply) {
             // The order stands on the server whether or not this store is still open: its credit is polled for,
             // or its purchase handed to the channel, in any case; only the store's own buttons need the store.
             orderReplied(deps, reply, [this, alive] {
               if (alive) orderDone();
             });
             if (alive) setBuyCallback();
           });
}

void ShopLayer::orderDone() { ordering_ = false; }

// Each path either calls `done` or hands it to the polling run. In the second case the store stays
// locked until the run ends, which takes at least 85 seconds of waiting if no credit ever shows.
void ShopLayer::orderReplied(const ShopLayerDeps& deps, const json& reply, const std::function<void()>& done) {
  const Reply answer(reply);
  if (!answer.succeeded()) {
    done();
    return;
  }
  const std::string platform = deps.sdkPlatform ? deps.sdkPlatform() : native::platform().getSdkPlatform();
  if (platform == native::kSdkNone) {
    // The server has credited the order itself: the refresh finds the new currency; the next order waits for
    // the end of its polling run.
    if (deps.refresh) {
      deps.refresh->sendRefreshCash(done);
    } else {
      done();
    }
  } else {
    // The result is not looked at: the lock goes either way, because completion comes back through
    // an event and not through this call.
    if (deps.purchase) deps.purchase->shopBuyDiamondQH(answer.payload());
    done();
  }
}

// ---- RechargeStore ----

engine::Node* RechargeStore::showPayShop(const json& packs, const json& flag) {
  // Stores that closed are released here, never under their own handlers.
  stores_.erase(std::remove_if(stores_.begin(), stores_.end(), [](const std::unique_ptr<ShopLayer>& s) {
                  // A store counts as closed when its root is gone or has been cleaned up; layers
                  // that still have a live root are kept.
                  return s->topNode() == nullptr || s->topNode()->isCleanedUp();
                }),
                stores_.end());
  engine::Layer* layer = popupLayer();
  // Without a popup layer no store is made and the open root stays as it was.
  if (!layer) return nullptr;
  auto store = std::make_unique<ShopLayer>();
  ShopLayerDeps deps = deps_.shop;
  ShopLayer* self = store.get();
  auto closed = deps.closed;
  // Wraps the configured `closed`, which still runs afterwards. The open root is cleared only
  // while it is this store's own, so a late close of an old store cannot wipe out the entry of a
  // newer one.
  deps.closed = [this, self, closed] {
    if (deps_.openRoot && deps_.openRoot() == self->topNode() && deps_.setOpenRoot) deps_.setOpenRoot(nullptr);
    if (closed) closed();
  };
  engine::Node* root = layer->addChild(store->create(std::move(deps), packs, flag));
  stores_.push_back(std::move(store));
  if (deps_.setOpenRoot) deps_.setOpenRoot(root);
  engine::popupShown("ShopLayer");
  // Comes last because a polling run started here can end in reopen, which finds the store through
  // the open root set above.
  if (deps_.shop.refresh) deps_.shop.refresh->storeOpened();
  return root;
}

ShopLayer* RechargeStore::current() {
  engine::Node* open = deps_.openRoot ? deps_.openRoot() : nullptr;
  if (!open) return nullptr;
  // Gives null as well when the open root belongs to none of the layers owned here.
  for (auto& s : stores_)
    if (s->topNode() == open) return s.get();
  return nullptr;
}

void RechargeStore::closeShopOf(engine::Node& root) {
  for (auto& s : stores_) {
    // Goes through closeShop so that the layer's callbacks run. A root that belongs to no owned
    // layer is just taken off its parent.
    if (s->topNode() == &root) {
      s->closeShop();
      return;
    }
  }
  root.removeFromParent();
}

// Runs inside applyCredit, before the polling run calls its `ended`. The old layer may be released
// by then, which is why the order's callback tests its token before it unlocks the buttons.
void RechargeStore::reopen() {
  ShopLayer* open = current();
  if (!open) return;
  open->closeShop();
  if (deps_.setOpenRoot) deps_.setOpenRoot(nullptr);
  // The empty list stands in when there are no packs: the store still opens, with its buying cells
  // disabled.
  static const json kNoPacks = json::array();
  const json* packs = deps_.packs ? deps_.packs() : nullptr;
  // The null flag keeps the fresh store from resetting the activity tab when it is closed. `open`
  // must not be used after this call, which may release the closed layer.
  showPayShop(packs ? *packs : kNoPacks, nullptr);
}
