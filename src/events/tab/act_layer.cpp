#include "events/tab/act_layer.h"

#include <memory>
#include <utility>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/tab/act_helpers.h"
#include "events/tab/events_cell.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// A stand-in panel: its own layout owner, kept by the registry for the run.
class StandInPanel final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  StandInPanel() {
    // The names are bound in the constructor because `layoutPanel` loads the layout into an object
    // that already exists.
    bindMember("pic_Title_StandIn", pic_Title_StandIn);
    bindMember("lbStandInTime", lbStandInTime);
    bindMember("btnStandInBack", btnStandInBack);
    bindMember("lbStandInBack", lbStandInBack);
    bindHandler("onStandInBack", &StandInPanel::onStandInBack);
    bindHandler("onStandInHelp", &StandInPanel::onStandInHelp);
  }
  void onStandInBack(engine::Node&) {
    if (reset) reset();
  }
  void onStandInHelp(engine::Node&) {
    if (help) help();
  }

  // Shows the panel with the kind's header and its time left, written once: it does not tick on screen.
  void fill() {
    top->setVisible(true);
    pic_Title_StandIn->setSpriteFrame(actRowPicture(kind));
    layActTitle(*pic_Title_StandIn, kind);
    TimeDown* td = clock ? clock() : nullptr;
    // The time shows only when the kind has a timer and the clock exists; otherwise the label is
    // hidden, since its text would not be set.
    lbStandInTime->setVisible(timer != 0 && td);
    if (timer != 0 && td) lbStandInTime->setString(TurnSecendsToDay(td->getTimeById(timer), 1, uiText));
  }

  engine::Sprite* pic_Title_StandIn = nullptr;
  engine::Label* lbStandInTime = nullptr;
  engine::Node* btnStandInBack = nullptr;
  engine::Label* lbStandInBack = nullptr;
  std::function<void()> reset;
  std::function<void()> help;
  ActKind kind = ACT_KIND_LIFETIME;
  int timer = 0;
  std::function<TimeDown*()> clock;
  engine::Node* top = nullptr;
};

}  // namespace

ActLayer::ActLayer() {
  bindMember("mActMain", mActMain);
  bindMember("mActMainScroll", mActMainScroll);
}

void ActLayer::sdkEvent(const std::string& name) const {
  if (deps_.sdkEvent) {
    deps_.sdkEvent(name);
  } else {
    setSDKEvent(name);
  }
}

void ActLayer::ensurePage() {
  // The handle does not own the page. Once the node is gone it reads as null, and the next call
  // loads the layout again.
  if (page_.get()) return;
  engine::Node* layer = frameNode("mActLayer");
  if (!layer) return;
  engine::SpriteFrameCache::instance().loadSheet(kEventsSheet);
  engine::LayoutResult layout = engine::loadLayout("events/tab/ActLayer", *this);
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root)));
  actLayerInited = false;
}

void ActLayer::ActEnter(std::optional<int> position) {
  sdkEvent("onClickEvents");
  if (position) {
    ActivityPanel* p = registry() ? registry()->panel(*position) : nullptr;
    // With a position only that panel's filler runs: the list is not rebuilt, other panels are not
    // hidden and `GameActShowTag` keeps its value.
    if (p && p->callback) p->callback();
    return;
  }
  ActLayerInit();
  // The list is rebuilt on each entry, so its cells and claim dots follow the registry's present
  // state. It comes after the page load, which supplies the scroll node.
  ActSetMain();
  resetActLayer();
}

void ActLayer::ActExit() {
  if (engine::Node* money = frameNode("mCommonMoneyLayer")) money->setVisible(false);
}

void ActLayer::ActLayerInit() {
  if (actLayerInited) return;
  actLayerInited = true;
  ensurePage();
}

void ActLayer::ActSetMain() {
  ensurePage();
  ActivityRegistry* reg = registry();
  if (!mActMainScroll || !reg) return;
  const int n = reg->highestPosition();
  const engine::Size area = mActMainScroll->getContentSize();
  const float height = kEventsCellHeight * static_cast<float>(n);
  auto content = CreateLayer({area.width, height}, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0));
  engine::LifetimeToken alive = life_.token();
  int row = 0;
  for (int pos = 1; pos <= n; ++pos) {
    const json* e = reg->entry(pos);
    if (!e) continue;
    // Rows count the entries found while tags keep the position. With position 3 empty, positions
    // 1, 2, 4 and 5 fill rows 1 to 4 without a gap, and a tap still opens the right entry.
    ++row;
    EventsCell::Data d;
    d.actClick = [this, alive](int tapped) {
      // The token guards against a cell that outlives this object: its tap then does nothing.
      if (alive) openPosition(tapped);
    };
    d.imbg = jsonx::textOr(*e, "back");
    d.title = uiTitleText("act_title_" + jsonx::textOr(*e, "title"));
    d.pic_title = jsonx::textOr(*e, "pic_title");
    d.tag = pos;
    d.canReward = reg->canReward(pos);
    d.setButtonNote = deps_.setButtonNote;
    engine::Node* mark = nullptr;
    auto cell = EventsCell::create(std::move(d), &mark);
    // The mark is filed under the entry's position, the same number by which the registry is later
    // asked to remove it.
    reg->setNoteNode(pos, mark);
    cell->setPosition((area.width - kEventsCellWidth) / 2, height - kEventsCellHeight * static_cast<float>(row));
    content->addChild(std::move(cell));
  }
  // The offset lines up the top of the list with the top of the view: an area 600 high and content
  // 1000 high give -400.
  CreateScrollViewByFather(*mActMainScroll, std::move(content), engine::Vec2(0, area.height - height));
}

void ActLayer::resetActLayer() {
  if (ActivityRegistry* reg = registry()) {
    for (int pos = 1; pos <= reg->highestPosition(); ++pos) {
      ActivityPanel* p = reg->panel(pos);
      if (engine::Node* layer = p ? p->layer.get() : nullptr) layer->setVisible(false);
    }
  }
  if (mActMain) mActMain->setVisible(true);
  for (const char* name : kActPanelNodes)
    if (engine::Node* node = panelNode(name)) node->setVisible(false);
  if (engine::Node* money = frameNode("mCommonMoneyLayer")) money->setVisible(false);
  GameActShowTag = 0;
}

void ActLayer::JumpToActInit() {
  engine::Node* layer = frameNode("mActLayer");
  // A tab that is already on screen is left as it is, with any panel open in it.
  if (!layer || layer->isVisible()) return;
  ActLayerInit();
  ActSetMain();
  layer->setVisible(true);
  if (engine::Node* home = frameNode("mHomeLayer")) home->setVisible(false);
  resetActLayer();
  // This must follow `resetActLayer`, which has just shown the list; here the tab is opened with
  // the list hidden.
  if (mActMain) mActMain->setVisible(false);
}

void ActLayer::openPosition(int position) {
  ActivityRegistry* reg = registry();
  ActivityPanel* p = reg ? reg->panel(position) : nullptr;
  if (!p || !p->callback) return;
  const std::optional<ActKind> kind = reg->kindAt(position);
  // Kind and event name are taken before the filler runs, because the registry may look different
  // afterwards.
  const std::string event = jsonx::textOr(*reg->entry(position), "SDK_event");
  resetActLayer();
  // Set after the reset, which clears it to 0, and before the filler, so the filler already finds
  // the open position.
  GameActShowTag = position;
  // The triple first charge has no layer of its own, so hiding the list would leave an empty tab
  // behind the store.
  if (mActMain && kind != ACT_KIND_THREE_TIMES) mActMain->setVisible(false);
  std::function<void()> fill = p->callback;  // the filler may change the registry's panels
  fill();
  if (kind == ACT_KIND_SHOP) {
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    const json* self = info ? info->userSelfInfo() : nullptr;
    // Without a player record an empty object stands in, so the lookups below still have something
    // to read.
    const json& me = self ? *self : json::object();
    const std::pair<const char*, std::string> money[] = {
        {"mRoamMoneyLevel", "Lv." + jsonx::textOrNumber(me, "level")},
        {"mRoamMoneyGold", jsonx::textOrNumber(me, "gold")},
        {"mRoamMoneyCash", jsonx::textOrNumber(me, "cash")},
        {"mRoamMoneyVip", jsonx::textOrNumber(me, "vip")}};
    for (const auto& [name, value] : money) setLabelText(frameNode(name), value);
  }
  sdkEvent(event);
}

void ActLayer::onActHelpClick(engine::Node&) { onActHelpClick(); }

void ActLayer::onActHelpClick() {
  ActivityRegistry* reg = registry();
  const bool conpay = reg && reg->position(ACT_KIND_CONPAY) != 0;
  auto key = actHelpKey(
      [this](const std::string& name) {
        engine::Node* node = panelNode(name);
        return node && node->isVisible();
      },
      conpay);
  // No key means the visible panel has no help to show, so the click does nothing.
  if (!key) return;
  if (deps_.showHelp) {
    deps_.showHelp(*key);
  } else {
    HelpPopup(*key);
  }
}

void ActLayer::addPanelNode(const std::string& name, engine::Node* node) { panelNodes_[name] = engine::NodeHandle(node); }

engine::Node* ActLayer::panelNode(const std::string& name) const {
  // A registered name decides even when its node is gone: the result is then null, without a look
  // in the frame layout.
  if (auto it = panelNodes_.find(name); it != panelNodes_.end()) return it->second.get();
  // The merchant's panel stands in the frame layout.
  return name == "mActShop" ? frameNode(name) : nullptr;
}

ActivityPanel ActLayer::makeStandInPanel(const ActivityPanelContext& context) {
  if (context.kind == ACT_KIND_THREE_TIMES) {
    // The triple first charge opens the recharge store in first-charge mode over the list.
    ActivityPanel panel;
    panel.callback = [this] {
      if (deps_.onMainPay) deps_.onMainPay(true);
    };
    return panel;
  }
  auto object = std::make_unique<StandInPanel>();
  StandInPanel* self = object.get();
  self->kind = context.kind;
  self->timer = context.timerId;
  self->clock = deps_.timeDown;
  self->reset = context.resetActLayer;
  engine::LifetimeToken alive = life_.token();
  // The panel object is kept by the registry and may outlive this layer, so its help button checks
  // the token before calling back.
  self->help = [this, alive] {
    if (alive) onActHelpClick();
  };
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/tab/ActStandIn", &StandInPanel::fill);
  // `self` may be used only inside this branch. Without a centre node `layoutPanel` returns an
  // empty panel and the object is destroyed with its argument; with one, the object lives on in
  // `panel.object`.
  if (engine::Node* top = panel.layer.get()) {
    top->setName(std::string("actPanel_") + actKindRow(context.kind).stem);
    // The filler shows the panel through `top`, so it has to be set before the callback first
    // runs.
    self->top = top;
    self->lbStandInBack->setString(uiText("button_back"));
  }
  return panel;
}
