/*
 * Shows the result of one guild war match and, from it, the fighters of a single team fight.
 * `showMatchReport` moves the match into a shared holder that its three view buttons keep alive,
 * and draws one strip for each team fight. A tap looks the fight up in that holder and passes it
 * to `ShowGuildGroupFight`, which sorts the holder's lists in place and gives a shortened copy to
 * the shared fight popup. Both result texts and the decision to open a list come from
 * `warFightResult`. Callbacks that use the guild context test its lifetime token first.
 */
#include "guild/war/war_match_report.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "battle/pvp/raid/group_report.h"
#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "guild/home/guild_context.h"
#include "guild/war/war_rules.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Size kReportSize{520, 540};
constexpr engine::Color3 kWon{0, 255, 0};
constexpr engine::Color3 kLost{255, 0, 0};
constexpr engine::Color3 kNotFought{100, 100, 100};
constexpr int kStatusSide2Won = 0;
constexpr int kStatusSide1Won = 1;

std::unique_ptr<engine::Label> outlined(std::unique_ptr<engine::Label> label, const std::string& name) {
  label->setName(name);
  label->enableOutline({0, 0, 0, 255});
  return label;
}

// A fight list's row j (1..m): the first centred at max(530, 80 (m - 0.5)), each next 80 lower.
float warFighterY(size_t m, size_t j) {
  // Up to seven fighters start at 530; longer lists start higher, so that the last row is always
  // centred at 40. Three rows stand at 530, 450 and 370; for ten the first is at 80 * 9.5 = 760
  // and the tenth at 760 - 720 = 40. `j` counts from 1: a 0 would wrap around, as it is unsigned.
  return std::max(530.0f, 80.0f * (static_cast<float>(m) - 0.5f)) - 80.0f * static_cast<float>(j - 1);
}

}  // namespace

// Status 1 means side 1 won and 0 means side 2 won, so the two sides get opposite results. An
// absent status is read as 2, and that or any other number is not fought for both sides.
WarFightResult warFightResult(const json& fight, bool side1) {
  const int status = jsonx::integerOr<int>(fight, "status", 2);
  if (status == kStatusSide1Won) return side1 ? WarFightResult::Won : WarFightResult::Lost;
  if (status == kStatusSide2Won) return side1 ? WarFightResult::Lost : WarFightResult::Won;
  return WarFightResult::NotFought;
}

// Takes the match by value because the popup outlives the call. The names and marks are drawn from
// `match` before it is moved into the holder; after that only the holder may be read.
PopupRoot* showMatchReport(GuildContext& ctx, json match) {
  engine::SpriteFrameCache::instance().loadSheet("GuildWar");
  engine::SpriteFrameCache::instance().loadSheet("Guild");
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(kReportSize);
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition(kMidPopupCentre);
  const engine::Size s = kReportSize;
  // The marks beside the names follow the match's winner id, independently of the three fights'
  // own status values.
  const bool firstWon = guildwar::winnerOf(match) == guildwar::sideId(match, true);
  for (bool side1 : {true, false}) {
    const float x = side1 ? s.width * 0.27f : s.width * 0.73f;
    auto name = CreateCommonLabel(guildwar::sideName(match, side1), engine::Vec2(x, s.height - 40), FontSize2,
                                  engine::Color3{255, 236, 190});
    if (const float w = name->getContentSize().width; w > 200) name->setScale(200 / w);
    content->addChild(outlined(std::move(name), side1 ? "lbGuild1Name" : "lbGuild2Name"));
    auto mark = CreateCommonSprite(side1 == firstWon ? "banghui_3.png" : "banghui_4.png",
                                   engine::Vec2(side1 ? 26 : s.width - 26, s.height - 40));
    mark->setName(side1 ? "imGuild1" : "imGuild2");
    content->addChild(std::move(mark));
  }
  content->addChild(CreateCommonLabel("VS", engine::Vec2(s.width / 2, s.height - 40), FontSize2, COLOR_WHITE));
  content->addChild(outlined(CreateCommonLabel(ctx.text("guild_war_zhanbao_3"), engine::Vec2(s.width / 2, s.height - 90),
                                               FontSize1, COLOR_WHITE),
                             "LbZhanbaoDesc"));
  auto holder = std::make_shared<json>(std::move(match));
  // This reference points into the holder and serves only the loop below. The callbacks look
  // "blog" up again instead of keeping it.
  const json& fights = jsonx::arrayOrEmpty(*holder, "blog");
  engine::LifetimeToken alive = ctx.token();
  GuildContext* c = &ctx;
  for (int i = 1; i <= 3; ++i) {
    // The strips stand at 330, 220 and 110. Each is 90 high, which leaves 20 between them.
    const float y = s.height - 100 - 110.0f * static_cast<float>(i);
    auto strip = std::make_unique<engine::Scale9Sprite>("board_guildrow.png", engine::Insets(8));
    strip->setPreferredSize({s.width - 10, 90});
    strip->setPosition({s.width / 2, y});
    content->addChild(std::move(strip));
    // Stands in for a fight the reply does not list: with no status it reads as not fought. With
    // two entries in "blog" the third strip still appears, with "--" on both sides. It is static
    // so that the reference `fight` can bind to it.
    static const json kNoFight = json::object();
    const json& fight = static_cast<size_t>(i) <= fights.size() ? fights[static_cast<size_t>(i - 1)] : kNoFight;
    for (bool side1 : {true, false}) {
      const WarFightResult r = warFightResult(fight, side1);
      const std::string text = r == WarFightResult::Won    ? ctx.text("guild_war_zhanbao_1")
                               : r == WarFightResult::Lost ? ctx.text("guild_war_zhanbao_2")
                                                           : std::string("--");
      const engine::Color3 colour = r == WarFightResult::Won ? kWon : r == WarFightResult::Lost ? kLost : kNotFought;
      content->addChild(outlined(CreateCommonLabel(text, engine::Vec2(side1 ? 80 : s.width - 80, y), FontSize2, colour),
                                 (side1 ? "lbGuild1Group" : "lbGuild2Group") + std::to_string(i)));
    }
    // Every strip gets its button, whether or not its fight exists. A tap on a missing fight fails
    // the size test, and one that was not fought is turned away by `ShowGuildGroupFight`.
    auto view = CreateCommonButton(
        "Event_btn_03.png", engine::Vec2(s.width / 2, y), engine::Size(170, 50),
        [c, alive, holder, i](engine::Button&) {
          // `c` is a plain pointer to the context, so the token has to be tested before it is
          // used.
          if (!alive) return;
          json* list = jsonx::arrayAt(*holder, "blog");
          if (list && static_cast<size_t>(i) <= list->size())
            ShowGuildGroupFight(*c, (*list)[static_cast<size_t>(i - 1)], *holder);
        },
        ButtonTitle{ctx.text("guild_war_zhanbao_button" + std::to_string(i)), FontSize1});
    view->setName("btChakan" + std::to_string(i));
    view->setTag(i);
    content->addChild(std::move(view));
  }
  auto close = CreateCommonButton("Event_btn_01.png", engine::Vec2(s.width / 2, 20), engine::Size(144, 50),
                                  [](engine::Button& b) { closePopupOf(b); }, ButtonTitle{ctx.text("button_close")});
  close->setName("btClose");
  engine::Button* closeButton = content->addChild(std::move(close));
  PopupRoot* root = CommonCreatePopupMid(std::string("zhandoubaogao"), std::move(content));
  if (root) root->setBackButton(closeButton);
  return root;
}

// `fight` must be an element inside the kept match, not a temporary copy, if the sorted order is
// to last. `match` supplies only the two guild names.
PopupRoot* ShowGuildGroupFight(GuildContext& ctx, json& fight, const json& match) {
  if (warFightResult(fight, true) == WarFightResult::NotFought) return nullptr;
  // The reply's own lists are sorted in place (a second opening shows the same order); the popup draws the first
  // kMaxListRows of each side.
  json shown = fight;
  // `shown` began as a full copy of the fight, so its other fields reach the popup unchanged. A
  // side whose list is missing is left as it came.
  for (const char* side : {"self_log", "vs_log"}) {
    json* list = jsonx::arrayAt(fight, side);
    if (!list) continue;
    // Sorting comes before the cut: the rows kept are then the first in sorted order, not the
    // first the server happened to send.
    sortGroupFighters(*list);
    if (list->size() > guildwar::kMaxListRows)
      shown[side] = json(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(guildwar::kMaxListRows));
    else
      shown[side] = *list;
  }
  FightSides sides;
  sides.leftName = guildwar::sideName(match, true);
  sides.rightName = guildwar::sideName(match, false);
  const json* self = ctx.self();
  // Without a record of the player the name stays empty.
  sides.selfName = self ? jsonx::textOrNumber(*self, "name") : std::string();
  sides.rowY = warFighterY;
  engine::LifetimeToken alive = ctx.token();
  GuildContext* c = &ctx;
  // The handler is looked up at the tap, not when the popup is built, and may be unset. The token
  // is tested first because reading `deps` already needs a living context.
  sides.onPlayerDetailClick = [c, alive](engine::Button& b) {
    if (alive && c->deps.onPlayerDetailClick) c->deps.onPlayerDetailClick(b);
  };
  return showFightSides(shown, sides);
}
