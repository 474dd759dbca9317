/*
 * Shows the seven-day rewards in a popup, asks the server to sign the player in, and books the
 * granted items into the player's data. A click on the home button builds a popup from sign_day,
 * and initUI fills it and ticks the days already counted. The sign button sends the request and
 * leaves the popup unchanged until signReplied handles the answer. The popup can close while the
 * request is under way, so the reply works on SignIn and the player document first of all, and
 * touches the popup only if it is still attached.
 */
#include "login/guide/sign_in.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "engine/scene/actions.h"
#include "engine/widgets/color_layer.h"
#include "login/guide/game_guide.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;
using engine::Vec2;

constexpr float kAmountGap = 7;
constexpr int kTickShadeTag = 1;
constexpr int kTickMarkTag = 2;

// The popup's root: owns the layout's owner, so the handlers go with the popup.
class SignPopupRoot final : public PopupRoot {
 public:
  std::unique_ptr<SignLayer> owner;
};

// Turns a zero-based index into the one-based name used in the layout: ("itemSp", 0) gives
// "itemSp1" and ("ly_gou_", 6) gives "ly_gou_7".
std::string day(const char* name, int i) { return name + std::to_string(i + 1); }

}  // namespace

// ---- SignLayer

SignLayer::SignLayer(SignIn& signIn) : signIn_(signIn) {
  // The names must be bound before create loads the layout, because loadLayout receives this
  // object as the layout's owner. initUI then dereferences the members without null checks, so the
  // layout has to contain each node it uses.
  bindMember("lb_sign_title", lb_sign_title);
  bindMember("btClose", btClose);
  bindMember("btSign", btSign);
  bindMember("swallowLayerSmall", swallowLayerSmall);
  for (int i = 0; i < kSignDayCount; ++i) {
    bindMember(day("itemSp", i), itemSp[i]);
    bindMember(day("ly_gou_", i), ly_gou[i]);
    bindMember(day("lb_item_name_", i), lb_item_name[i]);
    bindMember(day("lb_item_num_", i), lb_item_num[i]);
    bindMember(day("lb_item_desc_", i), lb_item_desc[i]);
  }
  bindHandler("onClickClose", &SignLayer::onClickClose);
  bindHandler("onClickSign", &SignLayer::onClickSign);
}

// The order matters: the layer is constructed with its bindings, the sheets and the layout are
// loaded, and only then does initUI write to the nodes. The data argument is not read; the content
// comes from sign_day and the day table.
std::unique_ptr<engine::Node> SignLayer::create(SignIn& signIn, const json& /*data*/) {
  auto root = std::make_unique<SignPopupRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<SignLayer>(signIn);
  SignLayer& self = *root->owner;
  // The board, buttons and tick are the popup kit's pictures, the rewards' the item icons'.
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::LayoutResult layout = engine::loadLayout("login/guide/Sign", self);
  root->addChild(std::move(layout.root));
  // A plain back pointer to the node that owns this layer. It must not become an owning pointer,
  // or the two would keep each other alive.
  self.root = root.get();
  self.initUI();
  return root;
}

void SignLayer::initUI() {
  SetTouchEventForLayer(*swallowLayerSmall, [](const engine::Touch&) {});
  lb_sign_title->setString(uiText("sign_title"));
  btClose->setTitle(engine::Button::State::Normal, uiText("button_close"));
  btSign->setTitle(engine::Button::State::Normal, uiText("button_sign"));

  const json* state = signIn_.signDay();
  // Only a boolean true counts as signed. A missing sign_day, a missing is_sign or a value of
  // another type leaves the button enabled.
  const bool signedToday =
      state && jsonx::member(*state, "is_sign") && (*state)["is_sign"].is_boolean() && (*state)["is_sign"].get<bool>();
  btSign->setEnabled(!signedToday);
  days = state ? jsonx::integerOr<int>(*state, "days", 0) : 0;

  const UiContext* ctx = currentUiContext();
  const GameData* data = ctx ? ctx->gameData : nullptr;
  for (int i = 0; i < kSignDayCount; ++i) {
    const SignDayReward& reward = kSignDayRewards[i];
    // Without loaded game data, or without a row for the prop, the name and description stay
    // blank. The picture and the amount still appear, since they come from the day table alone.
    const json* row = data && data->loaded() ? data->getPropDataTable(reward.propId) : nullptr;
    itemSp[i]->setSpriteFrame("prop_" + jsonx::numberText(reward.propId) + ".png");
    lb_item_name[i]->setString(row ? uiText(jsonx::textOr(*row, "name")) : std::string());
    lb_item_num[i]->setString("X" + jsonx::numberText(reward.amount));
    // The name must be set first, because the amount is placed after the name's current width. A
    // name at x 40 that is 60 wide puts the amount at 40 + 60 + 7 = 107.
    lb_item_num[i]->setPositionX(lb_item_name[i]->getPositionX() + lb_item_name[i]->getContentSize().width +
                                 kAmountGap);
    lb_item_desc[i]->setString(row ? uiText(jsonx::textOr(*row, "desc")) : std::string());
  }
  // Days past the seventh have no slot: the count from the server bounds nothing but the ticks.
  for (int d = 1; d <= std::min(days, kSignDayCount); ++d) tickDay(d, false);
}

// Every valid call adds a new shade and mark without looking for earlier ones, so a day should be
// ticked once per popup. Day 3 uses ly_gou[2].
void SignLayer::tickDay(int dayNumber, bool animated) {
  // A cycle holds seven days; a count past the seventh has no slot to tick.
  if (dayNumber < 1 || dayNumber > kSignDayCount) return;
  engine::Node* area = ly_gou[dayNumber - 1];
  const engine::Size s = area->getContentSize();
  auto shade = std::make_unique<engine::ColorLayer>(engine::Color4{0, 0, 0, kSignTickShadeOpacity}, s);
  // With a centred anchor, half the area's size puts the shade right over the area: 80 by 60 gives
  // the position 40, 30.
  shade->setAnchorPoint({0.5f, 0.5f});
  shade->setPosition(s.width / 2, s.height / 2);
  area->addChild(std::move(shade), 0, kTickShadeTag);
  auto mark = std::make_unique<engine::Sprite>(kSignTickFrame);
  mark->setPosition(s.width / 2, s.height / 2);
  if (animated) {
    mark->setScale(5);
    mark->runAction(engine::scaleTo(0.2f, 1.0f));
  }
  area->addChild(std::move(mark), 1, kTickMarkTag);
}

void SignLayer::onClickClose(engine::Node&) {
  // The root owns this layer, so removing it can destroy the object whose method is running.
  // Nothing may use a member after this call.
  if (root) root->removeFromParent();
}

void SignLayer::onClickSign(engine::Node&) {
  signIn_.sdkEvent("SignIn_SignIn");
  // The callback captures no pointer to this layer, which may be gone when the reply comes. It
  // holds the SignIn with its lifetime token, a weak handle to the popup, and a copy of the day
  // count.
  SignIn* signIn = &signIn_;
  engine::LifetimeToken alive = signIn_.token();
  engine::WeakHandle<engine::Node> popup(root);
  const int builtDays = days;
  HttpSend("sign/signreward", {}, [signIn, alive, popup, builtDays](const json& reply) {
    // The token is tested before the raw SignIn pointer is used.
    if (alive) signIn->signReplied(reply, popup, builtDays);
  });
}

// ---- SignIn

void SignIn::sdkEvent(const std::string& name) const {
  if (deps_.sdkEvent)
    deps_.sdkEvent(name);
  else
    setSDKEvent(name);
}

// Gives null as soon as one step is missing, and also when sign_day is not an object. The pointer
// leads into the player document itself, so read it at once and don't keep it across changes to
// the document.
const json* SignIn::signDay() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* data = info ? info->data() : nullptr;
  const json* sign = data ? jsonx::member(*data, "sign_day") : nullptr;
  return sign && sign->is_object() ? sign : nullptr;
}

SignLayer* SignIn::popup() const {
  auto* root = dynamic_cast<SignPopupRoot*>(popup_.get());
  // A root can still exist after it was taken off its parent; the parent test keeps such a closed
  // popup from counting as open.
  return root && root->getParent() ? root->owner.get() : nullptr;
}

void SignIn::onHomeSignClick() {
  sdkEvent("onClickSign");
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  auto root = SignLayer::create(*this, json::object());
  popup_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(root)));
}

// Returns before any change when the reply failed or its gains could not be read. The tick goes to
// the day after those drawn when the popup was built: daysAtBuild 2 ticks day 3, while 7 leads to
// day 8, which tickDay ignores.
void SignIn::signReplied(const json& reply, engine::WeakHandle<engine::Node> popupRoot, int daysAtBuild) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  // The day's gains and the day's mark belong together: gains the client cannot read apply neither.
  ReplyChanges changes(r, "sign/signreward");
  if (!changes.gains("items", ReplyNeed::Optional).ok()) return;
  auto* root = dynamic_cast<SignPopupRoot*>(popupRoot.get());
  SignLayer* layer = root && root->getParent() ? root->owner.get() : nullptr;
  if (layer) layer->tickDay(daysAtBuild + 1, true);

  // The grant stands even when the popup was closed meanwhile: the server has given the items.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (info) {
    changes.apply(*info);
    info->addPropNote(r.array("items"));
    if (json* data = info->data()) {
      json* sign = jsonx::ensureObject(*data, "sign_day");
      // The count goes up from the document's present value, not from daysAtBuild: 2 becomes 3,
      // and a missing count becomes 1. The next popup reads both fields in initUI, which ticks the
      // new day and disables the sign button.
      if (sign) {
        (*sign)["days"] = jsonx::numberOr(*sign, "days", 0) + 1;
        (*sign)["is_sign"] = true;
      }
    }
  }
  if (layer) layer->btSign->setEnabled(false);
  GameGuide* guide = deps_.guide ? deps_.guide() : nullptr;
  engine::Node* home = deps_.homeSignButton ? deps_.homeSignButton() : nullptr;
  // The guide is preferred and is called even when the button is null. Without a guide the mark is
  // taken off directly, which needs the button.
  if (guide)
    guide->setButtonNote(home, false);
  else if (home)
    removeAttentionMark(*home);
}

// ---- the run's sign-in

