#pragma once
// The player's figure on the equipment tab, drawn the way the edition wants it: "VEX" puts the figure over a
// sect background with particle effects and loops the wind animation from level 40; "ORR" sets the sect's body
// picture behind the figure and adds wings and two glows from level 40; "DUN" adds wings from level 40 whose look
// follows the wing level in five tiers. Built once, at the tab's first entry; only the "DUN" wing is redrawn
// later (when the wing screen is closed by its back button).
#include <array>
#include <string>

#include "engine/layout/timeline_player.h"
#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"

class EditionTables;

// The player may open the wing screen, and the figure wears wings or the wind loop, from this level on.
inline constexpr double kWingLevel = 40;

// The nodes of the equipment tab's layout that the avatar uses, and the figure it made.
struct AvatarNodes {
  engine::Node* lyUserBg = nullptr;
  engine::Node* ly_anim = nullptr;
  engine::Node* ly_anim_fire = nullptr;
  std::array<engine::Node*, 4> lyBodyPartical{};  // index = sect
  engine::Sprite* im_class_icon = nullptr;
  engine::Sprite* mEquipLayerBody = nullptr;
  engine::TimelinePlayer* timeline = nullptr;
  // The figure (kept for the "DUN" wing redraw).
  engine::Node* spineboy = nullptr;
};

// sect x 2 - sex + 1: 1 sect 1 male, 2 sect 1 female ... 6 sect 3 female; 0 for a sect or sex out of range.
int avatarIndex(int sect, int sex);
// The "DUN" wing tier: 0 below level 40; by wing level 0-10 tier 1 ... 41-50 tier 5; above 50 tier 0.
int dunWingTier(double playerLevel, double wingLevel);

// The tag of the "DUN" wing on the body picture.
inline constexpr int kDunWingTag = 2;

void playSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level);
void setupBodyBg(AvatarNodes& tab, const EditionTables& tables, int sect, int sex);
void playOrrSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level);
void playDunSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level,
                           double wingLevel);
// Replaces the "DUN" wing by the one of the tier now; nothing outside "DUN" (the caller checks the edition).
void setDunWingSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level,
                              double wingLevel);
