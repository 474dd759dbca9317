/*
 * Builds the row node for one war team member from the member's JSON. Texts and pictures are
 * placed at fixed positions, except the power figure, which follows its caption. The shown team
 * decides which two move buttons appear. The buttons keep their own copies of the callbacks and
 * carry the uid as their name, so a handler can tell the member from the button alone.
 */
#include "guild/war/war_team_cell.h"

#include <string>
#include <utility>

#include "battle/rankings/rank_layer.h"
#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "guild/home/guild_context.h"
#include "guild/war/war_list_popup.h"
#include "guild/war/war_rules.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

std::unique_ptr<engine::Node> makeWarTeamCell(const GuildContext& ctx, const json& member, int shownTeam,
                                              const WarTeamCellActions& actions) {
  const engine::Size size = kWarTeamCellSize;
  auto row = warRow(size, 8);
  const std::string uid = jsonx::textOrNumber(member, "uid");
  const int role = jsonx::integerOr<int>(member, "role", 1);
  loadRankingSheets();
  const std::string portrait = rankPortrait(role, jsonx::integerOr<int>(member, "sex", 1));
  auto head = CreateCommonButton(portrait, engine::Vec2(70, size.height / 2), engine::Size(100, 100),
                                 [open = actions.openDetail](engine::Button& b) {
                                   // The callback may be left unset, and calling an empty
                                   // std::function would throw.
                                   if (open) open(b);
                                 });
  // The pressed state uses the same portrait, so a press does not change the picture.
  head->setBackground(engine::Button::State::Highlighted, portrait);
  head->setName(uid);
  // The touch is left for nodes beneath as well, so a list holding the row can still follow a drag
  // that starts here.
  head->setSwallowTouches(false);
  row->addChild(std::move(head));
  auto outlined = [](std::unique_ptr<engine::Label> l, const char* name) {
    l->setName(name);
    l->enableOutline({0, 0, 0, 255});
    return l;
  };
  row->addChild(outlined(CreateCommonLabel(jsonx::textOrNumber(member, "name"), engine::Vec2(140, 104), FontSize2,
                                           COLOR_WHITE, engine::Vec2(0, 0.5f)),
                         "lbName"));
  auto powerLabel = CreateCommonLabel(ctx.text("GALa_rank_2"), engine::Vec2(140, 68), FontSize1,
                                      engine::Color3{255, 236, 190}, engine::Vec2(0, 0.5f));
  // The width is measured before the label is moved away. It varies with the language: a caption
  // 90 wide ends at 230 and puts the figure at 235.
  const float powerEnd = 140 + powerLabel->getContentSize().width;
  row->addChild(outlined(std::move(powerLabel), "lbPower"));
  row->addChild(outlined(CreateCommonLabel(jsonx::textOrNumber(member, "power"), engine::Vec2(powerEnd + 5, 68),
                                           FontSize1, COLOR_GREEN, engine::Vec2(0, 0.5f)),
                         "lbPowerNum"));
  row->addChild(outlined(CreateCommonLabel("Lv." + jsonx::textOrNumber(member, "level"), engine::Vec2(140, 34),
                                           FontSize1, COLOR_WHITE, engine::Vec2(0, 0.5f)),
                         "lbLevle"));
  auto school = CreateCommonSprite("school_icon_" + std::to_string(role) + ".png", engine::Vec2(300, 104), 0.6f);
  school->setName("imSchoolIcon");
  row->addChild(std::move(school));
  const std::array<guildwar::TeamMove, 2> moves = guildwar::movesOf(shownTeam);
  for (size_t k = 0; k < moves.size(); ++k) {
    // Copied to a plain int for the lambda to capture by value, since the array of moves ends with
    // this function.
    const int target = moves[k].to;
    auto go = CreateCommonButton(
        "Event_btn_03.png", engine::Vec2(480, k == 0 ? 96 : 44), engine::Size(150, 46),
        [move = actions.move, target](engine::Button& b) {
          if (move) move(target, b);
        },
        ButtonTitle{ctx.text(moves[k].caption), FontSize1});
    // The name tells whom to move and the tag tells which team the member is shown in; the target
    // team comes through the callback.
    go->setName(uid);
    go->setTag(shownTeam);
    go->setSwallowTouches(false);
    row->addChild(std::move(go));
  }
  return row;
}
