/*
 * Draws three gift rows and sends the claim of a pressed one, keeping the player's record, the
 * row's button and the activity registry in step with an accepted answer. make loads the layout
 * with setFreeAct as its filler, and each filling rebuilds the rows from the player's `free_card`
 * list. A press goes to SendFreeReward, which tests the gate locally before it sends the request;
 * freeCardRewardCallback applies the gains first and records the card after. Callbacks hold a
 * token of `life_`, because a press or an answer may arrive once the panel is gone.
 */
#include "events/charge/free/free_card_panel.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The two texts are keys for uiText; a null picture makes the filler build an item icon instead.
struct FreeRow {
  const char* picture;
  const char* title;
  const char* desc;
};
// Indexed by row number minus one. The filler's loop ends at a fixed 3, so a fourth entry also
// needs that bound raised.
constexpr FreeRow kFreeRows[] = {{"pic_fuliyb.png", "GAL_free_title1", "GAL_free_desc1"},
                                 {"pic_fuliyuanb.png", "GAL_free_title2", "GAL_free_desc2"},
                                 {nullptr, "GAL_free_title3", "GAL_free_desc3"}};
constexpr int kPrestigeProp = 110003;

}  // namespace

FreeCardPanel::FreeCardPanel() {
  bindMember("mActPay", mActPay);
  bindMember("mActPayTotSprite", mActPayTotSprite);
  bindMember("lbActPayTitle", lbActPayTitle);
  bindMember("lbActPayDesc", lbActPayDesc);
  bindMember("mActPayDesc", mActPayDesc);
  bindMember("mActPayScroll", mActPayScroll);
  bindMember("mActPayPay", mActPayPay);
  bindMember("btnActPayBack", btnActPayBack);
  bindHandler("onActPayPay", &FreeCardPanel::onActPayPay);
  bindHandler("onActPayBack", &FreeCardPanel::onActPayBack);
}

ActivityPanel FreeCardPanel::make(const ActivityPanelContext& context, ChargeDeps deps) {
  auto object = std::make_unique<FreeCardPanel>();
  // A borrowed pointer: ownership moves into layoutPanel below, so the dependencies and the
  // context are set first and are in place whenever the filler runs.
  FreeCardPanel* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  loadChargeSheets();
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/charge/free/ActPay", &FreeCardPanel::setFreeAct);
  // Without an object in the panel, `self` may point at nothing and must not be touched.
  if (!panel.object) return panel;
  self->mActPayPay->setTitle(engine::Button::State::Normal, uiText("button_charge"));
  self->btnActPayBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
  return panel;
}

void FreeCardPanel::setFreeAct() {
  mActPay->setVisible(true);
  ActivityRegistry* reg = registryOf(deps_);
  const json* e = reg ? reg->entryOf(ACT_KIND_FREE) : nullptr;
  // The registry entry names the art; without an entry the sprite keeps its present frame.
  if (e) mActPayTotSprite->setSpriteFrame(jsonx::textOr(*e, "back"));
  layActTitle(*mActPayTotSprite, ACT_KIND_FREE);
  lbActPayTitle->setString(uiTitleText("title_freefuli"));
  lbActPayDesc->setString(uiTitleText("act_desc_freefulia"));
  mActPayDesc->setString(uiText("GAL_free_nitice"));
  // Fillings repeat, so the old rows go first; otherwise new ones would pile up over them under
  // the same names.
  mActPayScroll->removeAllChildren();
  const json* me = selfOf(deps_);
  // A copy, null when there is no player or no list yet.
  const json claimed = me && jsonx::member(*me, "free_card") ? (*me)["free_card"] : json();
  const engine::Size area = mActPayScroll->getContentSize();
  const engine::Size box{540, 120};
  engine::LifetimeToken alive = life_.token();
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  for (int i = 1; i <= 3; ++i) {
    const FreeRow& look = kFreeRows[i - 1];
    // Rows go down by kFreeRowStep, 146: y is the area's height less 73, 219 and 365, which leaves
    // 26 between rows 120 high.
    auto row = CreateLayer(box, std::nullopt, engine::Vec2(area.width / 2, area.height - 73 - kFreeRowStep * static_cast<float>(i - 1)));
    row->setName("freeRow" + std::to_string(i));
    // Built larger and scaled back: 540 / 0.95 is about 568, and at scale 0.95 that covers the
    // 540-wide box again.
    auto back = CreateLayerBackSprite("Event_board_11.png", {box.width / 0.95f, box.height / 0.95f}, Pos(box));
    back->setScale(0.95f);
    row->addChild(std::move(back));
    if (look.picture) {
      row->addChild(CreateCommonSprite(look.picture, engine::Vec2(62, box.height / 2), 0.9f));
    } else {
      auto icon = BagItem::create();
      icon->setItemOutLine(std::string("frame_yellow.png"));
      icon->setItemSprite(propFrameName(kPrestigeProp));
      icon->setPosition(62, box.height / 2);
      icon->setScale(0.85f);
      row->addChild(std::move(icon));
    }
    auto title = CreateCommonLabel(uiText(look.title), engine::Vec2(120, box.height - 26), FontSize2, COLOR_YELLOW,
                                   engine::Vec2(0, 0.5f));
    title->enableOutline({30, 18, 8, 255});
    row->addChild(std::move(title));
    row->addChild(CreateCommonLabel(uiText(look.desc), engine::Vec2(120, 44), FontSize1, std::nullopt,
                                    engine::Vec2(0, 0.5f), engine::Size(290, 60), engine::HAlign::Left,
                                    engine::VAlign::Center));
    auto button = CreateCommonButton("Event_btn_03.png", engine::Vec2(box.width - 76, box.height / 2), {144, 50},
                                     [this, alive](engine::Button& b) {
                                       if (alive) SendFreeReward(b);
                                     },
                                     ButtonTitle{uiText("button_collect"), FontSize2});
    button->setScale(0.8f);
    // The tag carries the row number to SendFreeReward, where it also becomes the request's id.
    button->setTag(i);
    button->setName("freeClaim" + std::to_string(i));
    engine::Button* placed = row->addChild(std::move(button));
    if (freeCardClaimed(claimed, i)) greyButton(*placed, uiText("GAL_collected"));
    mActPayScroll->addChild(std::move(row));
  }
}

void FreeCardPanel::SendFreeReward(engine::Button& sender) {
  const json* me = selfOf(deps_);
  const int row = sender.getTag();
  // An empty result means the gate is open; otherwise it is a text key for the note. Without a
  // player record, level and VIP count as 0.
  const std::string gate = freeCardGateNote(row, me ? jsonx::numberOr(*me, "level", 0) : 0,
                                            me ? jsonx::numberOr(*me, "vip", 0) : 0);
  if (!gate.empty()) {
    CommonNote(uiText(gate));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // Weak, because a refill during the request removes the button while the panel lives on, a case
  // the lifetime token does not cover.
  engine::WeakHandle<engine::Button> pressed(&sender);
  HttpSend("activity/freecard", {"id=" + std::to_string(row)}, [this, alive, pressed](const json& envelope) {
    if (alive) freeCardRewardCallback(envelope, pressed);
  });
}

void FreeCardPanel::freeCardRewardCallback(const json& envelope, engine::WeakHandle<engine::Button> pressed) {
  const Reply reply(envelope);
  json* me = selfOf(deps_);
  if (!reply.succeeded() || !me) return;
  // The card's gains and the card they claim go in together.
  ReplyChanges changes(reply, "activity/freecard");
  // The id names the card to record, so it is required along with the gains.
  changes.gains("items").require("id", ReplyField::Integer);
  // On failure the method ends here, with the claimed list, the button and the registry untouched.
  if (!applyGains(deps_, changes, reply.array("items"))) return;
  // A missing member is created as null by this access; the next line turns that, or another
  // non-array, into an empty list.
  json& claimed = (*me)["free_card"];
  if (!claimed.is_array()) claimed = json::array();
  const int id = reply.integerOr<int>("id", 0);
  // Keeps the list free of repeats: [1] with id 1 stays [1], with id 2 it becomes [1, 2].
  if (!freeCardClaimed(claimed, id)) claimed.push_back(id);
  if (engine::Button* b = pressed.get()) greyButton(*b, uiText("GAL_collected"));
  // Must follow the push, since IsActFreeCanReward reads the player record just changed.
  if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_FREE, IsActFreeCanReward(*me));
}

void FreeCardPanel::onActPayPay(engine::Node&) { openStore(deps_); }

void FreeCardPanel::onActPayBack(engine::Node&) {
  if (context_.resetActLayer) context_.resetActLayer();
}
