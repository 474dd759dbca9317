/*
 * Builds the badge sprite and hangs an outlined number on it as a child, placed from the sprite's
 * own size so that it moves with the badge; a badge of 100 by 80 puts it at (50, 44).
 */
#include "shops/vip/vip_emblem.h"

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/widgets/label.h"
#include "ui/toolkit/widget_builders.h"

std::unique_ptr<engine::Node> vipEmblem(double level, engine::Vec2 at) {
  auto emblem = CreateCommonSprite("vip.png", at);
  const engine::Size s = emblem->getContentSize();
  // A little above the middle: the badge narrows to its point below.
  auto label = CreateCommonLabel(jsonx::numberText(level), engine::Vec2{s.width / 2, s.height / 2 + 4}, FontSize3,
                                 COLOR_FNT_UserTilte, engine::Vec2{0.5f, 0.5f});
  label->enableOutline(engine::Color4{60, 20, 0, 255});
  emblem->addChild(std::move(label));
  return emblem;
}
