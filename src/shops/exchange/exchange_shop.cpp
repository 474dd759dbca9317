/*
 * Shows one popup for two shops, the arena's paid with honour and the guild's paid with
 * contribution, chosen by shopType_. Opening it sorts the offer and draws the grid; a press on a
 * buy button checks balance and stock locally, sends the request, and the reply changes the shared
 * shop data before the grid is drawn again. The offer is not kept here: list() returns a reference
 * into the arena's or guild's own record. Callbacks that can outlive the shop carry a lifetime
 * token, and the popup's nodes are reached through weak handles, since a reply may arrive after
 * either is gone.
 */
#include "shops/exchange/exchange_shop.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/bag_item.h"
#include "shops/luck/shop_goods.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// A member of a record from a server, a copy; the fallback when the record is not an object or lacks it.
json fieldOf(const json& record, const char* key, json fallback = nullptr) {
  const json* found = jsonx::member(record, key);
  return found ? *found : fallback;
}
constexpr engine::Color3 kGoodsNameColour{190, 120, 255};
}  // namespace

// q counts from 1, in rows of three. For q = 5, j = 7 / 3 = 2 and k = 5 - 3 = 2, so the cell is
// the second of the second row. y grows upwards, so rows are measured down from the top of the
// content.
ExchangeCell exchangeCellOf(int q, int n) {
  const int j = (q + 2) / 3;
  const int k = q - 3 * (j - 1);
  return {kExchangeCellWidth * static_cast<float>(k) - 100,
          exchangeContentHeight(n) - kExchangeRowTop - kExchangeCellHeight * static_cast<float>(j - 1)};
}

// Rounds up to whole rows: 7 goods take (7 + 2) / 3 = 3. The content is at least as high as the
// area, so a short offer still starts at the top.
float exchangeContentHeight(int n) {
  const int rows = (n + 2) / 3;
  return std::max(kExchangeAreaHeight, kExchangeCellHeight * static_cast<float>(rows));
}

// The raw row height is compared, not exchangeContentHeight(), which is never below the area. Rows
// that fit exactly do not scroll.
bool exchangeGridScrolls(int n) {
  const int rows = (n + 2) / 3;
  return kExchangeCellHeight * static_cast<float>(rows) > kExchangeAreaHeight;
}

// Price comes before stock: a guild member with 50 facing a cost of 80 and nothing left is refused
// for Contribution, and with 80 for SoldOut. A balance equal to the cost is enough. The arena
// ignores `left`.
std::optional<ExchangeRefusal> exchangeRefusal(int shopType, double balance, double cost, double left) {
  if (shopType == kExchangeShopArena) {
    if (balance < cost) return ExchangeRefusal::Honour;
    return std::nullopt;
  }
  if (balance < cost) return ExchangeRefusal::Contribution;
  if (left <= 0) return ExchangeRefusal::SoldOut;
  return std::nullopt;
}

std::string ExchangeShop::text(const std::string& key) const { return deps_.text(key); }

json* ExchangeShop::data(int shopType) { return deps_.shopInfo ? deps_.shopInfo(shopType) : nullptr; }

// Hands out a writable reference and repairs the record on the way, so callers can iterate, erase
// or assign without checking its shape. With no shop data they get noList_, emptied on each such
// call, so what is written there does not last.
json& ExchangeShop::list(int shopType) {
  json* d = data(shopType);
  if (!d) {
    noList_ = json::array();
    return noList_;
  }
  // A shop whose offer is not a list offers nothing.
  if (!d->is_object()) *d = json::object();
  json& info = (*d)["info"];
  if (!info.is_object()) info = json::object();
  json& goods = info["list"];
  if (!goods.is_array()) goods = json::array();
  return goods;
}

void ExchangeShop::sortList(int shopType) {
  json& l = list(shopType);
  // Stable, so entries that compare equal keep the order the server sent.
  std::stable_sort(l.begin(), l.end(), SortTableById);
}

// Reads the live record each time instead of keeping a copy, so a spend applied by a reply shows
// at the next call. A missing record or field counts as 0.
double ExchangeShop::balance() {
  if (shopType_ == kExchangeShopGuild) {
    const json* me = deps_.memberEntry ? deps_.memberEntry() : nullptr;
    return me ? jsonx::numberOr(*me, "contribution", 0) : 0;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "honor", 0) : 0;
}

// Nothing opens without shop data, nor for the guild without the player's member entry, which
// holds the contribution to pay with. shopType_ is set before these checks because the other
// methods read it.
void ExchangeShop::CommonCreateShopPopup(int shopType) {
  shopType_ = shopType;
  if (!data(shopType_)) return;
  if (shopType == kExchangeShopGuild && !(deps_.memberEntry && deps_.memberEntry())) return;
  // The goods board and buy button of the luck shop's grid, and the item pictures.
  loadShopSheets();
  sortList(shopType_);
  // The kit adds a Max popup's content as it stands: it is placed on the frame's inner panel.
  const engine::Size size{600, 688};
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(size);
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition({320, 420});
  content->addChild(CommonCreateScale9Backgroud({560, 40}, engine::Vec2(300, 662)));
  const bool guild = shopType == kExchangeShopGuild;
  // The positions given here are provisional: writeBalance() fills in the value and then centres
  // both labels by their real widths.
  caption_ = engine::WeakHandle<engine::Label>(
      content->addChild(CreateCommonLabel(text(guild ? "CP_contributionNowAndTotal" : "CP_honorValue"),
                                          engine::Vec2(300, 662), 23, COLOR_WHITE, engine::Vec2(0, 0.5f))));
  balance_ = engine::WeakHandle<engine::Label>(
      content->addChild(CreateCommonLabel("", engine::Vec2(304, 662), 23, COLOR_GREEN, engine::Vec2(0, 0.5f))));
  balance_.get()->setName("exchange_balance");
  auto area = std::make_unique<engine::Node>();
  area->setContentSize({600, kExchangeAreaHeight});
  area->setScale(0.98f);
  area->setPosition({6, 6});
  area_ = engine::WeakHandle<engine::Node>(content->addChild(std::move(area)));
  // The button callbacks below hold `this`; the token lets them see that the shop has gone before
  // they touch it.
  engine::LifetimeToken alive = life_.token();
  // The guild shop has no refresh button, so its close button stands alone at the middle, 300. In
  // the arena, close at 180 and refresh at 420 lie 120 to either side of it.
  auto close = CreateCommonButton(
      "Event_btn_01.png", engine::Vec2(guild ? 300 : 180, -38), engine::Size(144, 50),
      [](engine::Button& b) { closePopupOf(b); }, ButtonTitle{text("button_close")});
  close->setName("popup_close");
  engine::Button* closeButton = content->addChild(std::move(close));
  if (!guild) {
    auto refresh = CreateCommonButton(
        "Event_btn_03.png", engine::Vec2(420, -38), engine::Size(144, 50),
        [this, alive](engine::Button&) {
          if (alive) onRefresh();
        },
        ButtonTitle{text("button_refresh")});
    refresh->setName("exchange_refresh");
    content->addChild(std::move(refresh));
  }
  std::function<void()> help;
  if (!guild) help = [] { HelpPopup("arenashop"); };
  PopupRoot* root =
      CommonCreatePopupMax(std::string(guild ? "gxexchange" : "pvpexchange"), std::move(content), true, help);
  if (root) root->setBackButton(closeButton);
  popup_ = engine::WeakHandle<engine::Node>(root);
  // Comes last because it needs area_ and, through writeBalance(), both labels.
  drawGrid();
}

// Also reached from replies, so a label that has gone with its popup ends it quietly. The guild
// shows current and total contribution as "120/500", the arena a single number.
void ExchangeShop::writeBalance() {
  engine::Label* label = balance_.get();
  if (!label) return;
  if (shopType_ == kExchangeShopGuild) {
    const json* me = deps_.memberEntry ? deps_.memberEntry() : nullptr;
    label->setString(me ? jsonx::textOrNumber(*me, "contribution") + "/" +
                              jsonx::textOrNumber(*me, "total_contribution")
                        : std::string("0/0"));
  } else {
    label->setString(numberText(balance()));
  }
  // The caption and its value stand together in the middle of the strip (560 wide, centred at 300), whatever
  // their lengths, inside its borders.
  if (engine::Label* caption = caption_.get()) {
    constexpr float kGap = 6;
    constexpr float kStripInner = 530;
    const float captionWidth = caption->getContentSize().width;
    const float total = captionWidth + kGap + label->getContentSize().width;
    // Both labels shrink by the same factor only when they are too wide. A total of 600 gives 530
    // / 600, about 0.88, and left = 300 - 265 = 35; a total of 150 keeps scale 1 and starts at
    // 225.
    const float scale = total > kStripInner ? kStripInner / total : 1;
    const float left = 300 - total * scale / 2;
    caption->setScale(scale);
    label->setScale(scale);
    caption->setPositionX(left);
    label->setPositionX(left + (captionWidth + kGap) * scale);
  }
}

// Builds all cells anew from the current list, on opening and after each applied reply, so no cell
// has to be updated in place. If the popup has closed, the data stays changed and nothing is
// drawn.
void ExchangeShop::drawGrid() {
  engine::Node* area = area_.get();
  if (!area) return;
  const json& goods = list(shopType_);
  // At most kMaxGoodsShown cells: an offer is a few rows of goods.
  const int n = static_cast<int>(std::min(goods.size(), kMaxGoodsShown));
  const bool guild = shopType_ == kExchangeShopGuild;
  const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
  // A blank between the price and its currency in both shops, so the guild's price does not run into its word.
  const std::string currency = " " + text(guild ? "CP_contribution" : "prop_name_110001");
  auto container = std::make_unique<engine::Node>();
  const float height = exchangeContentHeight(n);
  container->setContentSize({600, height});
  std::vector<engine::Button*> buttons;
  engine::LifetimeToken alive = life_.token();
  for (int q = 1; q <= n; ++q) {
    const json& entry = goods[static_cast<size_t>(q - 1)];
    const ExchangeCell cell = exchangeCellOf(q, n);
    auto board = std::make_unique<engine::Scale9Sprite>("board_pvpgoods.png", engine::Insets(14));
    board->setPreferredSize({180, 2 * kExchangeBoardHalfHeight});
    board->setPosition({cell.x, cell.y + kExchangeBoardRise});
    container->addChild(std::move(board));
    std::unique_ptr<engine::Node> made = CreateBagItem();
    // CreateBagItem() returns a plain node, which need not be a BagItem; replacing any other kind
    // here is what makes the static_cast below valid.
    if (!dynamic_cast<BagItem*>(made.get())) made = BagItem::create();
    auto* icon = static_cast<BagItem*>(made.get());
    const json* attr = jsonx::member(entry, "attr");
    // An entry with an `attr` object is shown as a piece of equipment with those attributes;
    // anything else is a plain item described by id and amount, the amount being 1 when left out.
    if (attr && attr->is_object()) {
      icon->setItemType(BAG_ITEM_TYPE_HERO_EQUIP);
      icon->setCanTouch(false);
      json record = *attr;
      // The attributes may come without their item id, so it is taken from the entry. This works
      // on a copy and leaves the offer as it was.
      if (!record.contains("prop_id")) record["prop_id"] = fieldOf(entry, "prop_id");
      icon->setItemInfoTable(record);
    } else {
      icon->setItemType(BAG_ITEM_TYPE_THING_SHOP);
      icon->setItemInfoTable(json{{"prop_id", fieldOf(entry, "prop_id")}, {"amount", fieldOf(entry, "amount", 1)}});
      icon->setItemName(std::string());
    }
    if (guild) {
      icon->setItemLeft(text("CP_left") + jsonx::textOrNumber(entry, "left"));
      // In the guild shop the amount is written after the name instead, as in "name*5".
      icon->setItemCount(0);
    }
    icon->setPosition({cell.x, cell.y + 60});
    container->addChild(std::move(made));
    const json* row = gameData ? gameData->getPropDataTable(fieldOf(entry, "prop_id")) : nullptr;
    // Without a table row the raw prop_id stands in for the name, so the cell is still labelled.
    std::string name = row ? text(jsonx::textOr(*row, "name")) : jsonx::textOrNumber(entry, "prop_id");
    if (guild) name += "*" + jsonx::textOrNumber(entry, "amount");
    auto nameLabel = CreateCommonLabel(name, engine::Vec2(cell.x, cell.y - 8), FontSize1, kGoodsNameColour);
    nameLabel->enableOutline({0, 0, 0, 255});
    container->addChild(std::move(nameLabel));
    auto cost = CreateCommonLabel(jsonx::textOrNumber(entry, "cost") + currency, engine::Vec2(cell.x, cell.y - 38),
                                  FontSize1, COLOR_YELLOW);
    cost->enableOutline({0, 0, 0, 255});
    container->addChild(std::move(cost));
    // The button keeps the id, not the entry or its index, because a reply can sort, shorten or
    // replace the list before the press.
    const double id = jsonx::numberOr(entry, "id", 0);
    auto buyButton = CreateCommonButton(
        "Event_btn_05.png", engine::Vec2(cell.x, cell.y - kExchangeButtonDrop), engine::Size(144, 50),
        [this, alive, id](engine::Button&) {
          if (alive) buy(id);
        },
        ButtonTitle{text("button_buy")});
    buyButton->setTag(
        jsonx::integerOr<int>(entry, "id", 0));  // an id beyond an int tags nothing; the press buys by `id`
    buyButton->setName("exchange_buy_" + std::to_string(q));
    // Lets a touch that begins on a button go on to the scroll view, so the grid can be dragged
    // from there.
    buyButton->setSwallowTouches(false);
    buttons.push_back(container->addChild(std::move(buyButton)));
  }
  // The offset is zero or negative and brings the top of the content to the top of the area:
  // content 200 higher than the area starts at -200, with the first row in view.
  engine::ScrollView* view =
      CreateScrollViewByFather(*area, std::move(container), engine::Vec2(0, kExchangeAreaHeight - height));
  if (view) {
    view->setTouchEnabled(exchangeGridScrolls(n));
    // Buttons take touches only inside the visible part, so one scrolled out of sight cannot be
    // pressed through whatever lies there.
    const engine::Rect visible = CommonScrollViewRect(*view);
    for (engine::Button* b : buttons) b->setTouchClipRect(visible);
  }
  writeBalance();
}

// Looks the entry up afresh and does nothing if it is no longer on offer. The fallback of -1
// differs from the 0 a button gets for an entry without an id, so such an entry is not matched by
// its own button.
void ExchangeShop::buy(double id) {
  json& goods = list(shopType_);
  auto it =
      std::find_if(goods.begin(), goods.end(), [id](const json& e) { return jsonx::numberOr(e, "id", -1) == id; });
  if (it == goods.end()) return;
  const double cost = jsonx::numberOr(*it, "cost", 0);
  // Refusals are settled here without a request. The server can still answer that the goods are
  // sold out, which the reply handler deals with separately.
  if (auto refusal = exchangeRefusal(shopType_, balance(), cost, jsonx::numberOr(*it, "left", 0))) {
    switch (*refusal) {
      case ExchangeRefusal::Honour:
        if (deps_.CommonHonorNeed) deps_.CommonHonorNeed(cost);
        break;
      case ExchangeRefusal::Contribution:
        if (deps_.CommonContributionNeed) deps_.CommonContributionNeed(cost);
        break;
      case ExchangeRefusal::SoldOut:
        CommonNote(text("CP_UnionItemIsNotEnough"));
        break;
    }
    return;
  }
  const bool guild = shopType_ == kExchangeShopGuild;
  // Reported when the request is about to go out, so refused presses are not counted but purchases
  // that fail later are.
  setSDKEvent(guild ? "Guild_Swap_Buy" : "Arena_Redeem_Buy");
  engine::LifetimeToken alive = life_.token();
  // The reply is the shop's and the player's whether or not the popup still stands: it is applied to the data of
  // the shop it was sent to, and only the grid on show is drawn again.
  const int type = shopType_;
  HttpSend("shop/buy", {"id=" + std::to_string(type), "itemid=" + requestNumber(id)},
           [this, alive, guild, type](const json& envelope) {
             Reply reply(envelope);
             if (!alive || !reply.succeeded()) return;
             // A purchase's gains, spends and new offer are checked whole before anything changes; a sold-out reply
             // carries only the stock.
             const bool soldOut = reply.numberOr("state", 0) == 1;
             ReplyChanges check(reply, "shop/buy");
             // Registers what the reply must contain to be applied. A sold-out reply skips this,
             // since it has no gains or spends to check.
             if (!soldOut) check.gains("item").spends("use");
             // The lists the popup reads itself: each may be left out, but what is there must be a list.
             const json* fresh = jsonx::member(reply.object("newinfo"), "list");
             for (const json* listed :
                  {fresh, jsonx::member(reply.payload(), "buy"), jsonx::member(reply.payload(), "left")})
               if (listed && !listed->is_null() && !listed->is_array() && !(listed->is_object() && listed->empty())) {
                 engine::logLine("reply of shop/buy not applied: its new offer, bought ids or stock is not a list");
                 return;
               }
             // Last gate before any change: above it the handler only reads, below it the player,
             // the offer and the stock are written.
             if (!check.ok()) return;
             if (soldOut) {
               CommonNote(text("CP_UnionItemIsNotEnough"));
             } else {
               UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
               const json& items = reply.array("item");
               if (info) info->addProp(items);
               const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
               std::vector<std::string> notes;
               for (const json& item : items) {
                 const json* row = gameData ? gameData->getPropDataTable(fieldOf(item, "prop_id")) : nullptr;
                 notes.push_back(text("CP_exchangeSucceed") + text("lan_get") +
                                 (row ? text(jsonx::textOr(*row, "name")) : std::string()) + "*" +
                                 jsonx::textOrNumber(item, "num"));
               }
               if (!notes.empty()) CommonNote(notes);
               if (deps_.playEffect) deps_.playEffect("sound/buy_succeed.mp3");
               // Honour from the player record, contribution from the guild's member entry (UserInfo's spend).
               for (const json& spend : reply.array("use")) {
                 // UseCash() runs only for a spend that was applied and was paid in cash; honour
                 // and contribution end with applySpendEntry().
                 if (info && info->applySpendEntry(spend) && jsonx::textOr(spend, "use_type") == "cash")
                   UseCash(jsonx::numberOr(spend, "use_num", 0));
               }
               if (fresh && !fresh->is_null()) {
                 // A new offer replaces the old one whole. Without one, the arena removes the
                 // bought ids from its list, while the guild keeps its goods and only updates
                 // their stock below.
                 list(type) = fresh->is_array() ? *fresh : json::array();
                 sortList(type);
               } else if (!guild) {
                 json& goods = list(type);
                 for (const json& bought : reply.array("buy")) {
                   auto at = std::find_if(goods.begin(), goods.end(), [&](const json& e) {
                     // The fallbacks differ, -1 against -2, so an entry without an id and an
                     // unreadable bought id do not count as a match and nothing is erased by
                     // accident.
                     return jsonx::numberOr(e, "id", -1) == jsonx::numberOr(bought, -2);
                   });
                   if (at != goods.end()) goods.erase(at);
                 }
               }
             }
             // Follows the offer's replacement so that the stock lands on the entries now in the
             // list. It runs for a sold-out reply too, which is how the grid comes to show that
             // nothing is left.
             if (guild) {
               for (const json& stock : reply.array("left"))
                 for (json& e : list(type))
                   if (e.is_object() && jsonx::numberOr(e, "id", -1) == jsonx::numberOr(stock, "id", -2))
                     e["left"] = fieldOf(stock, "left", 0);
             }
             if (type == shopType_) drawGrid();
           });
}

// The row for the current refresh count gives the price of the next refresh. No row means the
// day's refreshes are used up; missing shop or game data ends in the same note.
void ExchangeShop::onRefresh() {
  json* d = data(shopType_);
  const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = gameData && d ? gameData->getConsumeRow(jsonx::numberOr(*d, "refresh_num", 0)) : nullptr;
  if (!row) {
    CommonTodayLimit();
    return;
  }
  setSDKEvent("Arena_Redeem_Refresh");
  const double price = jsonx::numberOr(*row, "honor_shop", 0);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(
      std::string("surere"),
      CreateCommonLabel(formatTextOf(text("CP_refreshHonorShop"), price), std::nullopt, FontSize3, COLOR_WHITE,
                        std::nullopt, engine::Size(480, 180), engine::HAlign::Center, engine::VAlign::Center),
      [this, alive, price] {
        if (alive) sendRefresh(price);
      });
}

// The balance is checked only now, after the confirmation, so it is current even if the dialog
// stood open for a while. The price is not sent: the request names the shop, and what is deducted
// comes from the reply's own spend entry.
void ExchangeShop::sendRefresh(double price) {
  if (balance() < price) {
    if (deps_.CommonHonorNeed) deps_.CommonHonorNeed(price);
    return;
  }
  engine::LifetimeToken alive = life_.token();
  const int type = shopType_;
  HttpSend("shop/refresh", {"id=" + std::to_string(type)}, [this, alive, type](const json& envelope) {
    Reply reply(envelope);
    if (!alive || !reply.succeeded()) return;
    // The honour paid and the new offer go in together; without the offer nothing is shown as refreshed.
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    ReplyChanges check(reply, "shop/refresh");
    // The offer is looked at only when the spend entry is valid, so a null here stands for either
    // part being unusable.
    const json* offer = check.spendEntry().ok() ? offerListOf(reply.payload(), "shop/refresh") : nullptr;
    if (!info || !offer) return;
    info->applySpendEntry(reply.payload());
    // Stored under the shop the request was sent for, which may no longer be the one on show. An
    // offer that is not an array becomes an empty list.
    list(type) = offer->is_array() ? *offer : json::array();
    // Without a count the shop keeps its own, so the next refresh is not offered at the day's first price.
    if (json* d = data(type))
      if (const auto count = reply.number("refresh_num")) (*d)["refresh_num"] = *count;
    sortList(type);
    if (type == shopType_) drawGrid();
    CommonNote(text("CP_refreshSucceed"));
  });
}
