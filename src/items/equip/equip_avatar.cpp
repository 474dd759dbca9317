/*
 * Builds the player's figure from skeletons, particle systems and sprite frames and hangs the
 * parts on layout nodes handed over in AvatarNodes. The figure functions turn sect and sex into an
 * index from 1 to 6, read the edition tables at index - 1 and place the parts as fractions of the
 * host's size. The host nodes own what is added; spineboy is a plain pointer to the figure,
 * through which a wing redraw restarts its loop.
 */
#include "items/equip/equip_avatar.h"

#include "core/data/edition_tables.h"
#include "engine/layout/timeline_player.h"
#include "engine/widgets/particle_system.h"
#include "engine/widgets/skeleton.h"

using engine::Vec2;

namespace {

// Table positions are shares of the host's size: (0.5, 0.05) on a 400 x 600 host gives (200, 30).
Vec2 fraction(const engine::Node& host, double x, double y) {
  const engine::Size s = host.getContentSize();
  return {static_cast<float>(s.width * x), static_cast<float>(s.height * y)};
}

std::unique_ptr<engine::Skeleton> skeleton(const std::string& name, double scale, const std::string& loop) {
  auto s = std::make_unique<engine::Skeleton>(name);
  // The figures breathe (a few pixels over more than a second): eight steps a second are smooth enough.
  s->setAmbientRate(8);
  s->setScale(static_cast<float>(scale));
  s->setAnimation(0, loop, true);
  return s;
}

const std::vector<std::string>* sectEffects(const ParticleConfigs& p, int sect) {
  switch (sect) {
    case 1:
      return &p.fire;
    case 2:
      return &p.water;
    case 3:
      return &p.wind;
    default:
      return nullptr;
  }
}

void classIcon(AvatarNodes& tab, int sect) {
  if (tab.im_class_icon) tab.im_class_icon->setSpriteFrame("school_icon_" + std::to_string(sect) + ".png");
}

}  // namespace

int avatarIndex(int sect, int sex) {
  if (sect < 1 || sect > 3 || sex < 1 || sex > 2) return 0;
  // Sex 2 takes the lower index of each pair: sect 2 with sex 2 gives 3, with sex 1 gives 4.
  return sect * 2 - sex + 1;
}

// Upper bounds are inclusive: at player level 40, wing levels 0 and 10 give tier 1 and 11 gives
// tier 2. Tier 0 means no wing.
int dunWingTier(double playerLevel, double wingLevel) {
  if (playerLevel < kWingLevel || wingLevel < 0 || wingLevel > 50) return 0;
  if (wingLevel <= 10) return 1;
  if (wingLevel <= 20) return 2;
  if (wingLevel <= 30) return 3;
  if (wingLevel <= 40) return 4;
  return 5;
}

void playSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level) {
  const int k = avatarIndex(sect, sex);
  if (k == 0 || !tab.lyUserBg) return;
  const SkeletonConfigs& c = tables.SKELETON_CONFIGS;
  auto figure = skeleton(c.userFiles[k - 1], c.userFilesScale[k - 1], level >= kWingLevel ? "wind" : "animation");
  figure->setPosition(fraction(*tab.lyUserBg, 0.5, 0.05));
  tab.spineboy = tab.lyUserBg->addChild(std::move(figure));
}

void setupBodyBg(AvatarNodes& tab, const EditionTables& tables, int sect, int sex) {
  if (tab.timeline && tab.ly_anim) tab.timeline->setRootNode(tab.ly_anim);
  // Emptied first, so a repeated call does not stack a second fire.
  if (tab.ly_anim_fire) tab.ly_anim_fire->removeAllChildren();
  if (sect == 2 && sex == 2 && tab.ly_anim_fire) {
    auto fire = std::make_unique<engine::ParticleSystem>("fire", "bodybg_2");
    fire->setPosition(fraction(*tab.ly_anim_fire, 0.5, 0.5));
    fire->setScale(0.25f);
    tab.ly_anim_fire->addChild(std::move(fire));
    if (tab.timeline) tab.timeline->play("fire");
  }
  for (int s = 1; s <= 3; ++s) {
    if (tab.lyBodyPartical[s]) tab.lyBodyPartical[s]->setVisible(s == sect);
  }
  classIcon(tab, sect);
  const std::vector<std::string>* effects = sectEffects(tables.PARTICLE_CONFIGS, sect);
  engine::Node* background = sect >= 1 && sect <= 3 ? tab.lyBodyPartical[static_cast<std::size_t>(sect)] : nullptr;
  if (!effects || !background) return;
  // Children tagged from 1 upwards mark where the effects go: effect i takes position and scale
  // from tag i + 1. The marker is removed last, because its parent and transform are read from it
  // and removal may destroy it.
  for (std::size_t i = 0; i < effects->size(); ++i) {
    engine::Node* place = background->getChildByTag(static_cast<int>(i) + 1);
    if (!place) continue;
    auto effect = std::make_unique<engine::ParticleSystem>((*effects)[i], "bodybg_" + std::to_string(sect));
    effect->setPosition(place->getPosition());
    effect->setScale(place->getScaleX(), place->getScaleY());
    engine::Node* parent = place->getParent();
    parent->addChild(std::move(effect));
    place->removeFromParent();
  }
}

void playOrrSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level) {
  const int k = avatarIndex(sect, sex);
  if (k == 0 || !tab.mEquipLayerBody) return;
  tab.mEquipLayerBody->setSpriteFrame("bodybg_" + std::to_string(sect) + ".png");
  tab.mEquipLayerBody->setVisible(true);
  classIcon(tab, sect);
  const SkeletonConfigs& c = tables.SKELETON_CONFIGS;
  const ParticleConfigs& p = tables.PARTICLE_CONFIGS;
  engine::Node& body = *tab.mEquipLayerBody;
  const double scale = c.userOrrFilesScale[k - 1];
  auto figure = skeleton(c.userOrrFiles[k - 1], scale, "animation");
  figure->setPosition(fraction(body, 0.5, c.posOrrY[k - 1]));
  tab.spineboy = body.addChild(std::move(figure), 3);
  if (level < kWingLevel) return;
  auto wings = skeleton(c.userOrrWingsFiles[k - 1], scale, "animation");
  // The wings have their own x but share the figure's y and scale. Orders 1, 2 and 3 put the wings
  // at the back, the glows between and the figure in front.
  wings->setPosition(fraction(body, c.posOrrX[k - 1], c.posOrrY[k - 1]));
  body.addChild(std::move(wings), 1);
  for (const std::string* name : {&p.orr1[k - 1], &p.orr2[k - 1]}) {
    auto glow = std::make_unique<engine::ParticleSystem>(*name);
    glow->setPosition(fraction(body, 0.5, p.posOrrY[k - 1]));
    body.addChild(std::move(glow), 2);
  }
}

void playDunSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level,
                           double wingLevel) {
  const int k = avatarIndex(sect, sex);
  classIcon(tab, sect);
  if (k == 0 || !tab.mEquipLayerBody) return;
  tab.mEquipLayerBody->setVisible(true);
  const SkeletonConfigs& c = tables.SKELETON_CONFIGS;
  auto figure = skeleton(c.userFiles[k - 1], 1, "animation");
  figure->setPosition(fraction(*tab.mEquipLayerBody, c.posX[k - 1], c.posY[k - 1]));
  tab.spineboy = tab.mEquipLayerBody->addChild(std::move(figure), 3);
  // Called after spineboy is set, because it restarts the figure's loop through that pointer.
  setDunWingSpineAnimation(tab, tables, sect, sex, level, wingLevel);
}

void setDunWingSpineAnimation(AvatarNodes& tab, const EditionTables& tables, int sect, int sex, double level,
                              double wingLevel) {
  const int k = avatarIndex(sect, sex);
  if (k == 0 || !tab.mEquipLayerBody) return;
  engine::Node& body = *tab.mEquipLayerBody;
  // The old wing goes before the tier is looked at, so tier 0 leaves the body without wings.
  if (engine::Node* old = body.getChildByTag(kDunWingTag)) old->removeFromParent();
  const int tier = dunWingTier(level, wingLevel);
  if (tier == 0) return;
  const SkeletonConfigs& c = tables.SKELETON_CONFIGS;
  const auto row = static_cast<std::size_t>(k - 1), col = static_cast<std::size_t>(tier - 1);
  // The file depends on the tier alone, place and rotation on figure and tier; sect 2 (k 3 or 4)
  // has its own animation name. Sect 2, sex 1, level 45, wing level 23 gives k 4 and tier 3, so
  // row 3 and col 2.
  auto wing = skeleton(c.userWingsFiles[col], 1, k == 3 || k == 4 ? "wings3" : "wings");
  wing->setPosition(fraction(body, c.wingX[row][col], c.wingY[row][col]));
  wing->setRotation(static_cast<float>(c.wingR[row][col]));
  wing->setTag(kDunWingTag);
  body.addChild(std::move(wing), 2);
  // Restarting the figure here starts its loop together with the new wing's. Without a figure the
  // cast gives null and nothing is restarted.
  if (auto* figure = dynamic_cast<engine::Skeleton*>(tab.spineboy)) figure->setAnimation(0, "animation", true);
}
