/*
 * Fills one shared layout with either the VIP daily benefit rows or the VIP gift rows, and a
 * second layout with the list of first days. load has to run before a set method, because reading
 * the layout fills the widget pointers those methods use without a check. A gift purchase goes
 * from SendVipGiftReward through a confirming popup to sendVipGiftBuy, then to vipGiftCallback
 * when the server answers. Player state is read from and written back to the record that selfOf
 * returns, so buttons and registry marks are judged from the same data.
 */
#include "events/charge/vip/vip_panel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Does nothing when there is no registry or its resetActLayer input is unset.
void backToList(const ChargeDeps& deps) {
  ActivityRegistry* reg = registryOf(deps);
  if (reg && reg->inputs().resetActLayer) reg->inputs().resetActLayer();
}

// A VIP row: the board, the dark box behind the icons at the left, the VIP badge with the level at the right.
std::unique_ptr<engine::Node> vipRowBase(engine::Size size, const json& items, const ItemRowDeps& rowDeps) {
  auto row = CreateLayer(size, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0));
  row->addChild(CreateLayerBackSprite("Event_board_11.png", size, Pos(size)));
  // The 200 left over at the right is where the callers put the badge, or the price and the buy
  // button. A row of 600 by 143 gets a box of 400 by 97 at x 212, y 54.5, which leaves a strip
  // along the top for the gift caption.
  const float boxWidth = size.width - 200;
  row->addChild(CreateCommonColorLayer({0, 0, 0, 120}, engine::Size(boxWidth, size.height - 46),
                                       engine::Vec2(12 + boxWidth / 2, (size.height - 34) / 2)));
  auto icons = rewardIcons(items, rowDeps);
  icons->setPosition(16, size.height / 2);
  row->addChild(std::move(icons));
  return row;
}

}  // namespace

// The pointers bound here stay null until load reads the layout with this object as its owner; the
// names have to match those used in the layout.
VipPanel::VipPanel() {
  bindMember("mActVip", mActVip);
  bindMember("mActVipSprite", mActVipSprite);
  bindMember("lbActVipTitle", lbActVipTitle);
  bindMember("mActVipDesc", mActVipDesc);
  bindMember("mActVipScroll", mActVipScroll);
  bindMember("mActVipReward", mActVipReward);
  bindMember("mActVipPay", mActVipPay);
  bindMember("btnActVipBack", btnActVipBack);
  bindHandler("onActVipReward", &VipPanel::onActVipReward);
  bindHandler("onActVipPay", &VipPanel::onActVipPay);
  bindHandler("onActVipBack", &VipPanel::onActVipBack);
  bindHandler("onActVipHelp", &VipPanel::onActVipHelp);
}

// A filled mActVip means the layout is already in place, so a second call returns at once and the
// deps it brings are dropped.
void VipPanel::load(engine::Node& centre, ChargeDeps deps) {
  if (mActVip) return;
  deps_ = std::move(deps);
  loadChargeSheets();
  engine::LayoutResult loaded = engine::loadLayout("events/charge/vip/ActVip", *this);
  // The root goes in hidden; showHeader makes mActVip visible when one of the two kinds is opened.
  centre.addChild(std::move(loaded.root))->setVisible(false);
  mActVipReward->setTitle(engine::Button::State::Normal, uiText("button_collect"));
  // The collect button needs its title in the disabled state too, since setActVipRewardButton
  // switches it off when there is nothing to claim.
  mActVipReward->setTitle(engine::Button::State::Disabled, uiText("button_collect"));
  mActVipPay->setTitle(engine::Button::State::Normal, uiText("button_charge"));
  btnActVipBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
}

// Gives an empty array when the game data is not there, so callers can loop without a check and
// simply draw no rows. The fallback is static because the result is returned by reference and must
// outlive the call.
const json& VipPanel::table(const char* name) const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  static const json empty = json::array();
  return data ? jsonx::arrayOrEmpty(data->getGameDataTable(), name) : empty;
}

// Redone at each opening because the two kinds share the sprite and the title label. Without a
// registry entry the panel still shows, but the sprite keeps whatever picture it had.
void VipPanel::showHeader(ActKind kind, const char* title) {
  ActivityRegistry* reg = registryOf(deps_);
  const json* e = reg ? reg->entryOf(kind) : nullptr;
  mActVip->setVisible(true);
  if (e) mActVipSprite->setSpriteFrame(jsonx::textOr(*e, "back"));
  layActTitle(*mActVipSprite, kind);
  lbActVipTitle->setString(uiTitleText(title));
}

// Visibility and both button positions are set each time, since setVipGiftAct hides the collect
// button and centres the pay button on the same layout. At width 600 the buttons stand at 180 and
// 420.
void VipPanel::setVipAct() {
  showHeader(ACT_KIND_VIP_FREE, "lbActVipTitleFuli");
  mActVipReward->setVisible(true);
  const float w = mActVip->getContentSize().width;
  mActVipPay->setPositionX(w * 0.3f);
  mActVipReward->setPositionX(w * 0.7f);
  mActVipDesc->setString(uiText("GAL_actDescDetail_4") + "\n" + uiText("GAL_actDescDetail_5"));
  refreshVipScroll();
  setActVipRewardButton();
}

void VipPanel::refreshVipScroll() {
  const json& levels = table("vip_benefit");
  const json* me = selfOf(deps_);
  // A missing player record or field counts as level 0, which matches no row.
  const int vip = me ? jsonx::integerOr<int>(*me, "vip", 0) : 0;
  const ItemRowDeps rowDeps = itemRowDepsOf(deps_);
  const engine::Size size{mActVipScroll->getContentSize().width, kVipRowHeight};
  engine::SpriteFrameCache::instance().loadSheet("Shop");
  std::vector<std::unique_ptr<engine::Node>> rows;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Rows stand for levels counted from 1, so entry 0 of the table is level 1. Each entry is
    // itself the item list, unlike a gift, which keeps its list under "items".
    const int level = static_cast<int>(i) + 1;
    auto row = vipRowBase(size, levels[i], rowDeps);
    row->setName("vipRow" + std::to_string(level));
    row->addChild(CreateCommonSprite("vip.png", engine::Vec2(size.width - 120, size.height / 2), 0.8f));
    auto number = CreateCommonLabel(std::to_string(level), engine::Vec2(size.width - 70, size.height / 2), FontSize3,
                                    COLOR_YELLOW);
    number->enableOutline({60, 30, 0, 255});
    row->addChild(std::move(number));
    // Only the player's exact level gets the mark, not the levels below it.
    if (level == vip) {
      auto mine = CreateCommonSprite("pic_yourvip.png", engine::Vec2(size.width - 90, size.height - 24));
      mine->setName("vipYours");
      row->addChild(std::move(mine));
    }
    rows.push_back(std::move(row));
  }
  // The last argument is a row number from 1, so a player at level 0 is given row 1.
  placeRows(*mActVipScroll, std::move(rows), kVipRowHeight, std::max(vip, 1));
}

// Without a player record the button is off. Called at each opening and again after a successful
// claim.
void VipPanel::setActVipRewardButton() {
  const json* me = selfOf(deps_);
  mActVipReward->setEnabled(me && vipBenefitEnabled(*me));
}

void VipPanel::onActVipReward(engine::Node&) {
  const json* me = selfOf(deps_);
  if (!me) return;
  // A non-empty note is a text key saying why the press cannot claim; it is shown and no request
  // goes out.
  const std::string note = vipBenefitPressNote(*me);
  if (!note.empty()) {
    CommonNote(uiText(note));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/vip", {}, [this, alive](const json& envelope) {
    const Reply reply(envelope);
    json* self = selfOf(deps_);
    if (!alive || !reply.succeeded() || !self) return;
    ReplyChanges changes(reply, "activity/vip");
    // When the gains cannot be applied, vip_benefit stays untouched, and neither the button nor
    // the registry mark changes.
    if (!applyGains(deps_, changes.gains("items"), reply.array("items"))) return;
    // Written before the two calls below because both judge the claim from this record. A reply
    // without the number leaves the old value.
    if (const auto benefit = reply.number("benefit")) (*self)["vip_benefit"] = *benefit;
    setActVipRewardButton();
    if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_VIP_FREE, IsActVipCanReward(*self));
  });
}

// The collect button has no use here, as each gift row carries its own buy button, so the pay
// button takes the middle: 300 at width 600.
void VipPanel::setVipGiftAct() {
  showHeader(ACT_KIND_VIP_GIFT, "lbActVipTitleLibao");
  mActVipReward->setVisible(false);
  mActVipPay->setPositionX(mActVip->getContentSize().width * 0.5f);
  mActVipDesc->setString(uiText("GAL_vip_desc2"));
  refreshVipGiftScroll();
}

void VipPanel::refreshVipGiftScroll() {
  json* me = selfOf(deps_);
  // Indexing a missing key on a non-const object inserts null, so this turns an absent or
  // malformed list into an empty array in the player record itself.
  if (me && !(*me)["vip_gift"].is_array()) (*me)["vip_gift"] = json::array();
  const json bought = me ? (*me)["vip_gift"] : json::array();
  const json& gifts = table("vipgift");
  const ItemRowDeps rowDeps = itemRowDepsOf(deps_);
  const engine::Size size{mActVipScroll->getContentSize().width, kVipRowHeight};
  engine::SpriteFrameCache::instance().loadSheet("Goods");
  engine::LifetimeToken alive = life_.token();
  std::vector<std::unique_ptr<engine::Node>> rows;
  int firstOpen = 0;
  // Handles of the previous filling are dropped first, so that index id - 1 points at the rows
  // built below.
  giftButtons_.clear();
  for (std::size_t i = 0; i < gifts.size(); ++i) {
    // Ids count from 1 while the VIP level a gift belongs to is id - 1: the first gift has id 1
    // and is captioned with level 0.
    const int id = static_cast<int>(i) + 1;
    const json& gift = gifts[i];
    auto row = vipRowBase(size, jsonx::arrayOrEmpty(gift, "items"), rowDeps);
    row->setName("vipGiftRow" + std::to_string(id));
    auto caption = CreateCommonLabel(formatTextOf(uiText("GAL_vip_desc1"), id - 1),
                                     engine::Vec2(16, size.height - 18), FontSize1, COLOR_YELLOW, engine::Vec2(0, 0.5f));
    caption->enableOutline({30, 18, 8, 255});
    row->addChild(std::move(caption));
    row->addChild(CreateCommonSprite("icon_gold.png", engine::Vec2(size.width - 140, size.height - 30), 0.6f));
    auto price = CreateCommonLabel(jsonx::textOrNumber(gift, "cash"), engine::Vec2(size.width - 120, size.height - 30),
                                   FontSize2, COLOR_YELLOW, engine::Vec2(0, 0.5f));
    price->enableOutline({30, 18, 8, 255});
    row->addChild(std::move(price));
    auto button = CreateCommonButton("Event_btn_03.png", engine::Vec2(size.width - 90, 44), {144, 50},
                                     [this, alive](engine::Button& b) {
                                       if (alive) SendVipGiftReward(b);
                                     },
                                     ButtonTitle{uiText("button_buy"), FontSize2});
    button->setScale(0.7f);
    // SendVipGiftReward learns which gift was pressed from this tag alone.
    button->setTag(id);
    button->setName("vipGiftBuy" + std::to_string(id));
    engine::Button* placed = row->addChild(std::move(button));
    // Bought gifts are stored too; skipping them would shift the later buttons away from index id
    // - 1.
    giftButtons_.emplace_back(placed);
    if (vipGiftBought(bought, id)) {
      greyButton(*placed, uiText("button_buyyet"));
    } else if (firstOpen == 0) {
      firstOpen = id;
    }
    rows.push_back(std::move(row));
  }
  placeRows(*mActVipScroll, std::move(rows), kVipRowHeight, firstOpen == 0 ? 1 : firstOpen);
}

// Decides locally what a press leads to, and sends nothing itself: a purchase goes out only after
// the popup is confirmed.
void VipPanel::SendVipGiftReward(engine::Button& sender) {
  const json* me = selfOf(deps_);
  if (!me) return;
  const int id = sender.getTag();
  // The member check comes first because indexing a const json object with a missing key is
  // undefined.
  const json bought = jsonx::member(*me, "vip_gift") ? (*me)["vip_gift"] : json::array();
  switch (vipGiftPress(id, jsonx::numberOr(*me, "vip", 0), bought)) {
    case VipGiftPress::Nothing:
      return;
    case VipGiftPress::NeedLevel:
      // The level named is id - 1, as in the row caption: gift 4 asks for VIP 3.
      CommonNote(formatTextOf(uiText("GAL_vip_desc3"), std::to_string(id - 1)));
      return;
    case VipGiftPress::Confirm:
      break;
  }
  const json& gifts = table("vipgift");
  const json& gift = static_cast<std::size_t>(id) <= gifts.size() ? gifts[static_cast<std::size_t>(id) - 1] : json::object();
  const std::string text = joinSegments(CreateCommonColorLabel(
      uiText("GAL_vip_desc4"), {{"{#cost}", jsonx::textOrNumber(gift, "cash")}, {"{#viplevel}", std::to_string(id - 1)}}));
  auto label = CreateCommonLabel(text, std::nullopt, FontSize3, std::nullopt, std::nullopt, engine::Size(455, 160),
                                 engine::HAlign::Center, engine::VAlign::Center);
  engine::LifetimeToken alive = life_.token();
  // The popup keeps the id rather than the button, because the rows may be rebuilt while it is
  // open. The token stops a confirmation that comes after the panel is gone.
  CreateSmallPopupWithCancel("prompt", std::move(label), [this, alive, id] {
    if (alive) sendVipGiftBuy(id);
  });
}

// Checks the id against the table again, since it indexes entry id - 1 directly. Cash equal to the
// price is enough; less, or no user info, leads to the cash prompt and no request.
void VipPanel::sendVipGiftBuy(int id) {
  const json& gifts = table("vipgift");
  if (id < 1 || static_cast<std::size_t>(id) > gifts.size()) return;
  const double price = jsonx::numberOr(gifts[static_cast<std::size_t>(id) - 1], "cash", 0);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || info->getCash() < price) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("shop/buyvipgift", {"id=" + std::to_string(id)}, [this, alive, id](const json& envelope) {
    if (alive) vipGiftCallback(envelope, id);
  });
}

// Nothing changes on a failed reply or without the player record and user info, so the gift stays
// open to buy.
void VipPanel::vipGiftCallback(const json& envelope, int id) {
  const Reply reply(envelope);
  json* me = selfOf(deps_);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!reply.succeeded() || !me || !info) return;
  // The gift and its price go in together, or the gift is not shown as bought.
  ReplyChanges changes(reply, "shop/buyvipgift");
  changes.gains("items").spendOf("cash", "cash");
  // The purchase is recorded below only once the gains and the cash change have been applied.
  if (!applyGains(deps_, changes, reply.array("items"))) return;
  json& bought = (*me)["vip_gift"];
  if (!bought.is_array()) bought = json::array();
  // The reply's id wins over the requested one, which serves as fallback. It is added only if
  // absent, so the list holds no repeat from here.
  const int got = reply.integerOr<int>("id", id);
  if (!vipGiftBought(bought, got)) bought.push_back(got);
  // Passes on the amount the reply names as spent, or 0 when it names none.
  if (deps_.useCash) deps_.useCash(reply.numberOr("cash", 0));
  if (got >= 1 && static_cast<std::size_t>(got) <= giftButtons_.size()) {
    // The handle is weak and gives null once its button is gone, for instance after the rows were
    // rebuilt; a rebuilt row is greyed from the bought list instead.
    if (engine::Button* button = giftButtons_[static_cast<std::size_t>(got) - 1].get())
      greyButton(*button, uiText("button_buyyet"));
  }
}

void VipPanel::onActVipPay(engine::Node&) { openStore(deps_); }
void VipPanel::onActVipBack(engine::Node&) { backToList(deps_); }
void VipPanel::onActVipHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}

NewbiePanel::NewbiePanel() {
  bindMember("mActNew", mActNew);
  bindMember("pic_Title_ActNew", pic_Title_ActNew);
  bindMember("mActNewDesc", mActNewDesc);
  bindMember("mActNewDesc2", mActNewDesc2);
  bindMember("mActNewCurrent", mActNewCurrent);
  bindMember("btnActNewBack", btnActNewBack);
  bindHandler("onActNewBack", &NewbiePanel::onActNewBack);
  bindHandler("onActNewHelp", &NewbiePanel::onActNewHelp);
}

// Works once, like the VIP panel's load: later calls return before touching the deps. The
// description is set here because it does not depend on the player.
void NewbiePanel::load(engine::Node& centre, ChargeDeps deps) {
  if (mActNew) return;
  deps_ = std::move(deps);
  loadChargeSheets();
  engine::LayoutResult loaded = engine::loadLayout("events/charge/vip/ActNew", *this);
  centre.addChild(std::move(loaded.root))->setVisible(false);
  mActNewDesc->setString(uiText("GAL_freshmanActDesc"));
  btnActNewBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
}

void NewbiePanel::setNewAct() {
  ActivityRegistry* reg = registryOf(deps_);
  if (!reg || !reg->entryOf(ACT_KIND_NEW)) return;
  mActNew->setVisible(true);
  layActTitle(*pic_Title_ActNew, ACT_KIND_NEW);
  const json* me = selfOf(deps_);
  // A missing record or field gives day 0, which highlights no line; neither does a day past 8.
  const double today = me ? jsonx::numberOr(*me, "regdays", 0) : 0;
  std::vector<std::unique_ptr<engine::Node>> lines;
  // The lines use text keys numbered 1 to 8. On day 3 the third is orange and the other seven are
  // green.
  for (int i = 1; i <= 8; ++i) {
    auto line = CreateCommonLabel(uiText("GAL_freshmanAct_" + std::to_string(i)), std::nullopt, FontSize1,
                                  today == i ? engine::Color3{255, 165, 40} : COLOR_GREEN);
    line->setName("newDay" + std::to_string(i));
    line->enableOutline({20, 14, 8, 255});
    lines.push_back(std::move(line));
  }
  CreateMultiTextByFather(*mActNewDesc2, std::move(lines), true);
  mActNewCurrent->setString(formatTextOf(uiText("GAL_freshmanActCur"), jsonx::numberText(today)));
  mActNewCurrent->setColor({255, 165, 40});
}

void NewbiePanel::onActNewBack(engine::Node&) { backToList(deps_); }
void NewbiePanel::onActNewHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}
