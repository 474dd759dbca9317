/*
 * Holds the frame of a three-tab popup: it builds the layout, switches tabs and plays the result
 * panel. `create` loads the sprite sheets, lets the layout fill the bound members and then runs
 * `initUI`, which hides the overlays and enters the draw tab through `buyInit`. The merge and
 * exchange buttons show their tab first and then run that tab's own init. Outside data is reached
 * through `deps_`, whose functions may be empty, so the small accessors turn a missing one into
 * null.
 */
#include "companions/mastery/skill_mastery_layer.h"

#include <string>
#include <utility>

#include "companions/mastery/skill_exchange_cell.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/screen_events.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// Ties the layer object's life to the node tree: the root holds the object whose handlers the
// layout's buttons call, and removing the root ends both. The distinct type also lets `of`
// recognise such a root.
class MasteryRoot final : public PopupRoot {
 public:
  std::unique_ptr<SkillMasteryLayer> owner;
};

constexpr const char* kLayout = "companions/mastery/skillZhuanjing";
constexpr float kEffectStay = 2.0f;

// Runs at the start of `create`, so the frames are in the cache before the layout and the code ask
// for them by name.
void loadMasterySheets() {
  for (const char* sheet : {"Mastery", "Popup", "MainFrame", kItemIconSheet, "Home"})
    engine::SpriteFrameCache::instance().loadSheet(sheet);
}

}  // namespace

// Registers the layout's names before `loadLayout` resolves them. `initUI` and the tab code use
// the pointers without a null test, so a name changed in the layout must change here too.
SkillMasteryLayer::SkillMasteryLayer() {
  bindMember("leRankTittle", leRankTittle);
  bindMember("btClose", btClose);
  bindMember("btHelp", btHelp);
  bindMember("mButtonBuy", mButtonBuy);
  bindMember("mButtonMerger", mButtonMerger);
  bindMember("mButtonExchange", mButtonExchange);
  bindMember("swallowLayer", swallowLayer);
  bindMember("buySkillLayer", buySkillLayer);
  bindMember("mergerSkillLayer", mergerSkillLayer);
  bindMember("exchangeSkilLayer", exchangeSkilLayer);
  bindMember("staticLayer", staticLayer);
  bindMember("lbLeft", lbLeft);
  bindMember("lbMoneyNumLeft", lbMoneyNumLeft);
  bindMember("btLeft", btLeft);
  bindMember("lbRight", lbRight);
  bindMember("lbMoneyNumRight", lbMoneyNumRight);
  bindMember("btRight", btRight);
  bindMember("bookLayer", bookLayer);
  bindMember("lb_bookLayer", lb_bookLayer);
  bindMember("showBookLayer", showBookLayer);
  bindMember("tanLayer", tanLayer);
  bindMember("lbTitle", lbTitle);
  bindMember("lbDesc", lbDesc);
  bindMember("btCancel", btCancel);
  bindMember("btOk", btOk);
  bindMember("swallowLayerSmall", swallowLayerSmall);
  bindMember("effectLayer", effectLayer);
  bindMember("lbEffectTitle", lbEffectTitle);
  bindMember("imEffectIco", imEffectIco);
  bindMember("lbEffectName", lbEffectName);
  bindMember("lbMergeDesc", lbMergeDesc);
  bindMember("btFuse", btFuse);
  bindMember("imBack", imBack);
  bindMember("tanLayer02", tanLayer02);
  bindMember("lbTitle02", lbTitle02);
  bindMember("lbDesc02", lbDesc02);
  bindMember("btCancel02", btCancel02);
  bindMember("btOk02", btOk02);
  bindMember("swallowLayerSmall02", swallowLayerSmall02);
  bindMember("lbExchangeDesc", lbExchangeDesc);
  bindMember("scrollLayer", scrollLayer);
  // The layout counts from 1 and the arrays from 0: `btMergeLv3` lands in `btMergeLv[2]`. The five
  // buttons of a group share one handler, which has to tell them apart by its sender.
  for (size_t i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    bindMember("static" + n, statics[i]);
    bindMember("btMergeLv" + n, btMergeLv[i]);
    bindMember("bookSprite" + n, bookIcoArr[i]);
    bindMember("lbSprite" + n, bookLbArr[i]);
    bindMember("btSprite" + n, btSprite[i]);
    bindHandler("onClickMergeLv" + n, &SkillMasteryLayer::onClickMergeLv);
    bindHandler("onClickBtSprite" + n, &SkillMasteryLayer::onClickBtSprite);
  }
  // The exchange levels start at 2, so index 0 is `btLv2` and index 3 is `btLv5`; level = index +
  // 2.
  for (size_t i = 0; i < btLv.size(); ++i) {
    const std::string n = std::to_string(i + 2);
    bindMember("btLv" + n, btLv[i]);
    bindHandler("onClickLv" + n, &SkillMasteryLayer::onClickLv);
  }
  bindHandler("onClickClose", &SkillMasteryLayer::onClickClose);
  bindHandler("onClickHelp", &SkillMasteryLayer::onClickHelp);
  bindHandler("onBuyClick", &SkillMasteryLayer::onBuyClick);
  bindHandler("onMergerClick", &SkillMasteryLayer::onMergerClick);
  bindHandler("onExchangeClick", &SkillMasteryLayer::onExchangeClick);
  bindHandler("onClickBtLeft", &SkillMasteryLayer::onClickBtLeft);
  bindHandler("onClickBtRight", &SkillMasteryLayer::onClickBtRight);
  bindHandler("onClickCancel", &SkillMasteryLayer::onClickCancel);
  bindHandler("onClickOk", &SkillMasteryLayer::onClickOk);
  bindHandler("onClickBtFuse", &SkillMasteryLayer::onClickBtFuse);
  bindHandler("onClickCancel02", &SkillMasteryLayer::onClickCancel02);
  bindHandler("onClickOk02", &SkillMasteryLayer::onClickOk02);
}

// The order matters: `deps_` is set before `initUI` reads texts from it, and the layout is loaded
// before `btClose` is handed to the root.
std::unique_ptr<engine::Node> SkillMasteryLayer::create(MasteryDeps deps) {
  loadMasterySheets();
  auto root = std::make_unique<MasteryRoot>();
  root->owner = std::make_unique<SkillMasteryLayer>();
  SkillMasteryLayer& self = *root->owner;
  self.deps_ = std::move(deps);
  engine::LayoutResult layout = engine::loadLayout(kLayout, self);
  // Taken before the move below empties `layout.root`; the node itself stays the same, now as a
  // child of the root.
  self.topNode = layout.root.get();
  root->setContentSize(CommonSize);
  root->addChild(std::move(layout.root));
  root->setBackButton(self.btClose);
  self.initUI();
  engine::popupShown("skillmastery");
  return root;
}

// Null for a node that is not a mastery root, so a caller can try it on an arbitrary popup.
SkillMasteryLayer* SkillMasteryLayer::of(engine::Node& root) {
  auto* r = dynamic_cast<MasteryRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

SkillMasteryLayer* SkillMasteryLayer::open(MasteryDeps deps) {
  engine::Layer* layer = popupLayer();
  if (!layer) return nullptr;
  // The popup layer owns the new root; the pointer returned is borrowed and ends when the popup is
  // removed.
  return of(*layer->addChild(create(std::move(deps))));
}

UserInfo* SkillMasteryLayer::info() const { return deps_.userInfo ? deps_.userInfo() : nullptr; }

// Read anew on each call, so the tabs see the player record as it stands and keep no stale pointer
// across a reply.
const json* SkillMasteryLayer::self() const {
  UserInfo* i = info();
  return i ? i->userSelfInfo() : nullptr;
}

const GameData* SkillMasteryLayer::gameData() const { return deps_.gameData ? deps_.gameData() : nullptr; }

// The host's function takes the event in place of the default, so an event is not reported twice.
void SkillMasteryLayer::event(const std::string& name) const {
  if (deps_.sdkEvent) {
    deps_.sdkEvent(name);
  } else {
    setSDKEvent(name);
  }
}

// Needs the members bound by the layout. The two question panels and the result panel are hidden
// before the first tab is entered.
void SkillMasteryLayer::initUI() {
  leRankTittle->setString(deps_.khText("title_goumaimj"));
  mButtonBuy->setTitle(engine::Button::State::Normal, deps_.text("skill_desc15"));
  mButtonMerger->setTitle(engine::Button::State::Normal, deps_.text("skill_desc16"));
  mButtonExchange->setTitle(engine::Button::State::Normal, deps_.text("skill_desc17"));
  // The three layers swallow touches, which keeps a tap on the popup or on an open question panel
  // from reaching what lies beneath.
  for (engine::Node* layer : {swallowLayer, swallowLayerSmall, swallowLayerSmall02})
    SetTouchEventForLayer(*layer, [](const engine::Touch& t) { TouchSwallow(t); });
  tanLayer->setVisible(false);
  tanLayer02->setVisible(false);
  effectLayer->setVisible(false);
  buyInit();
}

// The chosen tab's button is disabled while its layer shows, so it marks the current tab and
// cannot start the same tab's init again. With `kTabMerge`, the merge button goes off, the other
// two go on, and the merge layer alone is visible.
void SkillMasteryLayer::showTab(Tab tab) {
  mButtonBuy->setEnabled(tab != kTabBuy);
  mButtonMerger->setEnabled(tab != kTabMerge);
  mButtonExchange->setEnabled(tab != kTabExchange);
  buySkillLayer->setVisible(tab == kTabBuy);
  mergerSkillLayer->setVisible(tab == kTabMerge);
  exchangeSkilLayer->setVisible(tab == kTabExchange);
}

void SkillMasteryLayer::showEffect(const std::string& title, double propId, const std::string& name) {
  lbEffectTitle->setString(title);
  imEffectIco->setSpriteFrame(bookFrame(gameData(), propId));
  lbEffectName->setString(name);
  // Stops a panel still running from the last result. Without this, a second result one second
  // after the first would be hidden by the old sequence about 1.15 s later instead of staying its
  // full time.
  effectLayer->stopAllActions();
  effectLayer->setVisible(true);
  // Set on each showing, since the panel was left at scale 1 by the last one and would otherwise
  // open without the shrink.
  effectLayer->setScale(1.2f);
  effectLayer->runAction(engine::sequence(engine::scaleTo(0.15f, 1.0f), engine::delayTime(kEffectStay), engine::hide()));
}

void SkillMasteryLayer::onClickClose(engine::Node&) {
  // `topNode` is the layout's node, so its parent is the root that owns this object. Removing that
  // root can destroy the layer, so no member may be touched after this call.
  if (engine::Node* root = topNode ? topNode->getParent() : nullptr) removeSelf(root);
}

void SkillMasteryLayer::onClickHelp(engine::Node&) {
  if (deps_.showHelp) deps_.showHelp("skillmaster");
}

// Takes the same way in as the opening does in `initUI`, without a `showTab` call here.
void SkillMasteryLayer::onBuyClick(engine::Node&) { buyInit(); }

// Runs the tab's init on each visit, so books gained on another tab since the last visit can be
// taken into account.
void SkillMasteryLayer::onMergerClick(engine::Node&) {
  showTab(kTabMerge);
  mergerInit();
}

void SkillMasteryLayer::onExchangeClick(engine::Node&) {
  showTab(kTabExchange);
  exchangeInit();
}
