/*
 * Leads a new player through the game with text popups, a hand that points at a button through a
 * hole in a dark mask, and marks on buttons. What has been shown is one number of bits in the
 * player record: a due guide sets its bit, opens its popup, and the tap that closes the popup
 * starts the hand. The screens then report each step, which moves one of two separate step
 * counters, for the three starting chains or for a single feature. IS_HAVE_GUIDE keeps a second
 * guide from starting meanwhile, and initGuide must run before a guide can be due. The last part
 * sets button marks from player data, independent of the steps.
 */
#include "login/guide/game_guide.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/request_items.h"
#include "core/run.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/platform/seeds.h"
#include "engine/scene/actions.h"
#include "engine/widgets/color_layer.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/sprite.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;
using engine::Node;
using engine::Vec2;

constexpr engine::Color3 kGuideBrown = kGuideTextColours[0];
constexpr engine::Color3 kGuideRed = kGuideTextColours[1];
constexpr float kGuideFontSize = 26;
constexpr engine::Size kGuideTextArea{480, 180};
constexpr int kGuideTextZ = 20;
// The guide's hand moves 20 units in 0.8 s: fifteen steps a second move it by less than two pixels each.
constexpr float kHandStepsPerSecond = 15;

// The targets of the pending-guide marks of types 1 to 10, named nodes of the frame layout.
constexpr std::array<const char*, 11> kMarkTargets = {"",
                                                      "mMainButton2",
                                                      "mBattleMapButton",
                                                      "mHomeMeltButton",
                                                      "mMainButton5",
                                                      "mMainButton6",
                                                      "mArenaButton",
                                                      "mHomeMarketButton",
                                                      "mSkillLevelupBtn",
                                                      "mSkillMasterBtn",
                                                      "mBattleFastFightButton"};

// The buttons of the first step of chains A, B and C, from which a finished or held-back chain takes its hand.
constexpr std::array<const char*, 4> kChainStartButtons = {"mMainButton3", "mMainButton2", "mBattleMapButton",
                                                           "mArenaButton"};

// Where a closed one-shot popup puts the hand: the per-feature step it starts (0: a single hand) and the target.
struct FeatureHand {
  int type;
  // The tens digit names the chain and the units digit the step in it, so 21 is the first step of
  // the second one.
  int step;
  const char* target;
};
// A type without a row gets no hand: its popup closes and the guide is over.
constexpr std::array<FeatureHand, 8> kFeatureHands = {{
    {GUIDE_TYPE_FORGE, 0, "mButtonMelt"},
    {GUIDE_TYPE_SKILL, 11, "mSkillChangeBtn"},
    {GUIDE_TYPE_HERO, 0, "mHeroButtonState"},
    {GUIDE_TYPE_SKILLUP, 21, "mSkillLevelupBtn"},
    {GUIDE_TYPE_SKILLMASTER, 31, "mSkillMasterBtn"},
    {GUIDE_TYPE_FASTFIGHT, 0, "mBattleFastFightButton"},
    {GUIDE_TYPE_WANTED_TASK, 41, "mHomeHeroTokenButton"},
    {GUIDE_TYPE_WING, 51, "mEquipWingProperty"},
}};

// The chains run 11 to 13, 21 to 22 and 31 to 32.
bool isLastChainStep(int step) { return step == 13 || step == 22 || step == 32; }
// The first three runs share their numbers with the starting chains. They do not mix because these
// steps live in MyHandGuideStep and the others in HandGuideStep.
bool isLastFeatureStep(int step) { return step == 13 || step == 22 || step == 32 || step == 42 || step == 52; }

// Both ends are included: 8 to 10 gives GG_guide_8, GG_guide_9 and GG_guide_10.
std::vector<std::string> keyRange(int from, int to) {
  std::vector<std::string> keys;
  for (int i = from; i <= to; ++i) keys.push_back("GG_guide_" + std::to_string(i));
  return keys;
}

struct Segment {
  std::string text;
  engine::Color3 color;
};

// Builds the text block of a popup from coloured pieces. Layout is held back while the pieces are
// pushed and has to be switched on again before the height is read, since the centring depends on
// it.
std::unique_ptr<Node> segmentsContent(const std::vector<Segment>& segments, bool closingBreak) {
  auto content = CreateLayer(kGuideTextArea);
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);
  rich->setFixedSize(kGuideTextArea);
  rich->setAnchorPoint({0.5f, 0.5f});
  for (const Segment& s : segments) rich->pushText(s.text, kGuideFontSize, s.color, 255, DefaultFontName);
  if (closingBreak) rich->pushLineBreak();
  rich->setLayoutDeferred(false);
  // The rich text runs down from its top edge; moving it down by half the unused height centres the text.
  const float h = rich->getLaidOutSize().height;
  // With a laid-out height of 60 in the 180 high area, y is 90 - 60 = 30. A text that fills the
  // area stays at 90.
  rich->setPosition(kGuideTextArea.width / 2, kGuideTextArea.height / 2 - (kGuideTextArea.height - h) / 2);
  content->addChild(std::move(rich));
  return content;
}

engine::Color3 hintColour(double t) {
  if (t == 2) return COLOR_RED;
  if (t == 3) return COLOR_GREEN;
  return COLOR_WHITE;
}

// The guide popup's root: owns the popup's layout owner, so both go together.
class GuideDescRoot final : public engine::Layer {
 public:
  std::unique_ptr<GuideDescLayer> owner;
};

// Stores a whole number as a JSON integer, so the progress does not turn into a floating-point
// value in the player record.
json progressValue(double v) {
  if (auto whole = jsonx::wholeNumber(v)) return *whole;
  return v;
}

}  // namespace

// ---- free helpers

std::vector<std::string> guideTextKeys(int type) {
  // The order of the keys also sets the colours, since guideTextContent alternates brown and red
  // by position. Inserting one key in the middle flips the colour of all that follow.
  switch (type) {
    case GUIDE_TYPE_FORGE:
      return keyRange(11, 21);
    case GUIDE_TYPE_SKILL:
      return {"GG_guide_8", "GG_guide_22", "GG_guide_23"};
    case GUIDE_TYPE_HERO: {
      auto keys = keyRange(24, 27);
      keys.insert(keys.begin(), "GG_guide_8");
      return keys;
    }
    case GUIDE_TYPE_SKILLUP:
      return keyRange(37, 41);
    case GUIDE_TYPE_SKILLMASTER:
      return keyRange(42, 46);
    case GUIDE_TYPE_FASTFIGHT:
      return {"GG_guide_47"};
    case GUIDE_TYPE_WANTED_TASK:
      return {"GG_guide_48"};
    case GUIDE_TYPE_WING:
      return {"GG_guide_49"};
    default:
      return {};
  }
}

// The argument is the set of finished chains, not a chain number: 0 opens the first, 1 (first
// done) the second, 3 (first two done) the third. Other values have no intro text.
std::vector<std::string> chainIntroKeys(int handGuideValue) {
  switch (handGuideValue) {
    case 0:
      return keyRange(1, 7);
    case 1:
      return keyRange(8, 10);
    case 3:
      return keyRange(29, 31);
    default:
      return {};
  }
}

// Called before the board is loaded and before each hand is made, because both draw from frames of
// this sheet.
void loadGuideSheet() { engine::SpriteFrameCache::instance().loadSheet(kGuideSheet); }

// Type 1 is bit value 1, type 3 is 4. A power of two is exact in a double.
double guideBit(int type) { return std::ldexp(1.0, type - 1); }

// Peels off one binary digit per round and keeps the last. Progress 5 with type 3 yields 1, 0, 1,
// so the bit is set; with type 2 it stops at 0. Working on doubles avoids the width limit of an
// int.
bool guideBitSet(double progress, int type) {
  double value = progress;
  double bit = 0;
  for (int i = 0; i < type; ++i) {
    bit = std::fmod(value, 2.0);
    value = std::floor(value / 2.0);
  }
  return bit >= 1;
}

std::unique_ptr<Node> guideTextContent(const std::vector<std::string>& texts, bool closingBreak) {
  std::vector<Segment> segments;
  for (size_t i = 0; i < texts.size(); ++i) segments.push_back({texts[i], i % 2 == 0 ? kGuideBrown : kGuideRed});
  return segmentsContent(segments, closingBreak);
}

// ---- GuideDescLayer

GuideDescLayer::GuideDescLayer() {
  // The names must match the nodes of the layout, and the binding must exist before loadLayout
  // runs, which fills these members.
  bindMember("mSwallowLayer", mSwallowLayer);
  bindMember("ly_desc", ly_desc);
}

std::unique_ptr<Node> GuideDescLayer::create(Data data, std::function<void()> onClosed) {
  auto root = std::make_unique<GuideDescRoot>();
  root->setContentSize(CommonSize);
  // The layout owner is stored in the root before loading, so the members it binds live as long as
  // the popup.
  root->owner = std::make_unique<GuideDescLayer>();
  GuideDescLayer& self = *root->owner;
  loadGuideSheet();
  engine::LayoutResult layout = engine::loadLayout("login/guide/Newbie_guide", self);
  root->addChild(std::move(layout.root));
  // The board's own loops (the figure's staff, the arrow that asks for a touch) are decorations.
  root->setAmbient(true);

  // A popup without content is allowed and shows the bare board.
  if (data.desc) {
    engine::Size area = self.ly_desc->getContentSize();
    data.desc->setPosition(area.width / 2, area.height / 2);
    self.ly_desc->addChild(std::move(data.desc), kGuideTextZ);
  }
  Node* rootNode = root.get();
  SetTouchEventForLayer(*self.mSwallowLayer, [rootNode, onClosed = std::move(onClosed),
                                              callback = std::move(data.callback)](const engine::Touch&) {
    // Copies: the popup and with it this handler are gone once it has removed itself.
    auto closed = onClosed;
    auto after = callback;
    rootNode->removeFromParent();
    // This order matters: closed clears IS_HAVE_GUIDE, and after may set it again for the hand
    // that follows. Swapped, the flag would be cleared while the hand is up.
    if (closed) closed();
    if (after) after();
  });
  return root;
}

// ---- GameGuide

GameGuide::GameGuide() : random_(engine::freshSeed()) {}
// Ends the token that the callbacks test. A popup or a timer in the scene can outlive this object,
// and its callback then does nothing.
GameGuide::~GameGuide() { life_.end(); }

void GameGuide::configure(GuideDeps deps) { deps_ = std::move(deps); }

// An injected source wins, then the run's player. With only the self record the fight number is 0
// and the bag is absent, so the arena, group and forge gates stay closed.
GateInputs GameGuide::gateInputs() const {
  if (deps_.gateInputs) return deps_.gateInputs();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  if (info && attr) return gateInputsOf(*info, *attr);
  GateInputs in;
  in.self = userSelf();
  return in;
}

json* GameGuide::userSelf() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

Node* GameGuide::frameNode(const std::string& name) const { return deps_.frameNode ? deps_.frameNode(name) : nullptr; }

// An injected lookup replaces the search entirely, even when it finds nothing. Otherwise the frame
// is asked first and then the whole running scene, which also finds buttons of open popups.
Node* GameGuide::screenNode(const std::string& name) const {
  if (deps_.screenNode) return deps_.screenNode(name);
  if (Node* n = frameNode(name)) return n;
  Node* scene = sceneNode();
  return scene ? scene->findDescendant(name) : nullptr;
}

Node* GameGuide::sceneNode() const {
  if (deps_.scene) return deps_.scene();
  return engine::director().getRunningScene();
}

bool GameGuide::showFailedPopup() const {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->showFailedPopup;
}

bool GameGuide::showOutlinePopup() const {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->showOutlinePopup;
}

// Finds or makes the layer that holds popup, hand and masks. The scene owns it and only weak
// handles are kept, so after a scene change the handle is empty and the next call with make builds
// a new one. With make false this is a pure query and may return null.
engine::Layer* GameGuide::guideLayer(bool make) {
  UiContext* ctx = currentUiContext();
  if (ctx && ctx->roots.GUILD_LAYER) return ctx->roots.GUILD_LAYER.get();
  if (ownLayer_) return ownLayer_.get();
  if (!make) return nullptr;
  Node* scene = sceneNode();
  if (!scene) return nullptr;
  auto layer = std::make_unique<engine::Layer>();
  layer->setContentSize(CommonSize);
  layer->setAnchorPoint({0.5f, 0.5f});
  layer->setPosition(CommonSize.width / 2, CommonSize.height / 2);
  engine::Layer* made = scene->addChild(std::move(layer), kGuideLayerZ, kGuideLayerTag);
  if (ctx)
    ctx->roots.GUILD_LAYER = engine::WeakHandle<engine::Layer>(made);
  else
    ownLayer_ = engine::WeakHandle<engine::Layer>(made);
  return made;
}

// Removes popup, hand and masks together and stops the watch. A popup removed this way was not
// tapped, so its callbacks do not run; code that ends a guide here must clear IS_HAVE_GUIDE
// itself.
void GameGuide::clearGuideLayer() {
  if (engine::Layer* layer = guideLayer(false)) layer->removeAllChildren();
  stopHandWatch();
}

// Takes ownership of the content. The callback runs after the tap that closes the popup, when
// IS_HAVE_GUIDE is already false.
void GameGuide::SetGuideDesc(std::unique_ptr<Node> content, std::function<void()> callback) {
  engine::Layer* layer = guideLayer(true);
  if (!layer) return;
  engine::LifetimeToken alive = life_.token();
  auto root = GuideDescLayer::create({std::move(content), std::move(callback)}, [this, alive] {
    if (alive) IS_HAVE_GUIDE = false;
  });
  layer->addChild(std::move(root));
}

// ---- progress and one-shot guides

void GameGuide::initGuide() {
  const json* self = userSelf();
  guideValue = self ? jsonx::numberOr(*self, "guide", 0) : 0;
  // Keeps weak handles to the mark targets, so a removed button reads as null. A rebuilt frame
  // needs another initGuide to be found.
  for (int t = 1; t <= 10; ++t) {
    Node* target = frameNode(kMarkTargets[t]);
    noteButton[t] = target ? engine::WeakHandle<Node>(target) : engine::WeakHandle<Node>();
  }
  refreshGuide();
}

bool GameGuide::checkGuide(int type) const {
  // Before initGuide the progress is unknown, and then no guide is due.
  if (!guideValue || guideBitSet(*guideValue, type)) return false;
  auto gate = gateForGuideType(type);
  // A type without a gate is due until its bit is set.
  return !gate || featureGateRow(*gate).check(gateInputs());
}

void GameGuide::reportGuide(int type) {
  // One-off: no request number, spinner, callback or error display; made while another request is out, it waits
  // for the lock and goes out after it.
  HttpSend("user/guide", {"guide=" + requestNumber(guideBit(type))}, {}, request_options::kGuideReport);
}

void GameGuide::GuideEnter(int type) {
  // The bit must be clear here because it is added below, not or-ed: adding 4 twice would give 8,
  // which is the bit of the next type.
  if (!checkGuide(type) || IS_HAVE_GUIDE) return;
  reportGuide(type);
  *guideValue += guideBit(type);
  // Written back to the player record because initHandGuide reads the progress from there, not
  // from guideValue. Without this the chain just finished would start again.
  if (json* self = userSelf()) (*self)["guide"] = progressValue(*guideValue);
  if (type >= 1 && type <= 10)
    if (Node* button = noteButton[type].get()) removeAttentionMark(*button);
  // Types above GUIDE_OFFSET stand for finished starting chains. They have no popup of their own;
  // entering one looks for the next chain.
  if (type > GUIDE_OFFSET)
    initHandGuide();
  else
    guidePopup(type);
}

void GameGuide::guidePopup(int type) {
  // The bit is already set: a guide held back here counts as shown.
  if (type == GUIDE_TYPE_MARKET || IS_HAVE_GUIDE || showOutlinePopup() || showFailedPopup()) return;
  // Raised before the popup exists so that no other guide starts while the player reads. The close
  // clears it, and guildPopDescCallback raises it again if a hand follows.
  IS_HAVE_GUIDE = true;
  std::vector<std::string> texts;
  for (const std::string& key : guideTextKeys(type)) texts.push_back(uiText(key));
  engine::LifetimeToken alive = life_.token();
  SetGuideDesc(guideTextContent(texts, true), [this, alive, type] {
    if (alive) guildPopDescCallback(type);
  });
}

// Indexes without a range check; refreshGuide admits 1 to 10 only.
Node* GameGuide::markTarget(int type) const { return noteButton[type].get(); }

// Brings the marks in line with what is due, for one type or for 1 to 10. Types above 10, such as
// the wings, have no target here and are passed over.
void GameGuide::refreshGuide(std::optional<int> type) {
  if (!guideValue) return;
  const int from = type ? *type : 1;
  const int to = type ? *type : 10;
  for (int t = from; t <= to; ++t) {
    if (t < 1 || t > 10) continue;
    Node* target = markTarget(t);
    if (!target) continue;
    // Battle and map have no gate and would count as due until their bit is set, so they are
    // excluded by name.
    const bool due = t != GUIDE_TYPE_BATTLE && t != GUIDE_TYPE_MAP && checkGuide(t);
    if (!due) {
      // A button has one mark whoever set it: mMainButton5 and mMainButton6 are also marked by
      // freeMastry and newEquipHeroGuide, and the last call decides.
      removeAttentionMark(*target);
      continue;
    }
    if (hasAttentionMark(*target)) continue;
    const engine::Size s = target->getContentSize();
    switch (t) {
      case GUIDE_TYPE_FORGE:
        AddNewBigNoteEffEct(*target, false, Vec2(s.width * 0.5f, s.height * 0.8f));
        break;
      case GUIDE_TYPE_ARENA:
        break;  // the arena's due guide shows no mark
      case GUIDE_TYPE_SKILL:
      case GUIDE_TYPE_HERO:
        AddNewNoteEffect(*target, Vec2(81.6f, 81.6f));
        break;
      case GUIDE_TYPE_MARKET:
        AddNewNoteEffect(*target, Vec2(74, 76));
        break;
      case GUIDE_TYPE_SKILLUP:
      case GUIDE_TYPE_SKILLMASTER:
        AddNewNoteEffect(*target, Vec2(136.8f, 40));
        break;
      case GUIDE_TYPE_FASTFIGHT:
        AddNewNoteEffect(*target, Vec2(129.6f, 35));
        break;
      default:
        break;
    }
  }
}

// Shows one random hint after a lost fight. It gives way to a guide on screen, and its own flag in
// turn holds back guides until the hint is closed.
void GameGuide::pveFailedPopup() {
  const UiContext* ctx = currentUiContext();
  if (!ctx || !ctx->gameData || !ctx->gameData->loaded()) return;
  const json& hints = jsonx::arrayOrEmpty(ctx->gameData->getGameDataTable(), "hint");
  if (hints.empty() || showFailedPopup() || IS_HAVE_GUIDE) return;
  const size_t n = hints.size();
  // The distribution includes both ends, hence n - 1; the list is known not to be empty here, so
  // this cannot wrap around.
  size_t pick = deps_.randomIndex ? deps_.randomIndex(n) : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
  // Keeps an injected index inside the list.
  if (pick >= n) pick = n - 1;
  const json& entry = hints[pick];
  if (!entry.is_array() || entry.empty()) return;
  std::vector<Segment> segments;
  // Each piece names its text key in "d" and its colour in "t"; a missing "t" reads as 1, which is
  // white.
  for (const json& seg : entry)
    segments.push_back({uiText(jsonx::textOr(seg, "d")), hintColour(jsonx::numberOr(seg, "t", 1))});
  if (UiContext* mutableCtx = currentUiContext()) mutableCtx->showFailedPopup = true;
  // The popup kit's single "button_ok" closes the hint and clears showFailedPopup.
  CreateSmallPopupWithCancel(std::string("bedefeated"), segmentsContent(segments, false));
}

// ---- chained guide

void GameGuide::initHandGuide() {
  const json* self = userSelf();
  double value = self ? jsonx::numberOr(*self, "guide", 0) : 0;
  // Drops the bits of the one-shot guides. What remains has one bit per chain: 1 for the first, 2
  // for the second, 4 for the third.
  for (int i = 0; i < GUIDE_OFFSET; ++i) value = std::floor(value / 2);
  HandGuideValue = jsonx::integerOr<int>(value, 0) | skippedHandChains;
  // The chain that is due but that this build cannot carry through counts as done for this login only (nothing
  // is reported), so the next chain that can be done comes in its place, and the skipped one runs once its
  // screens are built.
  for (int chain = 0; chain < 3 && deps_.chainBuilt; ++chain) {
    // Stops at the first open chain that can be carried through. With the value 1 and the second
    // chain not built, the value becomes 3 and the third chain is looked at next.
    if (HandGuideValue & (1 << chain)) continue;
    if (deps_.chainBuilt(chain)) break;
    HandGuideValue |= 1 << chain;
  }
  // 7 is all three chain bits together.
  IsHandGuideEnd = HandGuideValue >= 7;
  resetHandGuide();
}

// Offers the intro of the next chain, or takes the hand off the start buttons when no chain may
// run now.
void GameGuide::resetHandGuide() {
  if (IsHandGuideEnd || IS_HAVE_GUIDE || showOutlinePopup() || showFailedPopup()) {
    for (const char* name : kChainStartButtons) setHandEffect(frameNode(name), false);
    return;
  }
  // Value 3 waits for setArrGuide, since the third chain also needs the arena to be open.
  if (HandGuideValue != 0 && HandGuideValue != 1) return;
  // Copied because the popup stays open for as long as the player likes, and the closing callback
  // must start the chain whose text was shown.
  const int value = HandGuideValue;
  engine::LifetimeToken alive = life_.token();
  initHandePopGuide(value, [this, alive, value] {
    if (!alive) return;
    // The close has just cleared the flag; it is raised again for the whole time the hand leads.
    IS_HAVE_GUIDE = true;
    const char* target = value == 0 ? "mMainButton3" : "mMainButton2";
    HandGuideStep = value == 0 ? 11 : 21;
    // The other start buttons must give up their hand first: setHandEffect adds none while a valid
    // one stands elsewhere.
    for (const char* name : kChainStartButtons)
      if (std::string(name) != target) setHandEffect(frameNode(name), false);
    Node* button = frameNode(target);
    if (!button) return endChainWithoutTarget(false);
    setHandEffect(button, true);
  });
}

void GameGuide::initHandePopGuide(int /*id*/, std::function<void()> callback) {
  std::vector<std::string> texts;
  for (const std::string& key : chainIntroKeys(HandGuideValue)) texts.push_back(uiText(key));
  IS_HAVE_GUIDE = true;
  SetGuideDesc(guideTextContent(texts, true), std::move(callback));
}

void GameGuide::setArrGuide() {
  // Needs a fight number of at least 1000 and exactly the first two chains done.
  if (!CheckArena(gateInputs()) || HandGuideValue != 3) return;
  engine::LifetimeToken alive = life_.token();
  initHandePopGuide(0, [this, alive] {
    if (!alive) return;
    // The popup's close has cleared IS_HAVE_GUIDE, and it stays clear while the hand points at the arena.
    HandGuideStep = 31;
    Node* button = frameNode("mArenaButton");
    if (!button) return endChainWithoutTarget(false);
    setHandEffect(button, true);
  });
}

// Called by a screen with its step and button. The button gets the hand if the chain stands at
// that step and loses it otherwise; a null button matters only when it is the one due.
void GameGuide::setHandGuide(int step, Node* button) {
  if (IsHandGuideEnd) return;
  const bool here = HandGuideStep == step;
  if (here && !button) return endChainWithoutTarget(false);
  setHandEffect(button, here);
}

// Advances the chain on a press: 11 goes to 12, 12 to 13, and 13 ends it. A press on a step that
// is not current clears the guide layer but leaves the counter.
void GameGuide::handStepClick(int step, Node* button) {
  if (IsHandGuideEnd) return;
  clearGuideLayer();
  if (HandGuideStep != step) return;
  if (button) button->removeChildByTag(HAND_EFFECT_TAG);
  if (isLastChainStep(step)) {
    // Must come before GuideEnter, which refuses while a guide is up; the finished chain would
    // then not be recorded.
    IS_HAVE_GUIDE = false;
    // The tens digit picks the bit: step 22 enters GUIDE_OFFSET + 2.
    GuideEnter(GUIDE_OFFSET + step / 10);
    // GuideEnter may have opened the next intro by now, but that chain sets its step only when the
    // popup is tapped, so this zero overwrites nothing.
    HandGuideStep = 0;
  } else {
    HandGuideStep = step + 1;
  }
}

void GameGuide::skipHandChain(int step) {
  if (IsHandGuideEnd || HandGuideStep != step) return;
  // Step 21 gives chain 1, the second bit.
  const int chain = step / 10 - 1;
  if (chain < 0 || chain > 2) return;
  engine::logLine("guide: this chain offers the player no press that can succeed; it is skipped for this login");
  clearGuideLayer();
  IS_HAVE_GUIDE = false;
  HandGuideStep = 0;
  // Remembered apart from the progress, because initHandGuide recomputes its value from the player
  // record and would otherwise offer the same chain again.
  skippedHandChains |= 1 << chain;
  initHandGuide();
}

void GameGuide::endHandChainAsDone(int step) {
  if (IsHandGuideEnd || HandGuideStep != step || step < 11 || step > 32) return;
  constexpr std::array<int, 3> kLastSteps = {13, 22, 32};
  // Step 12 gives index 0 and thus 13. The range test above keeps the index within 0 to 2.
  const int last = kLastSteps[static_cast<size_t>(step / 10 - 1)];
  engine::logLine("guide: what this chain leads to is already done; the chain ends");
  // Jumps to the last step so that handStepClick accepts it and takes the normal end, with report
  // and start of the next chain.
  HandGuideStep = last;
  handStepClick(last);
}

// Ends the guidance without a report. A starting chain keeps its bit clear and can come back with
// the next initHandGuide; a feature's bit was set when its popup opened, so that one does not
// return.
void GameGuide::endChainWithoutTarget(bool perFeature) {
  engine::logLine("guide: the screen or button of this step is not there; the chain ends");
  clearGuideLayer();
  IS_HAVE_GUIDE = false;
  if (perFeature)
    MyHandGuideStep = 0;
  else
    HandGuideStep = 0;
}

// ---- per-feature chains

void GameGuide::guildPopDescCallback(int type) {
  for (const FeatureHand& hand : kFeatureHands) {
    if (hand.type != type) continue;
    IS_HAVE_GUIDE = true;
    if (deps_.featureBuilt && !deps_.featureBuilt(type)) return endChainWithoutTarget(true);
    // A row with step 0 is a single hand without further steps, and the counter is left alone.
    if (hand.step) MyHandGuideStep = hand.step;
    Node* button = screenNode(hand.target);
    if (!button) return endChainWithoutTarget(true);
    setHandEffect(button, true);
    return;
  }
}

// The counterpart of setHandGuide for the feature steps, working on MyHandGuideStep.
void GameGuide::setMyHandGuide(int step, Node* button) {
  IS_HAVE_GUIDE = true;
  const bool here = MyHandGuideStep == step;
  if (here && !button) return endChainWithoutTarget(true);
  setHandEffect(button, here);
}

void GameGuide::handMyStepClick(int step, Node* button) {
  clearGuideLayer();
  if (MyHandGuideStep != step) return;
  if (button) button->removeChildByTag(HAND_EFFECT_TAG);
  // Nothing is reported at the end, unlike in handStepClick, because GuideEnter already reported
  // the guide before its popup.
  if (isLastFeatureStep(step)) {
    IS_HAVE_GUIDE = false;
    MyHandGuideStep = 0;
  } else {
    MyHandGuideStep = step + 1;
  }
}

// ---- hand and mask

void GameGuide::setHandEffect(Node* button, bool on) {
  if (!button) return;
  if (!on) {
    // Only a button that carries the marker may clear the layer. Switching off some other button
    // leaves the hand where it points.
    if (!button->getChildByTag(HAND_EFFECT_TAG)) return;
    button->removeChildByTag(HAND_EFFECT_TAG);
    clearGuideLayer();
    return;
  }
  engine::Layer* layer = guideLayer(true);
  if (!layer) return;
  dropStaleHand(*layer);
  // A valid hand, here or on another button, stays; the new request is dropped.
  if (layer->getChildByTag(HAND_EFFECT_TAG)) return;
  // A hand that stepped aside for another button is replaced: it stands nowhere.
  if (Node* waiting = handButton_.get(); waiting && waiting != button) waiting->removeChildByTag(HAND_EFFECT_TAG);
  // The empty child marks the button as pointed at. It stays while the hand steps aside, and its
  // removal tells the watch to give up.
  if (!button->getChildByTag(HAND_EFFECT_TAG)) button->addChild(std::make_unique<Node>(), 0, HAND_EFFECT_TAG);
  handButton_ = engine::WeakHandle<Node>(button);
  // An undecided answer counts as free for the first placing. For a covered button no hand is made
  // now, and the watch adds it once the button is free.
  if (canPress(*button).value_or(true)) placeHand(*button);
  // One timer serves whichever button is current, since watchHand reads handButton_ on each run.
  if (!handWatch_) {
    engine::LifetimeToken alive = life_.token();
    handWatch_ = engine::director().scheduler().schedule(
        [this, alive](float) {
          if (alive) watchHand();
        },
        alive, kHandWatchSeconds);
  }
}

void GameGuide::placeHand(Node& button) {
  engine::Layer* layer = guideLayer(true);
  if (!layer || layer->getChildByTag(HAND_EFFECT_TAG)) return;
  const Vec2 world =
      button.getParent() ? button.getParent()->convertToWorldSpace(button.getPosition()) : button.getPosition();
  // Starts 20 right of and 20 below the button's position; the move by (-20, 20) then ends exactly
  // on it.
  const Vec2 start = layer->convertToNodeSpace(world) + Vec2(20, -20);
  loadGuideSheet();
  auto hand = std::make_unique<engine::Sprite>("pic_hand1.png");
  hand->setAnchorPoint({0.2f, 0.8f});
  hand->setScale(0.8f);
  hand->setPosition(start);
  // It points by itself, over and over: a decoration.
  hand->setAmbientRate(kHandStepsPerSecond);
  engine::Sprite* h = hand.get();  // the loop belongs to the hand and ends with it
  // One round lasts 1.9 s. After fading out, the hand jumps back and regains full opacity while
  // hidden, so the return is not seen.
  hand->runAction(engine::repeatForever(engine::sequence(
      engine::moveBy(0.8f, Vec2(-20, 20)), engine::delayTime(0.1f),
      engine::callFunc([h] { h->setSpriteFrame("pic_hand2.png"); }), engine::delayTime(0.3f),
      engine::callFunc([h] { h->setSpriteFrame("pic_hand1.png"); }), engine::delayTime(0.3f), engine::fadeOut(0.2f),
      engine::place(start), engine::hide(), engine::fadeTo(0, 255), engine::delayTime(0.2f), engine::show())));
  layer->addChild(std::move(hand), 1, HAND_EFFECT_TAG);
  // The mask is laid with the hand and removed with it, so the hole matches the pointed button.
  vydTest(button);
}

void GameGuide::removeHandAndMask(engine::Layer& layer) {
  layer.removeChildByTag(HAND_EFFECT_TAG);
  for (int tag : kMaskTags) layer.removeChildByTag(tag);
}

bool GameGuide::handShown() {
  engine::Layer* layer = guideLayer(false);
  return layer && layer->getChildByTag(HAND_EFFECT_TAG);
}

// Has three answers: true when a touch at the button's centre would reach it, false when it is
// hidden or covered, and none when only a pending request covers it and the hand should stay as it
// is.
std::optional<bool> GameGuide::canPress(const Node& button) {
  if (!getVisibleRecur(&button)) return false;
  // A button outside the running scene hears no touch to ask about (a screen built before it is shown).
  if (!button.isRunning()) return true;
  engine::EventDispatcher& events = engine::director().events();
  const engine::Size s = button.getContentSize();
  const Vec2 centre = button.convertToWorldSpace({s.width / 2, s.height / 2});
  if (events.reaches(button, centre)) return true;
  const engine::Layer* layer = guideLayer(false);
  // Climbs from the node that would take the touch to its ancestors, because the taker may be a
  // child deep inside the guide layer or the request blocker.
  for (const Node* n = events.takerBefore(button, centre); n; n = n->getParent()) {
    // The guide's own board or mask is no cover: the mask's hole is the button's, the board leaves by a tap.
    if (n == layer) return true;
    // A request's blocker or spinner goes with its reply: the hand neither comes nor goes for it.
    if (n->getName() == kRequestWaitName) return std::nullopt;
  }
  return false;
}

void GameGuide::watchHand() {
  engine::Layer* layer = guideLayer(false);
  Node* button = handButton_.get();
  if (!button || button->isCleanedUp() || !button->getChildByTag(HAND_EFFECT_TAG)) {
    // The pointed button went, or gave the hand up: a hand left standing would point at nothing.
    if (layer) removeHandAndMask(*layer);
    return stopHandWatch();
  }
  const std::optional<bool> free = canPress(*button);
  if (!free) return;
  const bool standing = layer && layer->getChildByTag(HAND_EFFECT_TAG);
  // Acts only on a change: a hand over a covered button goes, a missing hand over a free one comes
  // back. In the other two cases nothing is touched, so the animation does not restart.
  if (standing && !*free) {
    engine::logLine("guide: something stands over the pointed button; the hand steps aside until it is free");
    // The marker and handButton_ are kept on purpose here; they are what lets a later run bring
    // the hand back.
    removeHandAndMask(*layer);
  } else if (!standing && *free) {
    placeHand(*button);
  }
}

void GameGuide::stopHandWatch() {
  if (handWatch_) engine::director().scheduler().unschedule(handWatch_);
  // Zero means no timer, which setHandEffect tests before it schedules a new one.
  handWatch_ = 0;
  handButton_ = {};
}

void GameGuide::dropStaleHand(engine::Layer& layer) {
  if (!layer.getChildByTag(HAND_EFFECT_TAG)) return;
  Node* pointed = handButton_.get();
  if (pointed && !pointed->isCleanedUp() && pointed->getChildByTag(HAND_EFFECT_TAG)) return;
  // The pointed button went with its screen (a picker closed under the hand): the hand and the hole in the mask
  // would stand over nothing, and a new hand could never be made.
  removeHandAndMask(layer);
}

// Covers the layer with four dark rectangles around the button, arranged like a pinwheel so that
// they meet without overlapping; an overlap would look darker. In a 640x960 area, a 100x60 button
// at (300, 200) gives corners (0,0)-(350,170), (350,0)-(640,230), (250,230)-(640,960) and
// (0,170)-(250,960). The hole left is x 250 to 350, y 170 to 230.
void GameGuide::vydTest(Node& button) {
  engine::Layer* layer = guideLayer(true);
  if (!layer) return;
  // The position is taken as the button's middle, so the hole fits only a button anchored at its
  // centre.
  const Vec2 world =
      button.getParent() ? button.getParent()->convertToWorldSpace(button.getPosition()) : button.getPosition();
  const Vec2 p = layer->convertToNodeSpace(world);
  const float x = p.x, y = p.y;
  const float w = button.getContentSize().width, h = button.getContentSize().height;
  const float W = CommonSize.width, H = CommonSize.height;
  struct Corners {
    float x0, y0, x1, y1;
  };
  const std::array<Corners, 4> parts = {{{0, 0, x + w / 2, y - h / 2},
                                         {x + w / 2, 0, W, y + h / 2},
                                         {x - w / 2, y + h / 2, W, H},
                                         {0, y - h / 2, x - w / 2, H}}};
  for (size_t i = 0; i < parts.size(); ++i) {
    const Corners& c = parts[i];
    // A button at the edge of the area can give a negative width or height; it becomes an empty
    // mask.
    const engine::Size size(std::max(0.0f, c.x1 - c.x0), std::max(0.0f, c.y1 - c.y0));
    auto mask = std::make_unique<engine::ColorLayer>(engine::Color4{0, 0, 0, kMaskOpacity}, size);
    mask->setPosition(c.x0, c.y0);
    // The empty handler makes the mask take the touches that fall on it, leaving the hole as the
    // way through.
    SetTouchEventForLayer(*mask, [](const engine::Touch&) {});
    layer->addChild(std::move(mask), 0, kMaskTags[i]);
  }
}

// ---- attention-mark rules

Node* GameGuide::setButtonNote(Node* button, std::optional<bool> on, std::optional<Vec2> pos,
                               std::optional<float> scale) {
  // An absent value means that the state is not known, and the mark stays as it is.
  if (!button || !on) return nullptr;
  if (!*on) {
    removeAttentionMark(*button);
    return nullptr;
  }
  // An existing mark keeps its place and scale, and null tells the caller that no new one was
  // made.
  if (hasAttentionMark(*button)) return nullptr;
  const engine::Size s = button->getContentSize();
  Node* mark = AddNewNoteEffect(*button, pos.value_or(Vec2(s.width * 0.8f, s.height * 0.8f)));
  if (mark && scale) mark->setScale(*scale);
  return mark;
}

void GameGuide::setSmallMark(Node* button, bool on, Vec2 pos) {
  if (!button) return;
  if (on)
    AddNewNoteEffect(*button, pos);
  else
    removeAttentionMark(*button);
}

void GameGuide::SetBagFullEffect() {
  const json* self = userSelf();
  if (!self) return;
  GateInputs in = gateInputs();
  const double count = in.bagEquip ? static_cast<double>(in.bagEquip->size()) : 0;
  // The mark comes when the bag is exactly full: 50 items in 50 slots are enough.
  setSmallMark(frameNode("mMainButton4"), count >= jsonx::numberOr(*self, "bagslots", 0), Vec2(81.6f, 81.6f));
}

void GameGuide::freeMastry() {
  const json* self = userSelf();
  if (!self) return;
  const auto freeBook = jsonx::number(*self, "free_book");
  // A missing free_book differs from 0 and gives no mark; the level must be at least 50.
  const bool on = freeBook && *freeBook == 0 && jsonx::numberOr(*self, "level", 0) >= SKILL_MASTER_OPEN_LEVEL;
  setSmallMark(frameNode("mMainButton5"), on, Vec2(81.6f, 81.6f));
}

void GameGuide::newEquipGuide(const std::vector<double>& places) {
  setSmallMark(frameNode("mMainButton3"), !places.empty(), Vec2(81.6f, 81.6f));
}

void GameGuide::newEquipHeroGuide(const std::array<std::vector<double>, 3>& places) {
  bool any = false;
  for (size_t i = 0; i < places.size(); ++i) {
    Node* icon = frameNode("bt_hero_icon_" + std::to_string(i + 1));
    setSmallMark(icon, !places[i].empty(), Vec2(68, 68));
    // Counts the marks that really stand, not the lists, so a companion whose icon is absent does
    // not light the main button. It runs after setSmallMark, which has to update each of the three
    // icons.
    any = any || (icon && hasAttentionMark(*icon));
  }
  setSmallMark(frameNode("mMainButton6"), any, Vec2(81.6f, 81.6f));
}

void GameGuide::setActButtonNote() {
  if (!deps_.activityCanReward) return;
  const std::optional<bool> canReward = deps_.activityCanReward();
  // No answer yet leaves the mark unchanged, while false removes it.
  if (!canReward) return;
  Node* button = frameNode("mHomeActButton");
  if (!button) return;
  const engine::Size s = button->getContentSize();
  setSmallMark(button, *canReward, Vec2(s.width * 0.85f, s.height * 0.85f));
}

void GameGuide::setTaskButtonNote() {
  const json* tasks = deps_.userTasksInfo ? deps_.userTasksInfo() : nullptr;
  if (!tasks) return;
  Node* button = frameNode("mHomeTaskButton");
  if (!button) return;
  const json& daily = jsonx::objectOrEmpty(*tasks, "pre_task");
  const json& dailyTasks = jsonx::arrayOrEmpty(daily, "task_info");
  const json* main = deps_.userMainTasks ? deps_.userMainTasks() : nullptr;
  const json& mainTasks = main ? jsonx::arrayOrEmpty(*main, "task_info") : jsonx::arrayOrEmpty(json(), "");

  constexpr std::array<double, 5> kChestPoints = {20, 40, 60, 80, 100};
  const double points = jsonx::numberOr(daily, "activitys", 0);
  const json& claimed = jsonx::arrayOrEmpty(daily, "is_get_gift");
  bool chestDue = false;
  for (size_t i = 0; i < kChestPoints.size(); ++i) {
    const auto flag = i < claimed.size() ? jsonx::number(claimed[i]) : std::nullopt;
    // A chest is due when its points are reached and its flag is 0. With 45 points and the flags
    // 1, 0, 0, 0, 0 the second chest, at 40, is due. A missing or non-numeric flag does not count.
    if (points >= kChestPoints[i] && flag && *flag == 0) chestDue = true;
  }
  // Removed first because the kind may change between question and exclamation mark, and adding
  // does nothing while a mark stands.
  removeAttentionMark(*button);
  if (dailyTasks.empty() && mainTasks.empty() && !chestDue) return;

  bool claimable = false;
  for (const json& t : dailyTasks) claimable = claimable || jsonx::numberOr(t, "is_rewarded", 0) == 1;
  for (const json& t : mainTasks) {
    const json* r = jsonx::member(t, "is_rewarded");
    // Main tasks hold a boolean here where the daily ones hold a number, so each list has its own
    // test.
    claimable = claimable || (r && r->is_boolean() && r->get<bool>());
  }
  // An exclamation mark says that something can be collected, a question mark that there are only
  // tasks to look at.
  AddNewBigNoteEffEct(*button, !(claimable || chestDue));
}

bool GameGuide::IsNeedGroupNote() const {
  if (!CheckGroup(gateInputs())) return false;
  const std::optional<bool> signUp = deps_.groupCanSignUp ? deps_.groupCanSignUp() : std::nullopt;
  // A known sign-up answer decides alone, even when it is false; the player's own "group" value is
  // used only without one.
  if (signUp) return *signUp;
  const json* self = userSelf();
  return self && jsonx::numberOr(*self, "group", 0) == 1;
}

void GameGuide::setGroupButtonNote() {
  setSmallMark(frameNode("mHomeGroupButton"), IsNeedGroupNote(), Vec2(166.6f, 167.45f));
}

void GameGuide::setTalkNote(bool on) {
  if (Node* home = frameNode("mHomeTalkButton")) {
    const engine::Size s = home->getContentSize();
    if (on)
      AddPlainNoteMark(*home, Vec2(s.width * 0.85f, s.height * 0.85f), std::nullopt, 0);
    else
      removeAttentionMark(*home);
  }
  // The battle button is found through its own source and marked apart from the home button, so
  // either may be absent.
  if (Node* battle = deps_.battleTalkButton ? deps_.battleTalkButton() : nullptr) {
    if (on)
      AddPlainNoteMark(*battle, Vec2(50, 50), 0.85f, 0);
    else
      removeAttentionMark(*battle);
  }
}

void GameGuide::setTalkButtonNote(Node* button, bool on) {
  if (!button) return;
  const engine::Size s = button->getContentSize();
  if (on)
    AddPlainNoteMark(*button, Vec2(s.width * 0.9f, s.height * 0.8f), std::nullopt, 1);
  else
    removeAttentionMark(*button);
}

// ---- the run's guide

GameGuide* currentGameGuide() { return hasRun() ? run().findPart<GameGuide>() : nullptr; }
