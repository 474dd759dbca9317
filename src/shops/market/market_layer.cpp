/*
 * Keeps the listings fetched since the last fresh start in one array and shows a window of ten at
 * a time, so turning a page asks the server for more only when the array is too short. The entry
 * click fetches from the start and then builds and enters the page; swipes and arrows meet in
 * SetMarketPage, which draws at once or appends a fetch and draws from its callback. A purchase
 * goes through a confirmation, and its reply changes the player's record, the array and the grid
 * together. configure has to come first, because text and khText call their hooks without testing
 * them.
 */
#include "shops/market/market_layer.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/director.h"
#include "engine/scene/screen_events.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "shops/luck/shop_goods.h"
#include "shops/market/create_mxn.h"
#include "shops/market/equip_static_icon.h"
#include "shops/market/market_filter.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr engine::Size kListingCell{300, 130};
// Above the frame's bottom bar and chrome: the market stands over the whole frame.
constexpr int kMarketLayerZ = 50;
constexpr engine::Color3 kItemNameColour{255, 236, 180};
}  // namespace

// The names here are those the layout uses. The node members stay null until ensurePage loads the
// layout with this object as its owner, so the methods that touch them test page_ first or rely on
// show having built the page.
MarketLayer::MarketLayer() {
  bindMember("mMarketTopLayer", mMarketTopLayer);
  bindMember("mMarketCash", mMarketCash);
  bindMember("mMarketVip", mMarketVip);
  bindMember("mMarketPageLabel", mMarketPageLabel);
  bindMember("mMarketScrollLayer", mMarketScrollLayer);
  bindMember("mMarketSwallowLayer", mMarketSwallowLayer);
  bindMember("mMarketButtonFilter", mMarketButtonFilter);
  bindMember("mMarketButtonSell", mMarketButtonSell);
  bindHandler("onMarketFilter", &MarketLayer::onMarketFilter);
  bindHandler("onMarketSell", &MarketLayer::onMarketSell);
  bindHandler("onMarketLeft", &MarketLayer::onMarketLeft);
  bindHandler("onMarketRight", &MarketLayer::onMarketRight);
  bindHandler("onMarketBack", &MarketLayer::onMarketBack);
  bindHandler("onMarketHelp", &MarketLayer::onMarketHelp);
}

// deps is moved into deps_ at the start, so what the selling popups need is read from deps_, not
// from the parameter. The hoursLeft closure may hold a plain this because sell_ is a member and is
// destroyed with this object.
void MarketLayer::configure(MarketDeps deps) {
  deps_ = std::move(deps);
  MarketSellDeps s;
  s.setView(deps_);
  s.CommonGoldNeed = deps_.CommonGoldNeed;
  s.showSellerShareInCoupons = deps_.showSellerShareInCoupons;
  s.hoursLeft = [this](double seconds) { return hoursLeft(seconds); };
  sell_.configure(std::move(s));
}

std::string MarketLayer::hoursLeft(double seconds) const {
  return deps_.TurnSecendsToDay ? deps_.TurnSecendsToDay(seconds, 2) : std::string();
}

std::string MarketLayer::text(const std::string& key) const {
  return deps_.text(key);
}

std::string MarketLayer::khText(const std::string& key) const {
  return deps_.khText(key);
}

// Returns a reference in both cases: the function's static empty object lets callers read fields
// with their defaults when there is no user, so the coupon balance then counts as 0.
const json& MarketLayer::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* s = info ? info->userSelfInfo() : nullptr;
  static const json kNone = json::object();
  return s ? *s : kNone;
}

// Both tests are needed: the back button hides the frame's layer but leaves the page in it, so a
// page can stand without being seen.
bool MarketLayer::shown() const {
  const engine::Node* page = page_.get();
  return popupStanding(page) && getVisibleRecur(page);
}

// idx is the id of the last listing held, or "0" to begin from the start. The filter is read at
// the moment of the call, so a changed filter must be stored before fetching.
void MarketLayer::fetch(const std::string& idx, std::function<void(const json& payload)> then) {
  fetchPayload("market/info", {"idx=" + idx, marketFilterParam(filter)}, life_.token(), std::move(then));
}

void MarketLayer::replaceListings(const json& payload) {
  // Status 1 also empties the array, so a filter that matches nothing leaves an empty grid instead
  // of the listings of the filter before it.
  if (jsonx::integerOr<int>(payload, "status", 0) == 1) {
    CommonNote(text("market_note7"));
    MarketItems = json::array();
  } else {
    MarketItems = json::array();
    appendListings(payload);
  }
}

void MarketLayer::appendListings(const json& payload) {
  for (const json& listing : jsonx::arrayOrEmpty(payload, "equip")) {
    // The limit is tested before each push, not once per reply: with 995 held and ten arriving,
    // five join and the rest are dropped.
    if (MarketItems.size() >= kMaxMarketListings) break;
    MarketItems.push_back(listing);
  }
}

void MarketLayer::onHomeMarketClick() {
  // An unset CheckMarket leaves the market open to everyone.
  if (deps_.CheckMarket && !deps_.CheckMarket()) {
    if (deps_.MarketNotOpen) deps_.MarketNotOpen();
    return;
  }
  // The screen opens from the callback, after the array has been replaced, because show draws page
  // 1 straight from MarketItems. If the callback does not run, the screen does not open.
  fetch("0", [this](const json& payload) {
    replaceListings(payload);
    show();
  });
}

bool MarketLayer::ensurePage() {
  if (popupStanding(page_.get())) return true;
  engine::Node* layer = deps_.frameNode ? deps_.frameNode("mMarketLayer") : nullptr;
  if (!layer) return false;
  loadShopSheets();
  engine::SpriteFrameCache::instance().loadSheet("Login");  // the empty slot's frame "pic_suiyiaaa.png"
  engine::LayoutResult layout = engine::loadLayout("shops/market/MarketLayer", *this);
  // The frame's layer owns the page from here on; the weak handle lets later calls notice that the
  // frame was torn down and build a new page.
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root)));
  // The screen stands over the tab it was opened from; what lies below hears none of its touches.
  SetTouchEventForLayer(*page_.get(), [](const engine::Touch&) {});
  // A new page has untitled buttons and no swipe listener, so MarketEnter must do its one-time
  // setup again for these nodes.
  firstEntry_ = true;
  return true;
}

void MarketLayer::show() {
  if (!ensurePage()) return;
  // Order and visibility are set on the frame's layer, not on the page, because onMarketBack hides
  // that same layer and keeps the page for the next opening.
  engine::Node* layer = page_.get()->getParent();
  layer->setLocalZOrder(kMarketLayerZ);
  layer->setVisible(true);
  // The screen opens on its first page each time.
  MarketPage.reset();
  MarketEnter();
  engine::screenShown("market");
}

void MarketLayer::MarketEnter() {
  SetMarketTopLayer();
  // Forgetting the player's own listings makes the next press of the sell button fetch them again;
  // within one visit they are kept.
  sell_.SellingItems.reset();
  // Runs once for each built page. A second installSwipe on the same page would add another
  // listener, and one swipe would then turn two pages.
  if (firstEntry_) {
    firstEntry_ = false;
    installSwipe();
    mMarketTopLayer->setVisible(true);
    mMarketButtonFilter->setTitle(engine::Button::State::Normal, text("market_button1"));
    mMarketButtonSell->setTitle(engine::Button::State::Normal, text("market_button2"));
    if (auto* title = nodeAs<engine::Label>("mMarketTitle")) title->setString(text("market_title"));
    if (auto* back = nodeAs<engine::Button>("mMarketBack")) back->setTitle(engine::Button::State::Normal, text("button_back"));
  }
  // Called without a move: after show has cleared MarketPage this opens page 1, while with a page
  // already set it only redraws that page.
  SetMarketPage();
  if (deps_.marketGuide) deps_.marketGuide();
}

void MarketLayer::MarketExit() {}

void MarketLayer::onMarketBack(engine::Node&) {
  if (engine::Node* page = page_.get(); page && page->getParent()) page->getParent()->setVisible(false);
  MarketExit();
}

void MarketLayer::onMarketHelp(engine::Node&) { HelpPopup("market"); }

void MarketLayer::SetMarketTopLayer() {
  if (!page_.get()) return;
  mMarketCash->setString(jsonx::textOrNumber(self(), "coupon"));
  mMarketVip->setString("VIP " + jsonx::textOrNumber(self(), "vip"));
}

// Turns a horizontal drag of more than a third of the area's width into a page move. Start and end
// are both converted to the area's own coordinates, so the distance and the width are in the same
// units.
void MarketLayer::installSwipe() {
  engine::TouchHandlers h;
  engine::Node* area = mMarketSwallowLayer;
  auto inside = [area](engine::Vec2 world) {
    const engine::Vec2 p = area->convertToNodeSpace(world);
    const engine::Size s = area->getContentSize();
    return p.x > 0 && p.y > 0 && p.x < s.width && p.y < s.height;
  };
  // Visibility is tested up the whole tree because the listener stays registered while the
  // market's layer is hidden.
  h.hits = [area, inside](engine::Vec2 world) { return inside(world) && getVisibleRecur(area); };
  h.began = [this, area, inside](const engine::Touch& t) {
    if (!inside(t.getLocation()) || !getVisibleRecur(area)) return false;
    swipeStartX_ = area->convertToNodeSpace(t.getLocation()).x;
    return true;
  };
  h.ended = [this, area](const engine::Touch& t) {
    const engine::Vec2 p = area->convertToNodeSpace(t.getLocation());
    const engine::Size s = area->getContentSize();
    // A drag that ends above or below the area is dropped, while one that runs out at the left or
    // right side still counts.
    if (p.y < 0 || p.y > s.height) return;
    const float moved = p.x - swipeStartX_;
    // Dragging right goes back and dragging left goes on. On an area 600 wide, a drag from x = 450
    // to x = 200 moves by -250, which is beyond 200, so the next page is asked for.
    if (moved > s.width / 3) {
      SetMarketPage(-1);
    } else if (-moved > s.width / 3) {
      SetMarketPage(1);
    }
  };
  // The touch is passed on, so that the buttons under the swipe area still get their taps.
  h.swallow = false;
  engine::director().events().addTouchListener(area, std::move(h));
}

void MarketLayer::onMarketLeft(engine::Node&) { SetMarketPage(-1); }
void MarketLayer::onMarketRight(engine::Node&) { SetMarketPage(1); }

// MarketPage must be set before the list is updated, since MarketUpdateList takes its range from
// it.
void MarketLayer::setPage(int page) {
  MarketPage = page;
  if (page_.get()) mMarketPageLabel->setString(std::to_string(page));
  MarketUpdateList();
}

void MarketLayer::SetMarketPage(int move) {
  if (!MarketPage) {
    setPage(1);
    return;
  }
  const int held = static_cast<int>(MarketItems.size());
  // With page 1 shown and 10 listings held, a move of +1 needs 20 and so fetches; with 20 held it
  // shows page 2 at once. A move before page 1 redraws the current page.
  const MarketPagePlan plan = planMarketPage(*MarketPage, move, held);
  if (plan.step == MarketPageStep::Redraw || plan.step == MarketPageStep::Show) {
    setPage(plan.page);
    return;
  }
  // The server continues after the last listing held; a list that is empty, or whose last listing
  // has no id, starts again from "0".
  const std::string idx = MarketItems.empty() ? "0" : jsonx::textOrNumber(MarketItems.back(), "id");
  const int target = plan.page;
  // The target is captured by value, because MarketPage keeps its old number until the reply has
  // shown that there is something to display.
  fetch(idx.empty() ? "0" : idx, [this, target](const json& payload) {
    if (jsonx::integerOr<int>(payload, "status", 0) == 1) {
      CommonNote(text("market_note7"));
    } else {
      appendListings(payload);
    }
    // Tested after a status 1 as well, since part of the target page may be held already: with 13
    // listings, page 2 starts at 11 and is shown with three. With exactly 10 the player stays on
    // page 1.
    if (marketPageReached(target, static_cast<int>(MarketItems.size()))) setPage(target);
  });
}

// Builds the cell of listing i, counted from 1; the caller keeps i within the array. The buttons
// carry i as their tag and hand it back on a tap, so the grid has to be redrawn whenever listings
// change places.
std::unique_ptr<engine::Node> MarketLayer::makeCell(int i) {
  json& listing = MarketItems[static_cast<size_t>(i - 1)];
  const json& obj = jsonx::objectOrEmpty(listing, "obj");
  auto cell = CreateLayer(kListingCell);
  cell->addChild(CreateLayerBackSprite("board_sjwupin.png", {292, 122}, Pos(kListingCell)));
  engine::LifetimeToken alive = life_.token();
  auto icon = EquipStaticIcon(obj);
  icon->setPosition(64, 65);
  icon->setScale(0.9f);
  cell->addChild(std::move(icon));
  // A clear button over the icon opens the detail.
  auto detail = CreateCommonButton("pic_suiyiaaa.png", engine::Vec2(64, 65), {96, 96},
                                   [this, alive](engine::Button& sender) {
                                     if (alive) openDetail(sender.getTag());
                                   });
  detail->setName("market_detail_" + std::to_string(i));
  detail->setTag(i);
  detail->setOpacity(0);
  // Neither this button nor the buy button swallows its touch, so a swipe can begin on top of a
  // cell.
  detail->setSwallowTouches(false);
  cell->addChild(std::move(detail));
  cell->addChild(CreateCommonLabel(text("prop_name_" + jsonx::textOrNumber(obj, "prop_id")), engine::Vec2(122, 118),
                                   17, kItemNameColour, engine::Vec2(0, 1), engine::Size(170, 0)));
  cell->addChild(CreateCommonSprite("icon_drafts.png", engine::Vec2(136, 62)));
  cell->addChild(CreateCommonLabel(jsonx::textOrNumber(listing, "price"), engine::Vec2(156, 62), 20, COLOR_WHITE,
                                   engine::Vec2(0, 0.5f)));
  auto buy = CreateCommonButton("button_goumaiwp.png", engine::Vec2(232, 28), {110, 40},
                                [this, alive](engine::Button& sender) {
                                  if (alive) buyListing(sender.getTag());
                                },
                                ButtonTitle{khText("button_market_buy"), 18, std::nullopt});
  buy->setName("market_buy_" + std::to_string(i));
  buy->setTag(i);
  buy->setSwallowTouches(false);
  cell->addChild(std::move(buy));
  return cell;
}

void MarketLayer::MarketUpdateList() {
  if (!page_.get() || !MarketPage) return;
  std::vector<std::unique_ptr<engine::Node>> cells;
  const int first = marketPageFirst(*MarketPage);
  // The last page may be short: page 3 covers 21 to 30, and with 24 listings held it gets four
  // cells.
  for (int i = first; i < first + MARKET_COUNT && i <= static_cast<int>(MarketItems.size()); ++i)
    cells.push_back(makeCell(i));
  CreateMxN(*mMarketScrollLayer, 2, 5, std::move(cells), std::nullopt, mMarketScrollLayer->getContentSize());
}

// Opens the notice about missing coupons itself, so a caller only has to stop when this returns
// false. Missing amounts count as 0.
bool MarketLayer::couponsFor(const json& listing) const {
  if (jsonx::numberOr(self(), "coupon", 0) >= jsonx::numberOr(listing, "price", 0)) return true;
  if (deps_.CommonCouponNeed) deps_.CommonCouponNeed();
  return false;
}

void MarketLayer::buyListing(int i) {
  if (i < 1 || static_cast<size_t>(i) > MarketItems.size()) return;
  // A copy, because the array may be replaced while the confirmation is open; the listing bought
  // is then still the one whose price the player was shown.
  const json listing = MarketItems[static_cast<size_t>(i - 1)];
  if (!couponsFor(listing)) return;
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(
      "prompt",
      CreateCommonLabel(formatTextOf(text("market_desc4"), jsonx::textOrNumber(listing, "price")), std::nullopt, 24),
      [this, alive, i, listing] {
        // The balance is tested again, since it may have dropped between opening the confirmation
        // and pressing OK.
        if (!alive || !couponsFor(listing)) return;
        // The id is looked up before it is read, because operator[] on a const json must not be
        // used with a key that is missing.
        const json id = jsonx::member(listing, "id") ? listing["id"] : json();
        engine::LifetimeToken done = life_.token();
        HttpSend("market/buy", {"id=" + jsonx::textOrNumber(listing, "id")}, [this, done, i, id](const json& envelope) {
          const Reply reply(envelope);
          if (done && reply.succeeded()) bought(i, id, reply);
        });
      });
}

void MarketLayer::bought(int i, const json& id, const Reply& reply) {
  // The item and the coupons paid go in together; without either nothing is shown as bought.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges changes(reply, "market/buy");
  if (!changes.gains("items").spendOf("coupon", "use").ok() || !info) return;
  changes.apply(*info);
  // Must follow apply, as it reads the balance from the record just changed.
  SetMarketTopLayer();
  // The listing at the place it had when the buy began, unless the list changed under it.
  const size_t at = static_cast<size_t>(i - 1);
  // Listing 12 is looked for at index 11 first. If a new filter or another purchase has moved it,
  // the id no longer matches there and the listing is removed by id instead.
  if (at < MarketItems.size() && jsonx::member(MarketItems[at], "id") && MarketItems[at]["id"] == id) {
    MarketItems.erase(at);
  } else {
    removeArrayById(MarketItems, id);
  }
  CommonNote(text("GALa_buySucceed"));
  // The listings behind the removed one have moved up by one, so the cells and their tags are
  // built anew.
  MarketUpdateList();
}

void MarketLayer::openDetail(int i) {
  if (i < 1 || static_cast<size_t>(i) > MarketItems.size()) return;
  json listing = MarketItems[static_cast<size_t>(i - 1)];
  json obj = jsonx::objectOrEmpty(listing, "obj");
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  addItemDescription(*content, deps_, obj);
  const float left = 60;
  auto row = [&](const std::string& caption, float y) {
    content->addChild(CreateCommonLabel(caption, engine::Vec2(left, y), 22, COLOR_WHITE, engine::Vec2(0, 0.5f)));
  };
  row(text("market_desc1"), 255);
  content->addChild(CreateCommonSprite("icon_drafts.png", engine::Vec2(left + 150, 255)));
  content->addChild(CreateCommonLabel(jsonx::textOrNumber(listing, "price"), engine::Vec2(left + 172, 255), 22,
                                      COLOR_GREEN, engine::Vec2(0, 0.5f)));
  row(text("market_desc2") + jsonx::textOrNumber(listing, "name"), 215);
  row(text("market_desc3") + hoursLeft(jsonx::numberOr(listing, "mtime", 0)), 175);
  engine::LifetimeToken alive = life_.token();
  // Taken before content is moved into the popup. The button that uses the pointer is a child of
  // this node.
  engine::Node* contentNode = content.get();
  auto buy = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_MID.width / 2, 85), {180, 64},
                                [this, alive, i, contentNode](engine::Button&) {
                                  if (!alive) return;
                                  closePopupOf(*contentNode);
                                  buyListing(i);
                                },
                                ButtonTitle{text("button_buy"), 22, std::nullopt});
  buy->setName("market_detail_buy");
  content->addChild(std::move(buy));
  CommonCreatePopupMid("sjwuxin", std::move(content), true);
}

void MarketLayer::onMarketFilter(engine::Node&) { openFilterPopup(); }

void MarketLayer::openFilterPopup() {
  engine::LifetimeToken alive = life_.token();
  openMarketFilterPopup(filter, [this](const std::string& k) { return text(k); },
                        [this, alive](const MarketFilter& chosen) {
                          if (alive) applyFilter(chosen);
                        });
}

void MarketLayer::applyFilter(const MarketFilter& chosen) {
  // Stored before the fetch, which reads it. The old listings stay on screen until the reply
  // replaces them and page 1 is drawn.
  filter = chosen;
  fetch("0", [this](const json& payload) {
    replaceListings(payload);
    setPage(1);
  });
}

void MarketLayer::onMarketSell(engine::Node&) { sell_.onMarketSell(); }
