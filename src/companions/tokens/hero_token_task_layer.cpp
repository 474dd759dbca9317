/*
 * Shows the owned tokens by grade together with the list of accepted bounties. onMainHeroToken()
 * is the guarded way in; create() draws the counts from the user's record at once and asks
 * "wing/info" for the list, which is built when the reply comes. Accepting and collecting each
 * pass two callbacks: one books the result on the user's record through copied dependencies, the
 * other redraws this screen and is tied to its ownerToken(). Each new list replaces the rows as a
 * whole.
 */
#include "companions/tokens/hero_token_task_layer.h"

#include <string>
#include <utility>

#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/wings/wing_layer.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Owns the screen object for as long as the popup's node exists.
class TaskRoot final : public PopupRoot {
 public:
  std::unique_ptr<HeroTokenTaskLayer> owner;
};

// Owns one row's cell, so a pointer to a cell, as kept in rows_, is good only while the row's node
// exists.
class CellRoot final : public engine::Node {
 public:
  std::unique_ptr<HeroTokenTaskCell> owner;
};

// The first step is reported when the screen is opened; the second points the guide at the accept
// button and is reported when that is tapped.
constexpr int GUIDE_STEP_TOKEN_BUTTON = 41, GUIDE_STEP_TOKEN_ACCEPT = 42;
constexpr double PRE_TASK_TOKEN_ACCEPTED = 13;
constexpr double MAIN_TASK_TOKEN_ACCEPTED = 29;
// The caption an empty bounty list shows, in the token names' muted tone, clear of the box's rim.
constexpr engine::Color3 kEmptyHintColour{200, 190, 170};
constexpr float kEmptyHintMargin = 40;

}  // namespace

// ---- HeroTokenTaskCell

HeroTokenTaskCell::HeroTokenTaskCell() {
  bindMember("bt_lingqu", bt_lingqu);
  bindMember("lbName", lbName);
  bindMember("lbTask", lbTask);
  bindMember("lbJindu", lbJindu);
  bindMember("imBian", imBian);
  bindMember("imIcon", imIcon);
  bindHandler("onClickLingqu", &HeroTokenTaskCell::onClickLingqu);
}

// The fields are set before initUI(), which reads them. The cell keeps a plain pointer to the
// screen, whose scroll content holds the row. An empty rect means that no scroll view was made to
// clip against.
std::unique_ptr<engine::Node> HeroTokenTaskCell::create(std::optional<engine::Rect> rect, const TokenTask& info,
                                                        HeroTokenTaskLayer& layer) {
  auto root = std::make_unique<CellRoot>();
  root->owner = std::make_unique<HeroTokenTaskCell>();
  HeroTokenTaskCell& self = *root->owner;
  self.scrolViewrect = rect;
  self.info = info;
  self.layer = &layer;
  engine::LayoutResult layout = engine::loadLayout("companions/tokens/HeroTokenTaskCell", self);
  root->setContentSize(getCellSize());
  root->addChild(std::move(layout.root));
  self.initUI();
  return root;
}

HeroTokenTaskCell* HeroTokenTaskCell::of(engine::Node& root) {
  auto* r = dynamic_cast<CellRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

void HeroTokenTaskCell::initUI() {
  // The clip rect keeps a button that is scrolled out of the box from taking taps, and not
  // swallowing touches lets a drag that starts on a button still scroll the list.
  bt_lingqu->setTouchClipRect(scrolViewrect);
  bt_lingqu->setSwallowTouches(false);
  bt_lingqu->setTitle(engine::Button::State::Normal, uiText("button_collect"));
  lbName->setString(uiText("prop_name_" + numberText(info.prop_id)));
  lbTask->setString(uiText("wing_hero_task_1"));
  lbJindu->setString(formatTextOf(uiText("wing_hero_task_2"), info.num, info.total));
  bt_lingqu->setEnabled(info.collectable());
  const int grade = tokenGradeOf(info.prop_id);
  // Grade 0 means the id belongs to no token grade; the row then keeps the pictures of its layout.
  if (grade != 0) {
    imBian->setSpriteFrame(tokenFrame(grade));
    imIcon->setSpriteFrame("prop_" + numberText(info.prop_id) + ".png");
  }
}

void HeroTokenTaskCell::onClickLingqu(engine::Node&) {
  // The reply's callback captures the screen and not this cell, because rebuilding the list
  // replaces the rows, this one included.
  HeroTokenTaskLayer* screen = layer;
  // The first callback pays the items into the record, the second redraws the list, and the token
  // passed is the screen's, as the second one uses the screen.
  fetchPayload("wing/tokenreward", {"propId=" + requestNumber(info.prop_id)}, screen->collectedToDocument(),
               screen->ownerToken(), [screen](const json& payload) { screen->collected(payload); });
}

// ---- HeroTokenTaskLayer

HeroTokenTaskLayer::HeroTokenTaskLayer() {
  grades.bind(*this);
  bindMember("hero_token_task_title", hero_token_task_title);
  bindMember("lb_desc", lb_desc);
  bindMember("btAct", btAct);
  bindMember("btMerge", btMerge);
  bindMember("mHelpIcon", mHelpIcon);
  bindMember("btnClose", btnClose);
  bindMember("ScrollLayer", ScrollLayer);
  bindMember("swallowLayer", swallowLayer);
  bindHandler("onClickToken", &HeroTokenTaskLayer::onClickToken);
  bindHandler("onClickAct", &HeroTokenTaskLayer::onClickAct);
  bindHandler("onClickMerge", &HeroTokenTaskLayer::onClickMerge);
  bindHandler("onUpHelpClick", &HeroTokenTaskLayer::onUpHelpClick);
  bindHandler("onClickClose", &HeroTokenTaskLayer::onClickClose);
}

// Tests the level before anything else, so a refused tap reports no event, moves no guide step and
// leaves the button's note alone. Returns null when refused or when there is no popup layer.
HeroTokenTaskLayer* HeroTokenTaskLayer::onMainHeroToken(const TokenDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  // A missing user record is refused like too low a level, and a record without a level counts as
  // level 0.
  if (!self || jsonx::numberOr(*self, "level", 0) < kTokenScreenLevel) {
    CommonNote(uiText("lb_wing_tishi"));
    return nullptr;
  }
  tokenEvent(deps, "onClickWanted");
  engine::Node* button = deps.heroTokenButton ? deps.heroTokenButton() : nullptr;
  if (deps.handMyStepClick) deps.handMyStepClick(GUIDE_STEP_TOKEN_BUTTON, button);
  if (deps.setHeroTNote) deps.setHeroTNote(false);
  engine::Layer* layer = popupLayer();
  if (!layer) return nullptr;
  HeroTokenTaskLayer* screen = of(*layer->addChild(create(deps)));
  // This guide step needs the accept button, so it can be set only once the screen has been built.
  if (screen && deps.setMyHandGuide) deps.setMyHandGuide(GUIDE_STEP_TOKEN_ACCEPT, screen->btAct);
  return screen;
}

std::unique_ptr<engine::Node> HeroTokenTaskLayer::create(TokenDeps deps) {
  loadWingSheets();
  auto root = std::make_unique<TaskRoot>();
  root->owner = std::make_unique<HeroTokenTaskLayer>();
  HeroTokenTaskLayer& self = *root->owner;
  self.deps_ = std::move(deps);
  engine::LayoutResult layout = engine::loadLayout("companions/tokens/HeroTokenTaskLayer", self);
  // Kept before the move empties layout.root; onClickClose() finds the popup root as this node's
  // parent.
  self.topNode = layout.root.get();
  root->setContentSize(CommonSize);
  root->addChild(std::move(layout.root));
  root->setBackButton(self.btnClose);
  self.TokenTabll = TokenCounts{};
  SetTouchEventForLayer(*self.swallowLayer, [](const engine::Touch& t) { TouchSwallow(t); });
  self.showtag = 1;
  self.initUI();
  engine::popupShown("herotokentask");
  return root;
}

HeroTokenTaskLayer* HeroTokenTaskLayer::of(engine::Node& root) {
  auto* r = dynamic_cast<TaskRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

// The counts come from the local record and are drawn straight away, while the list waits for the
// server's reply.
void HeroTokenTaskLayer::initUI() {
  refreshUI(1);
  refreshScrol();
  grades.setNames();
  hero_token_task_title->setString(uiText("hero_token_task_title"));
  btAct->setTitle(engine::Button::State::Normal, uiText("wing_button_use"));
  btMerge->setTitle(engine::Button::State::Normal, uiText("wing_button_merge"));
}

// Counts the tokens afresh on each call, so it has to run after the record has changed. It draws
// the given grade without storing it: showtag is the caller's to set.
void HeroTokenTaskLayer::refreshUI(int grade) {
  TokenTabll = tokenCountsNow(deps_);
  lb_desc->setString(formatTextOf(uiText("wing_task_desc"), tokenDayLimit(deps_), kTokenDailyLimit));
  grades.draw(TokenTabll, grade);
}

void HeroTokenTaskLayer::refreshScrol() {
  fetchPayload("wing/info", {}, ownerToken(), [this](const json& payload) {
    const json* list = jsonx::member(payload, "token_infos");
    // A reply without "token_infos" still rebuilds the list, from an empty value.
    refreshScrol1(list ? *list : json());
  });
}

// Builds new scroll content sized for all the tasks and puts one row per task into it. Both the
// opening request and a collect reply end here.
void HeroTokenTaskLayer::refreshScrol1(const json& list) {
  const std::vector<TokenTask> tasks = tokenTasksOf(list);
  const float n = static_cast<float>(tasks.size());
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({kTokenTaskCellWidth, kTokenTaskCellHeight * n});
  // The content is moved into the scroll view below, so this pointer is what the rows are added
  // through later.
  engine::Node* container = content.get();
  // The old entries point at cells of the previous list and must not be kept beside the new ones.
  rows_.clear();
  // The offset lines up the content's top with the box's top: in a box 500 high, 3 rows of 120
  // give 140, and 5 rows give -100, with the surplus running out below.
  engine::ScrollView* view = CreateScrollViewByFather(
      *ScrollLayer, std::move(content), engine::Vec2(0, ScrollLayer->getContentSize().height - kTokenTaskCellHeight * n));
  const std::optional<engine::Rect> rect = view ? std::optional<engine::Rect>(CommonScrollViewRect(*view)) : std::nullopt;
  if (tasks.empty()) {
    // No bounty accepted: the box says how to take one instead of standing empty.
    const engine::Size box = ScrollLayer->getContentSize();
    auto hint = CreateCommonLabel(uiText("wing_token_desc"), engine::Vec2(box.width / 2, box.height / 2), FontSize2,
                                  kEmptyHintColour);
    // The margin is taken off both sides: a box 600 wide leaves lines of at most 520.
    hint->setMaxLineWidth(box.width - 2 * kEmptyHintMargin);
    hint->setHorizontalAlignment(engine::HAlign::Center);
    hint->setName("lbNoBounty");
    ScrollLayer->addChild(std::move(hint));
  }
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    std::unique_ptr<engine::Node> row = HeroTokenTaskCell::create(rect, tasks[i], *this);
    // Positions count up from the bottom, so the first task gets the highest place: 3 rows of 120
    // stand at 240, 120 and 0.
    row->setPosition(0, kTokenTaskCellHeight * n - kTokenTaskCellHeight * static_cast<float>(i + 1));
    // The cell is looked up before the next line moves the row away.
    rows_.push_back(HeroTokenTaskCell::of(*row));
    container->addChild(std::move(row));
  }
}

// Captures a copy of the dependencies instead of this, so the gains can be booked without touching
// the screen, even if it has been closed by then.
ApplyCallback HeroTokenTaskLayer::collectedToDocument() const {
  return [d = deps_](const json& payload) {
    UserInfo* info = d.userInfo ? d.userInfo() : nullptr;
    if (!info) return false;
    // A collect without its gain list pays nothing the bag could show: the list stays as it stood, collect button
    // and all.
    const json envelope = {{"ret", 0}, {"data", payload}};
    const Reply r(envelope);
    ReplyChanges changes(r, "wing/tokenreward");
    // False tells the caller that nothing was booked; the note about the new items is added only
    // after the gains went in.
    if (!changes.gains("items").apply(*info)) return false;
    info->addPropNote(r.array("items"));
    return true;
  };
}

// The collect reply carries the remaining list under "wingInfo", where "wing/info" uses
// "token_infos".
void HeroTokenTaskLayer::collected(const json& payload) {
  const json* list = jsonx::member(payload, "wingInfo");
  refreshScrol1(list ? *list : json());
}

// The tag is the grade. showtag is set here because refreshUI() only draws, and onClickAct() and
// onClickMerge() later work from showtag.
void HeroTokenTaskLayer::onClickToken(engine::Node& sender) {
  const int g = sender.getTag();
  if (g < 1 || g > kTokenGrades) return;
  showtag = g;
  refreshUI(g);
}

void HeroTokenTaskLayer::onClickAct(engine::Node&) {
  // Reported before the checks, so the guide step counts as done even when the acceptance is
  // refused.
  if (deps_.handMyStepClick) deps_.handMyStepClick(GUIDE_STEP_TOKEN_ACCEPT, btAct);
  // Tests the count from the last refreshUI(), indexed by the grade itself.
  switch (tokenAcceptRefusal(tokenDayLimit(deps_), TokenTabll[static_cast<std::size_t>(showtag)])) {
    case TokenAcceptRefusal::DailyLimit:
      CommonNote(uiText("wings_desc_tishi_8"));
      return;
    case TokenAcceptRefusal::NoToken:
      CommonNote(uiText("wings_desc_tishi_9"));
      return;
    case TokenAcceptRefusal::None:
      break;
  }
  tokenEvent(deps_, "WantedToken_Accept");
  // Fixed at the tap: choosing another grade before the reply must not change which token is taken
  // away.
  const double propId = tokenPropId(showtag);
  fetchPayload(
      "wing/tokenuse", {"propId=" + requestNumber(propId)},
      [d = deps_, propId](const json&) {
        // Works on the copied dependencies alone, so the token, the day's count and the task hooks
        // are settled without the screen.
        if (UserInfo* info = d.userInfo ? d.userInfo() : nullptr) info->removepropByPropId(propId, 1);
        raiseTokenDayLimit(d);
        CommonNote(uiText("wings_desc_tishi_7"));
        if (d.setPreTaskById) d.setPreTaskById(PRE_TASK_TOKEN_ACCEPTED);
        if (d.setMainTaskByIndex) d.setMainTaskByIndex(MAIN_TASK_TOKEN_ACCEPTED);
        return true;
      },
      ownerToken(),
      [this](const json&) {
        // Runs after the record has lost the token, so the new count shows. It draws the grade
        // selected now, which may differ from the one accepted.
        refreshUI(showtag);
        // The accept reply is not read for the list, so the server is asked for it again.
        refreshScrol();
      });
}

void HeroTokenTaskLayer::onClickMerge(engine::Node&) {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  TokenMergeFromTask from;
  from.showtag = showtag;
  // The merge popup holds the callback on its own and could outlast this screen, so the token is
  // tested before this is used.
  const engine::LifetimeToken alive = ownerToken();
  from.refreshUI = [this, alive](int grade) {
    if (alive.alive()) refreshUI(grade);
  };
  layer->addChild(HeroTokenMergeLayer::create(deps_, std::move(from)));
}

void HeroTokenTaskLayer::onUpHelpClick(engine::Node&) {
  if (deps_.showHelp) deps_.showHelp("wingshelp");
}

void HeroTokenTaskLayer::onClickClose(engine::Node&) {
  // The note is cleared on closing as on opening, and before the removal, since deps_ goes with
  // this object.
  if (deps_.setHeroTNote) deps_.setHeroTNote(false);
  if (engine::Node* root = topNode ? topNode->getParent() : nullptr) removeSelf(root);
}
