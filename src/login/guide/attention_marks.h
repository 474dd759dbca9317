#pragma once
// Attention marks and the guide module's small frame effects.
//
// An attention mark (`AttentionMark`) is the animated exclamation or question mark that sits on a button while
// something behind it waits for the player. It is a child of the button tagged GUIDE_EFFECT_TAG, and a button
// carries at most one: every function here that adds a mark first looks for a child with that tag and adds
// nothing when one is there; removal is by the tag. Marks are purely visual; nothing reads them back except to
// avoid a second mark.
//
// The effects (artifact and glyph frames, the companion aura) are frame animations played from the sprite-frame
// cache with the frame counts of the edition's EFFECT_FRAMES table; each stands at most once on its father.
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/types.h"

// Node tags of the guide module.
inline constexpr int GUIDE_EFFECT_TAG = 1112;     // attention mark (also the level-up effect)
inline constexpr int MASTER_EFFECT_TAG = 1113;    // artifact frame effect
inline constexpr int D_MASTER_EFFECT_TAG = 1114;  // glyph frame effect
inline constexpr int HAND_EFFECT_TAG = 1115;      // hand pointer and its marker on the pointed button
inline constexpr int ALLY_AURA_TAG = 1116;        // companion aura effect

// Small and big marks stand above the button's own children.
inline constexpr int kMarkZOrder = 20;

inline constexpr engine::Size kSmallMarkSize{46, 46};
inline constexpr engine::Size kBigMarkSize{70, 70};

bool hasAttentionMark(const engine::Node& button);
// Removes the button's mark; false when it had none.
bool removeAttentionMark(engine::Node& button);

// The small mark: a 46x46 node anchored at its centre with a pulsing glow, the exclamation mark and a growing
// ring. Placed at position when given. Null when the father already has a mark.
engine::Node* AddNewNoteEffect(engine::Node& father, std::optional<engine::Vec2> position = std::nullopt);
// The big mark: a 70x70 node whose exclamation (or question) mark drops, rings and rises again for ever; at pos,
// by default 0.5 and 0.7 of the father's content size. Null when the father already has a mark.
engine::Node* AddNewBigNoteEffEct(engine::Node& father, bool question, std::optional<engine::Vec2> pos = std::nullopt);
// The plain mark of the chat buttons: the exclamation sprite alone, at pos, scaled when scale is given, at z.
// Null when the father already has a mark.
engine::Node* AddPlainNoteMark(engine::Node& father, engine::Vec2 pos, std::optional<float> scale, int z);

// A sprite showing prefix + "1.png" that plays prefix + "1.png" .. prefix + count + ".png" at delay seconds a
// frame, once or (loop) for ever; tagged with tag when given. The caller adds it to a parent.
std::unique_ptr<engine::Sprite> CommonAddEffect(const std::string& prefix, int count, float delay,
                                                std::optional<int> tag, bool loop);

// Once per father: the artifact frame effect (z 4), the glyph frame effect (z 5) and the companion aura (z 5), at
// pos. Each returns the new effect, or null when the father already has one of its kind.
engine::Node* AddMasterEffect(engine::Node& father, engine::Vec2 pos);
engine::Node* AddGlyphMasterEffect(engine::Node& father, engine::Vec2 pos);
engine::Node* AddAllyAuraEffect(engine::Node& father, engine::Vec2 pos);
