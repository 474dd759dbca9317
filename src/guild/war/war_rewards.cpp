/*
 * Fetches the guild war's reward tiers and shows them in the common list popup.
 * `requestWarRewards` sends the request and, once a confirmed reply arrives, passes its "awards"
 * to `showWarRewards`, which stacks one row per tier and opens the popup. Each row has two lines
 * of item slots, the leader's above the members'. The layout is fixed in size, so short or missing
 * lists leave space empty and move nothing.
 */
#include "guild/war/war_rewards.h"

#include <string>
#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "guild/home/guild_context.h"
#include "guild/war/war_list_popup.h"
#include "guild/war/war_rules.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

// `number` counts from 1 and only picks the title text; the items come from `tier`. A tier without
// one of the two lists still gets that line's heading.
std::unique_ptr<engine::Node> makeRewardTierRow(const GuildContext& ctx, const json& tier, int number) {
  const engine::Size size{guildwar::kListRowWidth, guildwar::kRewardRowHeight};
  auto row = warRow(size, 8);
  auto named = [](std::unique_ptr<engine::Label> l, const char* name) {
    l->setName(name);
    l->enableOutline({0, 0, 0, 255});
    return l;
  };
  row->addChild(named(CreateCommonLabel(ctx.text("familyrewardtitle_" + std::to_string(number)),
                                        engine::Vec2(size.width / 2, 294), FontSize2, engine::Color3{255, 200, 60}),
                      "lbTitle"));
  const char* heads[] = {"familyrewarddesc1", "familyrewarddesc2"};
  const char* lists[] = {"leader_items", "member_items"};
  for (int line = 1; line <= 2; ++line) {
    const float top = line == 1 ? 262.0f : 136.0f;
    row->addChild(named(CreateCommonLabel(ctx.text(heads[line - 1]), engine::Vec2(20, top), FontSize1,
                                          engine::Color3{255, 236, 190}, engine::Vec2(0, 0.5f)),
                        line == 1 ? "lbdesc1" : "lbdesc2"));
    const json& items = jsonx::arrayOrEmpty(tier, lists[line - 1]);
    // Slots are centred 50 below their heading, at 212 and 86, and at x = 90, 240, 390 and so on.
    // Scaled by 0.8, a slot is 80 wide, which leaves 70 to the next.
    for (size_t k = 1; k <= guildwar::kRewardItemsShown; ++k) {
      auto slot = std::make_unique<engine::Node>();
      slot->setName("imaward_" + std::to_string(line) + "_" + std::to_string(k));
      slot->setContentSize({100, 100});
      slot->setAnchorPoint({0.5f, 0.5f});
      slot->setPosition({90.0f + 150.0f * static_cast<float>(k - 1), top - 50});
      slot->setScale(0.8f);
      // An entry that is not an object is treated like a missing one: its slot is hidden but keeps
      // its place, so later items do not move up.
      if (k <= items.size() && items[k - 1].is_object()) {
        auto icon = BagItem::create();
        icon->setItemType(BAG_ITEM_TYPE_GET_AWARD);
        icon->setItemInfoTable(items[k - 1]);
        icon->setPosition({50, 50});
        slot->addChild(std::move(icon));
      } else {
        slot->setVisible(false);
      }
      row->addChild(std::move(slot));
    }
  }
  return row;
}

PopupRoot* showWarRewards(const GuildContext& ctx, const json& awards) {
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  // Anything but an array counts as no tiers, and tiers beyond the limit are dropped. The popup
  // opens in either case.
  const size_t tiers = awards.is_array() ? std::min<size_t>(awards.size(), guildwar::kRewardTiers) : 0;
  auto layer = std::make_unique<engine::Node>();
  layer->setContentSize({guildwar::kListRowWidth, guildwar::kRewardRowHeight * guildwar::kRewardTiers});
  for (size_t i = 1; i <= tiers; ++i) {
    auto row = makeRewardTierRow(ctx, awards[i - 1], static_cast<int>(i));
    // The layer is always high enough for `kRewardTiers` rows, and tier 1 takes the top one. With
    // fewer tiers the empty space is at the bottom.
    row->setPosition({0, guildwar::kRewardRowHeight * static_cast<float>(guildwar::kRewardTiers - i)});
    layer->addChild(std::move(row));
  }
  return openWarListPopup(ctx, "familyrewarddesc3", "familyrewarddesc4", std::move(layer));
}

// `alive` must end no later than `ctx` does, because the callback keeps only a pointer to it.
void requestWarRewards(const GuildContext& ctx, engine::LifetimeToken alive) {
  const GuildContext* c = &ctx;
  HttpSend("union/khubaward", {}, [c, alive](const json& envelope) {
    Reply reply(envelope);
    // The reply may come after the screen has gone, so nothing touches `c` before this test. An
    // unconfirmed reply opens no popup, while a confirmed one without "awards" opens an empty one.
    if (!alive || !reply.confirmed()) return;
    showWarRewards(*c, jsonx::arrayOrEmpty(reply.payload(), "awards"));
  });
}
