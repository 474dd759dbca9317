/*
 * Builds the marks and effects as detached nodes and hands them to the father, which then owns
 * them, so the pointers returned here are only borrowed. The tag on the father's child is the
 * whole state: it answers whether a mark stands, blocks a second one and finds the one to remove.
 * The animated marks get their size first, then their sprites and endless actions, and are added
 * last. The frame effects take their frame count from the current UI context and go through one
 * shared check and add.
 */
#include "login/guide/attention_marks.h"

#include <utility>
#include <vector>

#include "core/data/edition_tables.h"
#include "engine/scene/actions.h"
#include "ui/ui_context.h"

namespace {

using engine::Vec2;

// Looked up among the mark's own children, not the button's, so it cannot collide with the guide
// tags on the button.
constexpr int kBigMarkRingTag = 1;
// The marks pulse by a few pixels a step at fifteen steps a second.
constexpr float kMarkStepsPerSecond = 15;

// The centre anchor makes a later setPosition place the middle of the mark. The size must be set
// here because the animations read it back to place their sprites.
std::unique_ptr<engine::Node> markNode(engine::Size size) {
  auto node = std::make_unique<engine::Node>();
  node->setContentSize(size);
  node->setAnchorPoint({0.5f, 0.5f});
  node->setTag(GUIDE_EFFECT_TAG);
  return node;
}

// Half the size puts the sprite in the middle: in a 46x46 mark it stands at (23, 23).
std::unique_ptr<engine::Sprite> centred(const std::string& frame, engine::Size in) {
  auto s = std::make_unique<engine::Sprite>(frame);
  s->setPosition(in.width / 2, in.height / 2);
  return s;
}

// The glow breathes; the ring flies outwards fading and snaps back: together they read as a pulse.
void animateSmallMark(engine::Node& mark) {
  mark.setAmbientRate(kMarkStepsPerSecond);
  engine::Size size = mark.getContentSize();
  auto* glow = mark.addChild(centred("eff_xiaotanhao2.png", size));
  // One round takes 2.3 s (1 up, 0.3 rest, 1 down) while the ring's takes 0.95 s, so the two drift
  // against each other instead of beating together.
  glow->runAction(engine::repeatForever(
      engine::sequence(engine::scaleTo(1.0f, 1.3f), engine::delayTime(0.3f), engine::scaleTo(1.0f, 1.0f))));
  mark.addChild(centred("pic_xiaotanhao.png", size));
  auto* ring = mark.addChild(centred("eff_xiaotanhao.png", size));
  ring->runAction(engine::repeatForever(
      engine::sequence(engine::spawn(engine::fadeOut(0.6f), engine::scaleTo(0.6f, 2.0f)), engine::delayTime(0.3f),
                       engine::spawn(engine::fadeIn(0.05f), engine::scaleTo(0.05f, 1.0f)))));
}

// With the 70x70 mark the sign rests at y 49 and drops to y 35. Only the sign loops; each drop
// makes a fresh ring at the centre, and one round takes 1.7 s.
void animateBigMark(engine::Node& mark, bool question) {
  mark.setAmbientRate(kMarkStepsPerSecond);
  engine::Size size = mark.getContentSize();
  const Vec2 top(size.width * 0.5f, size.height * 0.7f);
  const Vec2 centre(size.width * 0.5f, size.height * 0.5f);
  auto sign = std::make_unique<engine::Sprite>(question ? "pic_wenhao.png" : "pic_tanhao.png");
  sign->setPosition(top);
  auto* signNode = mark.addChild(std::move(sign));
  engine::Node* holder = &mark;  // the sign's actions die with the sign, which the holder owns
  const std::string ringFrame = question ? "eff_wenhao.png" : "eff_tanhao.png";
  signNode->runAction(engine::repeatForever(engine::sequence(
      engine::easeIn(engine::moveTo(0.1f, centre), 2.0f), engine::callFunc([holder, ringFrame, centre] {
        // Taking the old ring off before adding one keeps a single ring under the tag, whatever
        // the end of the previous round left; in the first round there is nothing to remove.
        holder->removeChildByTag(kBigMarkRingTag);
        auto ring = std::make_unique<engine::Sprite>(ringFrame);
        ring->setPosition(centre);
        auto* r = holder->addChild(std::move(ring), 0, kBigMarkRingTag);
        // The fade lasts as long as the 0.6 s pause that follows, so the ring is invisible before
        // the sign starts to rise. The faded node itself goes at the end of the round.
        r->runAction(engine::spawn(engine::fadeOut(0.6f), engine::scaleTo(0.6f, 2.0f)));
      }),
      engine::delayTime(0.6f), engine::easeInOut(engine::moveTo(1.0f, top), 2.0f),
      engine::callFunc([holder] { holder->removeChildByTag(kBigMarkRingTag); }))));
}

// Takes a pointer to the table's field so that one lookup serves the three effects. Without a
// context or an edition it gives 0, and CommonAddEffect then shows a still first frame.
int effectFrames(int EffectFrames::*count) {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->edition ? ctx->edition->EFFECT_FRAMES.*count : 0;
}

engine::Node* addEffectOnce(engine::Node& father, Vec2 pos, const std::string& prefix, int count, float delay, int tag,
                            int z) {
  // Tested before anything is built: an effect already running keeps its place and its phase, and
  // the null tells the caller that nothing was added.
  if (father.getChildByTag(tag)) return nullptr;
  auto effect = CommonAddEffect(prefix, count, delay, tag, true);
  effect->setPosition(pos);
  return father.addChild(std::move(effect), z, tag);
}

}  // namespace

bool hasAttentionMark(const engine::Node& button) { return button.getChildByTag(GUIDE_EFFECT_TAG) != nullptr; }

bool removeAttentionMark(engine::Node& button) {
  if (!hasAttentionMark(button)) return false;
  button.removeChildByTag(GUIDE_EFFECT_TAG);
  return true;
}

// Without a position the mark stays where a new node stands, so the caller has to place it through
// the returned pointer.
engine::Node* AddNewNoteEffect(engine::Node& father, std::optional<Vec2> position) {
  if (hasAttentionMark(father)) return nullptr;
  auto mark = markNode(kSmallMarkSize);
  if (position) mark->setPosition(*position);
  animateSmallMark(*mark);
  return father.addChild(std::move(mark), kMarkZOrder, GUIDE_EFFECT_TAG);
}

engine::Node* AddNewBigNoteEffEct(engine::Node& father, bool question, std::optional<Vec2> pos) {
  if (hasAttentionMark(father)) return nullptr;
  auto mark = markNode(kBigMarkSize);
  engine::Size fs = father.getContentSize();
  // A 100x50 father puts the centre of the mark at (50, 35) when no position is given.
  mark->setPosition(pos.value_or(Vec2(fs.width * 0.5f, fs.height * 0.7f)));
  animateBigMark(*mark, question);
  return father.addChild(std::move(mark), kMarkZOrder, GUIDE_EFFECT_TAG);
}

// It carries the same tag as the animated marks, so either kind keeps the other off the button and
// removeAttentionMark takes off both. Its z comes from the caller instead of kMarkZOrder.
engine::Node* AddPlainNoteMark(engine::Node& father, Vec2 pos, std::optional<float> scale, int z) {
  if (hasAttentionMark(father)) return nullptr;
  auto mark = std::make_unique<engine::Sprite>("pic_xiaotanhao.png");
  mark->setPosition(pos);
  if (scale) mark->setScale(*scale);
  return father.addChild(std::move(mark), z, GUIDE_EFFECT_TAG);
}

std::unique_ptr<engine::Sprite> CommonAddEffect(const std::string& prefix, int count, float delay,
                                                std::optional<int> tag, bool loop) {
  auto sprite = std::make_unique<engine::Sprite>(prefix + "1.png");
  if (tag) sprite->setTag(*tag);
  // A count of 0 or less starts no action, which leaves the sprite on its first frame.
  if (count > 0) {
    engine::Animation anim;
    // Frame names count from 1: prefix "a_" and count 3 give a_1.png, a_2.png and a_3.png.
    for (int i = 1; i <= count; ++i) anim.frames.push_back(prefix + std::to_string(i) + ".png");
    anim.delayPerUnit = delay;
    // A loop count of 0 stands for endless play.
    anim.loops = loop ? 0 : 1;
    sprite->runAction(engine::animate(std::move(anim)));
  }
  return sprite;
}

// The three effects have tags of their own, so they can stand on one father together. At 0.06 s a
// frame, ten frames would make a round of 0.6 s.
engine::Node* AddMasterEffect(engine::Node& father, Vec2 pos) {
  return addEffectOnce(father, pos, "effect_master_", effectFrames(&EffectFrames::master), 0.06f, MASTER_EFFECT_TAG, 4);
}

engine::Node* AddGlyphMasterEffect(engine::Node& father, Vec2 pos) {
  return addEffectOnce(father, pos, "effect_master_d_", effectFrames(&EffectFrames::glyph_master), 0.1f,
                       D_MASTER_EFFECT_TAG, 5);
}

engine::Node* AddAllyAuraEffect(engine::Node& father, Vec2 pos) {
  return addEffectOnce(father, pos, "effect_guanghuan_", effectFrames(&EffectFrames::ally_aura), 0.1f, ALLY_AURA_TAG,
                       5);
}
