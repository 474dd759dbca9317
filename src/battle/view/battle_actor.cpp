/*
 * Draws one fighter and keeps its running HP, SP and states as changes are fed in. The constructor
 * builds the nodes for one side, placing them through x(), which mirrors offsets about the middle.
 * hpChange and spChange add to the running values and redraw the bars, with floating numbers for
 * HP changes and SP gains. ReduceRound and deleteState count states down and finish in
 * dropExpired, which removes ended ones and redraws the line; AddState edits just the list, so its
 * change shows at the next updateState.
 */
#include "battle/view/battle_actor.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/scene/actions.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/sprite.h"
#include "ui/toolkit/text_helpers.h"

namespace {

constexpr engine::Color3 kStateGood = COLOR_GREEN;  // ids up to 10
constexpr engine::Color3 kStateBad = COLOR_RED;     // ids above 10
constexpr float kSmallFont = FontSize1;

std::string count(double v) { return jsonx::numberText(v); }

// Where a floating number starts and how far it rises, in shares of the widget's own box (the same on both
// sides: the widget is mirrored, its box is not).
constexpr float kFloatStartX = 0.3f;
constexpr float kFloatStartY = 0.2f;
// In the 240 by 80 box a number starts at (72, 16) and rises by 60.
constexpr float kFloatRise = 0.75f;

// A bar's share of its maximum; a maximum of 0 (or none) draws an empty bar.
float percentOf(double value, const std::optional<double>& maximum) {
  // 30 of 120 gives 25, and a negative value counts as 0.
  if (!maximum || !(*maximum > 0)) return 0;
  return static_cast<float>(std::max(value, 0.0) * 100 / *maximum);
}

}  // namespace

// Ids 9, 10 and those outside 1 to 19 have no name. Without a MultiLan function the text key
// itself is the name.
std::string buffDisplayName(int id, const ActorLooks& looks) {
  if (id < 1 || id > 19 || id == 9 || id == 10) return {};
  std::string key = "BA_buffName_" + std::to_string(id);
  return looks.MultiLan ? looks.MultiLan(key) : key;
}

// Removes at most one entry per call, so callers repeat it until it answers true, as dropExpired
// does.
bool BattleActorTest(std::vector<ActorState>& states) {
  auto it = std::find_if(states.begin(), states.end(), [](const ActorState& s) { return s.round <= 0; });
  if (it == states.end()) return true;
  states.erase(it);
  return false;
}

BattleActor::BattleActor(const std::string& side, int fighterType, ActorLooks looks) : looks_(std::move(looks)) {
  setContentSize(ACTOR_SIZE);
  actorType = fighterType;
  // Returning here leaves built_ false and the node pointers null, which is why the drawing
  // methods check one or the other first.
  if (side != "left" && side != "right") return;
  built_ = true;
  // type is the sign that x() multiplies by, so it must be set before the first node is placed:
  // x(12) is 108 on the left and 132 on the right.
  type = side == "left" ? ACTOR_SIDE_LEFT : ACTOR_SIDE_RIGHT;
  bNeedSp = fighterType == 1 || fighterType == 2;
  const bool right = type == ACTOR_SIDE_RIGHT;

  if (bNeedSp) {
    auto* back = addChild(std::make_unique<engine::Sprite>("board_sp.png"));
    back->setPosition(x(12), 12);
    back->setFlippedX(right);
    spBar = addChild(std::make_unique<engine::ProgressBar>("pic_sp.png"));
    spBar->setPosition(x(3), 21);
    spBar->setPercentage(100);
    // The half turn mirrors this bar for the right side; the HP bar is given a fill direction
    // instead.
    if (right) spBar->setRotation(180);
  }
  auto* hpBack = addChild(std::make_unique<engine::Sprite>("board_bloodname.png"));
  hpBack->setPosition(x(6), 40);
  hpBack->setFlippedX(right);
  hpBar = addChild(std::make_unique<engine::ProgressBar>(
      "pic_blood.png", right ? engine::BarDirection::RightToLeft : engine::BarDirection::LeftToRight));
  hpBar->setPosition(x(3), 41);
  hpBar->setPercentage(100);
  hpLabel = addChild(std::make_unique<engine::Label>("", kSmallFont));
  hpLabel->setPosition(x(5), 40);

  headSprite = addChild(std::make_unique<engine::Sprite>("board_head.png"));
  headSprite->setPosition(x(130), 40);
  headSprite->setScale(0.75f);
  auto* frame = addChild(std::make_unique<engine::Sprite>("frame_head.png"));
  frame->setPosition(x(130), 40);
  frame->setScale(0.73f);
  // The badge is a child of the frame, so it takes on the frame's scale and is placed in the
  // frame's own coordinates.
  bossSprite = frame->addChild(std::make_unique<engine::Sprite>("wordboard_boss.png"));
  bossSprite->setPosition(frame->getContentSize().width / 2, 0);
  bossSprite->setVisible(false);
  hitSprite = addChild(std::make_unique<engine::Sprite>("hiteffect_05.png"));
  hitSprite->setPosition(x(130), 48);
  hitSprite->setVisible(false);
  deathSprite = addChild(std::make_unique<engine::Sprite>("title_dead.png"));
  deathSprite->setPosition(x(130), 40);
  deathSprite->setVisible(false);

  nameLabel = addChild(std::make_unique<engine::Label>("name", 16));
  nameLabel->setAnchorPoint({right ? 1.0f : 0.0f, 0.5f});
  nameLabel->setPosition(x(77), 63);
  stateLayer = addChild(std::make_unique<engine::Node>());
  stateLayer->setPosition(x(80), bNeedSp ? -5 : 8);
}

// The first maximum also fills the current HP when none is set. A later one leaves the current HP
// as it is, and the bar follows at the next updateHp.
void BattleActor::setMaxHp(double v) {
  maxHp = v;
  if (!hp) {
    hp = v;
    updateHp();
  }
}

void BattleActor::setMaxSp(double v) {
  maxSp = v;
  if (!sp) {
    sp = v;
    updateSp();
  }
}

void BattleActor::setHead(const std::string& frame) {
  if (headSprite) headSprite->setSpriteFrame(frame);
}

void BattleActor::setLevelAndName(double level, const std::string& n) {
  name = n;
  if (nameLabel) nameLabel->setString("Lv." + count(level) + " " + n);
}

void BattleActor::setActorBoss() {
  if (bossSprite) bossSprite->setVisible(true);
}

// Only the display stops at 0; hp itself may go below. At -20 of 100 the label reads 0/100 with
// the death mark, and a heal of 50 then gives 30 and hides the mark.
void BattleActor::updateHp() {
  if (!built_) return;
  double now = hp.value_or(0);
  hpLabel->setString(count(std::max(now, 0.0)) + "/" + count(maxHp.value_or(0)));
  deathSprite->setVisible(now <= 0);
  hpBar->setPercentage(percentOf(now, maxHp));
}

// spBar exists only when bNeedSp is set, so this check also guards the pointer.
void BattleActor::updateSp() {
  if (!built_ || !bNeedSp) return;
  spBar->setPercentage(percentOf(sp.value_or(0), maxSp));
}

// A delta of 0 counts as recovery: it floats "+0" and plays no hit. crit matters only for a
// negative delta.
void BattleActor::hpChange(double delta, bool crit) {
  hp = hp.value_or(0) + delta;
  if (delta >= 0) {
    note(FONT_TYPE_HP_RECOVER, delta);
  } else {
    note(crit ? FONT_TYPE_CRIT : FONT_TYPE_DAMAGE, delta);
    hitAction();
  }
  updateHp();
}

void BattleActor::spChange(double delta) {
  sp = sp.value_or(0) + delta;
  if (delta > 0) note(FONT_TYPE_SP_RECOVER, delta);
  updateSp();
}

// cost is a positive amount to subtract, and no number floats for it.
void BattleActor::useSkill(double cost) {
  if (!bNeedSp) return;
  sp = sp.value_or(0) - cost;
  updateSp();
}

// Waits 0.2 seconds, rises for 1, stays for 1 and then removes itself, so several numbers can be
// on screen together without any being tracked.
void BattleActor::floatNode(std::unique_ptr<engine::Node> node) {
  const engine::Size size = getContentSize();
  node->setPosition(size.width * kFloatStartX, size.height * kFloatStartY);
  engine::Node* n = addChild(std::move(node), 10);
  n->runAction(engine::sequence(engine::delayTime(0.2f), engine::moveBy(1.0f, {0, size.height * kFloatRise}),
                                engine::delayTime(1.0f), engine::removeSelf()));
}

void BattleActor::noteMiss() {
  if (!built_) return;
  auto miss = std::make_unique<engine::Sprite>("miss.png");
  miss->setScale(1.5f);
  floatNode(std::move(miss));
  hitAction();
}

// The sign is written here and the size comes from fabs, so -35 reads "-35" with a single minus.
// Font types count from 1, the font array from 0.
void BattleActor::note(int fontType, double value) {
  static const char* const kFonts[] = {"hurtnumber", "critnumber", "hpnumber", "spnumber"};
  if (!built_ || fontType < 1 || fontType > 4) return;
  std::string text = value >= 0 ? "+" + count(value) : "-" + count(std::fabs(value));
  auto label = std::make_unique<engine::BitmapLabel>(text, kFonts[fontType - 1]);
  label->setFallbackFontSize(24);
  label->setScale(fontType == FONT_TYPE_CRIT ? 1.8f : 1.5f);
  label->setName("floatingNumber");
  floatNode(std::move(label));
}

void BattleActor::hitAction() {
  if (!built_) return;
  // The sign of type makes the left fighter jerk 4 to the left and the right one 4 to the right,
  // away from each other.
  const float out = 4.0f * static_cast<float>(type);
  stopActionByTag(kHitMoveTag);
  auto move = engine::sequence(engine::moveBy(0.1f, {out, 0}), engine::moveBy(0.1f, {-out, 0}));
  move->setTag(kHitMoveTag);
  runAction(std::move(move));
  engine::Animation frames;
  for (int j = 1; j <= looks_.hitEffectFrames; ++j) frames.frames.push_back("hiteffect_0" + std::to_string(j) + ".png");
  frames.delayPerUnit = 0.05f;
  // Stopping the earlier run also drops its pending hide, which would otherwise cut the new
  // animation short.
  hitSprite->stopAllActions();
  hitSprite->setVisible(true);
  hitSprite->runAction(engine::sequence(engine::animate(std::move(frames)), engine::hide()));
}

// The list holds one entry per id. A state with 2 rounds left becomes 3 when given 3 and stays at
// 2 when given 1.
void BattleActor::AddState(int id, int rounds) {
  auto it = std::find_if(state.begin(), state.end(), [id](const ActorState& s) { return s.state == id; });
  if (it == state.end()) {
    if (state.size() >= kActorStatesMost) return;
    state.push_back({id, buffDisplayName(id, looks_), rounds, id == 16 || id == 17});
  } else if (rounds >= it->round) {
    it->round = rounds;  // a shorter new duration never shortens a state
  }
}

void BattleActor::dropExpired() {
  while (!BattleActorTest(state)) {
  }
  updateState();
}

// States lose one round when the fight's round number rises, however far it jumps; from 2 to 5
// still takes one. A repeated or lower number takes none, but is stored as the new base. States
// with bPre are passed over and count down through deleteState.
void BattleActor::ReduceRound(int fightRound) {
  if (fightRound > round) {
    for (ActorState& s : state) {
      if (!s.bPre) --s.round;
    }
  }
  round = fightRound;
  dropExpired();
}

// Takes one round off the state rather than removing it outright; it leaves the list once it
// reaches 0.
void BattleActor::deleteState(int id) {
  for (ActorState& s : state) {
    if (s.state == id) --s.round;
  }
  dropExpired();
}

void BattleActor::updateState() {
  if (!built_) return;
  stateLayer->removeAllChildren();
  stateText.clear();
  auto line = std::make_unique<engine::RichText>();
  // Layout is held back until all pieces and the summed width are in, so the line is laid out
  // against its final size.
  line->setLayoutDeferred(true);
  float width = 0;
  for (const ActorState& s : state) {
    // AddState can store an entry with no rounds left; it stays undrawn until dropExpired removes
    // it.
    if (s.round <= 0) continue;
    const engine::Color3 colour = s.state <= 10 ? kStateGood : kStateBad;
    std::string inner = s.name + std::to_string(s.round);
    line->pushText("[", kSmallFont, engine::kWhite);
    line->pushText(inner, kSmallFont, colour);
    line->pushText("]", kSmallFont, engine::kWhite);
    stateText += "[" + inner + "]";
    width += 3 + static_cast<float>(GetWidth("[" + inner + "]", kSmallFont));
  }
  line->setFixedSize({width, 40});
  line->setLayoutDeferred(false);
  line->setAnchorPoint({type == ACTOR_SIDE_RIGHT ? 1.0f : 0.5f, 0.5f});
  stateLayer->addChild(std::move(line));
}
