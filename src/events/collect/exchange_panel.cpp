/*
 * Draws the groups of the exchange record as tabs with the chosen group's needs and rewards, and
 * trades that group through the server. make builds the panel and sets its fixed texts; setExcAct
 * then redraws everything that depends on the record, the bag or the chosen tab, and runs again
 * after a tab press or a finished exchange. A successful reply goes to exchanged, which updates
 * the bag before the registry mark and the counts are worked out from it.
 */
#include "events/collect/exchange_panel.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "events/tab/act_helpers.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"
#include "workshop/common/workshop_common.h"

using nlohmann::json;

// Entry i - 1 belongs to group i. The array's size also caps the number of tabs drawn, so a
// further group needs an entry here.
const std::array<ExchangeTabLook, 4> kExchangeTabs = {{
    {"button_sjzhongji02.png", "button_sjzhongji01.png", "GAL_exc_button1"},
    {"button_sjjingzhi02.png", "button_sjjingzhi01.png", "GAL_exc_button2"},
    {"button_sjyouzhi02.png", "button_sjyouzhi01.png", "GAL_exc_button3"},
    {"button_sjshouji02.png", "button_sjshouji01.png", "GAL_exc_button4"},
}};

// The -0.5 makes up for i starting at 1. With four tabs the x values are 105, 235, 365 and 495; a
// single tab stands at 300.
float exchangeTabX(int i, int count) {
  return kExchangeStripMiddle + (static_cast<float>(i) - static_cast<float>(count) / 2 - 0.5f) * kExchangeTabStep;
}

ExchangePanel::ExchangePanel() {
  bindMember("mActExc", mActExc);
  bindMember("pic_Title_ActExc", pic_Title_ActExc);
  bindMember("mActExcBtnLayer", mActExcBtnLayer);
  bindMember("mActExcCollectLayer", mActExcCollectLayer);
  bindMember("mActExcRewardLayer", mActExcRewardLayer);
  bindMember("mActExcDesc1", mActExcDesc1);
  bindMember("mActExcButton", mActExcButton);
  bindMember("lbActExcButton", lbActExcButton);
  bindMember("lbActExcBack", lbActExcBack);
  bindHandler("onActExcReward", &ExchangePanel::onActExcReward);
  bindHandler("onActExcBack", &ExchangePanel::onActExcBack);
  bindHandler("onActExcHelp", &ExchangePanel::onActExcHelp);
}

ActivityPanel ExchangePanel::make(const ActivityPanelContext& context, ExchangeDeps deps) {
  auto object = std::make_unique<ExchangePanel>();
  // The raw pointer is kept because ownership moves into layoutPanel, while the deps and texts
  // still have to be set on the object.
  ExchangePanel* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/collect/ActExc", &ExchangePanel::setExcAct);
  // Without an object the layout did not come up, and self must not be used past this point.
  if (!panel.object) return panel;
  self->mActExcDesc1->setString(uiText("GAL_exc_desc1"));
  self->lbActExcButton->setString(uiText("button_exchange"));
  self->lbActExcBack->setString(uiText("button_back"));
  return panel;
}

json* ExchangePanel::record() const { return context_.info ? context_.info() : nullptr; }

// The returned function looks the user up at each call, so it reports the bag as it is then, not
// as it was when created. It holds its own copy of the getter rather than the panel, and gives 0
// without a user.
PropHeld ExchangePanel::held() const {
  std::function<UserInfo*()> info = deps_.userInfo;
  // Over every stack of the prop, as the exchange's removal takes them.
  return [info](double propId) {
    UserInfo* u = info ? info() : nullptr;
    return u ? workshop::propHeld(*u, propId) : 0.0;
  };
}

void ExchangePanel::setExcAct() {
  mActExc->setVisible(true);
  layActTitle(*pic_Title_ActExc, ACT_KIND_EXC);
  const json* rec = record();
  const json& groups = rec ? jsonx::arrayOrEmpty(*rec, "info") : json::array();
  // Four tabs have looks; a record with more groups offers its first four.
  const int count = static_cast<int>(std::min<std::size_t>(groups.size(), kExchangeTabs.size()));
  // The record may have fewer groups than when the tab was chosen: tab 4 falls back to 1 when
  // three groups are left.
  if (chosen > count) chosen = 1;
  const PropHeld bag = held();
  mActExcBtnLayer->removeAllChildren();
  engine::LifetimeToken alive = life_.token();
  for (int i = 1; i <= count; ++i) {
    const ExchangeTabLook& look = kExchangeTabs[static_cast<std::size_t>(i) - 1];
    auto tab = CreateCommonButton(
        look.normal, engine::Vec2(exchangeTabX(i, count), 0), {116, 53},
        [this, alive, i](engine::Button&) {
          if (alive) onTab(i);
        },
        ButtonTitle{uiText(look.title), FontSize2});
    tab->setAnchorPoint({0.5f, 0});
    tab->setBackground(engine::Button::State::Disabled, look.chosen);
    tab->setTitleColor(engine::Button::State::Disabled, COLOR_WHITE);
    tab->setTag(i);
    tab->setName("actExcTab" + std::to_string(i));
    // The chosen tab is the disabled one, which gives it its chosen picture and keeps it from
    // being pressed again.
    tab->setEnabled(i != chosen);
    engine::Button* placed = mActExcBtnLayer->addChild(std::move(tab));
    // Marks each tab whose own group can be exchanged now, not just the chosen one.
    if (IsExchangeCanReward(rec, bag, i) && deps_.setButtonNote) {
      const engine::Size s = placed->getContentSize();
      deps_.setButtonNote(*placed, {s.width * 0.9f, s.height * 0.85f}, 0.8f);
    }
  }
  const json empty = json::array();
  const json& group = chosen >= 1 && chosen <= count ? groups[static_cast<std::size_t>(chosen) - 1] : empty;
  ItemRowDeps rowDeps{deps_.gameData ? deps_.gameData() : nullptr, uiText, bag};
  mActExcCollectLayer->removeAllChildren();
  auto needs = createCollectLayer(jsonx::arrayOrEmpty(group, "prop"), rowDeps);
  needs->setPosition(Pos(mActExcCollectLayer->getContentSize()));
  mActExcCollectLayer->addChild(std::move(needs));
  mActExcRewardLayer->removeAllChildren();
  auto rewards = createRewardLayer(jsonx::arrayOrEmpty(group, "award"), rowDeps);
  // Drawn at 0.78, an icon with its name and count lines fits inside the plate, the count clear of its lower
  // border.
  rewards->setScale(0.78f);
  rewards->setPosition(Pos(mActExcRewardLayer->getContentSize(), 0.5, 0.615));
  mActExcRewardLayer->addChild(std::move(rewards));
}

// The choice is stored first because setExcAct reads it to pick the disabled tab and the group to
// draw.
void ExchangePanel::onTab(int group) {
  chosen = group;
  setExcAct();
}

void ExchangePanel::onActExcReward(engine::Node&) {
  const json* rec = record();
  // Checked against the bag at the moment of the press, so a shortage gives a note and no request.
  if (!IsExchangeCanReward(rec, held(), chosen)) {
    CommonNote(uiText("GAL_need_exchange_prop"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // The server gets the record's id and the group number counted from 1, not the array index.
  HttpSend("activity/exchange", {"id=" + jsonx::textOrNumber(*rec, "id"), "idx=" + std::to_string(chosen)},
           [this, alive](const json& reply) {
             // The token is tested first, so a reply that arrives after the panel is destroyed
             // never reaches exchanged.
             if (alive && Reply(reply).succeeded()) exchanged(reply);
           });
}

void ExchangePanel::exchanged(const json& envelope) {
  const Reply reply(envelope);
  // What is taken and what is given are checked whole, then applied in that order.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges changes(reply, "activity/exchange");
  // If either part of the reply is unusable, or there is no user, nothing is applied and the bag
  // stays as it was.
  if (!changes.usedProps("use").gains("items").ok() || !info) return;
  changes.apply(*info);
  info->addPropNote(reply.array("items"));
  // Comes after apply because held reads the live bag: a group needing 5 of a prop with 7 held
  // leaves 2, and can no longer be exchanged.
  if (ActivityRegistry* reg = deps_.registry ? deps_.registry() : nullptr)
    reg->claimed(ACT_KIND_EXC, IsExchangeCanReward(record(), held()));
  // The counts are drawn again while the panel is on show; the next opening draws them anyway.
  if (mActExc && mActExc->isVisible()) setExcAct();
}

// Leaving goes through the callback of the context given to make; when it is unset the press does
// nothing.
void ExchangePanel::onActExcBack(engine::Node&) {
  if (context_.resetActLayer) context_.resetActLayer();
}

void ExchangePanel::onActExcHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}
