/*
 * Builds one row of a team list from a JSON entry. `create` puts the cell object inside the row's
 * root node, loads the layout, whose widget names the constructor bound, and only then calls
 * `fill`. `fill` writes what both modes share and hands over to `fillGroup` or `fillTeam`. A row
 * is filled once, from its own `data_`, so a changed team needs new rows. Presses go out through
 * the callbacks in that data.
 */
#include "battle/pvp/raid/game_team_cell.h"

#include <cmath>

#include "battle/rankings/rank_layer.h"
#include "core/net/json_access.h"
#include "ui/ui_context.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// Owns the cell, because the widgets' handlers run on it: the cell has to last as long as the node
// that shows it.
class TeamCellRoot final : public engine::Node {
 public:
  std::unique_ptr<GameTeamCell> owner;
};

int intOf(const json& entry, const char* key) { return jsonx::integerOr<int>(entry, key, 0); }

}  // namespace

GameTeamCell::GameTeamCell() {
  bindMember("lbName", lbName);
  bindMember("lbPower", lbPower);
  bindMember("lbPowerNum", lbPowerNum);
  bindMember("lbLevle", lbLevle);
  bindMember("imSchoolIcon", imSchoolIcon);
  bindMember("lb_desc", lb_desc);
  bindMember("mBgSprite", mBgSprite);
  // The layout counts the skill slots from 1, the array from 0: `ly_skill_1` is `ly_skill[0]`.
  for (int i = 0; i < 4; ++i) bindMember("ly_skill_" + std::to_string(i + 1), ly_skill[i]);
  bindMember("bt_head", bt_head);
  bindMember("bt_kick", bt_kick);
  bindHandler("onClickHead", &GameTeamCell::onClickHead);
  bindHandler("onClickKick", &GameTeamCell::onClickKick);
}

std::unique_ptr<engine::Node> GameTeamCell::create(GameTeamCellData data) {
  auto root = std::make_unique<TeamCellRoot>();
  root->owner = std::make_unique<GameTeamCell>();
  root->owner->data_ = std::move(data);
  // The load sets the bound widget pointers, so `fill` must come after it.
  engine::LayoutResult layout = engine::loadLayout("battle/pvp/raid/GameTeamCell", *root->owner);
  root->setContentSize(getCellSize());
  root->addChild(std::move(layout.root));
  root->owner->fill();
  return root;
}

void GameTeamCell::fill() {
  const json& entry = data_.teamInfo;
  lbName->setString(jsonx::textOrNumber(entry, "name"));
  lbPowerNum->setString(jsonx::textOrNumber(entry, "power"));
  lbPower->setString(uiText("GALa_rank_2"));
  // Done once both texts are set, so that the placement goes by their final widths.
  placeLeftOf(*lbPowerNum, *lbPower, 5);
  lbLevle->setString("Lv." + jsonx::textOrNumber(entry, "level"));
  bt_kick->setTitle(engine::Button::State::Normal, uiText("GGL_kick_3"));
  if (data_.mytype == "team") {
    fillTeam();
  } else {
    fillGroup();
  }
}

// Replaces the slot's picture, so a second call for a slot does not stack icons. A slot the layout
// lacks is skipped.
void GameTeamCell::putSkill(int slot, double id) {
  engine::Node* host = ly_skill[slot];
  if (!host) return;
  host->removeAllChildren();
  host->addChild(CreateCommonSprite("skill_" + numberText(id) + ".png", Pos(host->getContentSize())));
}

void GameTeamCell::fillGroup() {
  const json& entry = data_.teamInfo;
  const json& skills = jsonx::arrayOrEmpty(entry, "skill");
  // An entry that is no number leaves its own slot alone and does not shift the later ones: [5,
  // null, 7] fills slots 0 and 2.
  for (size_t i = 0; i < 4 && i < skills.size(); ++i)
    if (auto id = jsonx::number(skills[i])) putSkill(static_cast<int>(i), *id);
  const int role = intOf(entry, "role");
  imSchoolIcon->setSpriteFrame("school_icon_" + std::to_string(role) + ".png");
  const std::string head = rankPortrait(role, intOf(entry, "sex"));
  bt_head->setBackground(engine::Button::State::Normal, head);
  bt_head->setBackground(engine::Button::State::Highlighted, head);
  // The button's name carries the uid, since the detail callback gets nothing but the button.
  bt_head->setName(jsonx::textOrNumber(entry, "uid"));
  // The leader's row ends here, with the kick button hidden even when the leader himself is
  // looking.
  if (intOf(entry, "lead") == 1) {
    lb_desc->setString(uiTitleText("lbGroupLeader"));
    lb_desc->setVisible(true);
    bt_kick->setVisible(false);
    return;
  }
  lb_desc->setVisible(false);
  bt_kick->setVisible(data_.viewerIsLeader);
  const std::string uid = jsonx::textOrNumber(entry, "uid");
  // The raid's `kickMember` reads the uid from this name.
  bt_kick->setName(uid);
  bt_kick->setTag(intOf(entry, "uid"));
  // Lets a touch that starts on the button reach the list as well, so the list can still be
  // dragged from there.
  bt_kick->setSwallowTouches(false);
}

void GameTeamCell::fillTeam() {
  const json& entry = data_.teamInfo;
  // The entry gives only an id; the role comes from the static hero row, and without a row the
  // sect icon is hidden.
  const json* row = data_.roleRow ? data_.roleRow(jsonx::numberOr(entry, "id", 0)) : nullptr;
  const int role = row ? jsonx::integerOr<int>(*row, "role", 0) : 0;
  if (row) imSchoolIcon->setSpriteFrame("school_icon_" + std::to_string(role) + ".png");
  imSchoolIcon->setVisible(row != nullptr);
  // Here a skill is an object with an `id`, while the group record lists plain numbers.
  const json* skills = jsonx::member(entry, "skill");
  if (skills && skills->is_array()) {
    for (size_t i = 0; i < 4 && i < skills->size(); ++i)
      if (auto id = jsonx::number((*skills)[i], "id")) putSkill(static_cast<int>(i), *id);
  }
  // A disabled button draws its Disabled picture, which is why the portraits below are set for
  // that state alone.
  bt_head->setEnabled(false);
  bt_kick->setVisible(false);
  // The team rows' boards are pictures of a whole row: drawn as one piece, with no slice seams at the list's
  // 0.98 scale.
  mBgSprite->setInsets(engine::Insets());
  if (data_.i == 1) {
    mBgSprite->setSpriteFrame("board_challengemap.png");
    bt_head->setBackground(engine::Button::State::Disabled, rankPortrait(role, intOf(entry, "sex")));
    if (data_.inspire > 0) {
      lb_desc->setString(uiText("GFL_unionBoss_4") + ":" + numberText(data_.inspire) + "%");
      lb_desc->setVisible(true);
    } else {
      lb_desc->setVisible(false);
    }
    return;
  }
  // A companion's name is a text key, so it is looked up and replaces the raw key that `fill`
  // wrote.
  lbName->setString(uiText(jsonx::textOrNumber(entry, "name")));
  mBgSprite->setSpriteFrame("board_overmap.png");
  bt_head->setBackground(engine::Button::State::Disabled, "hero_icon_" + std::to_string(role) + ".png");
  lb_desc->setString(uiText("lan_hero"));
  lb_desc->setVisible(true);
}

void GameTeamCell::onClickHead(engine::Node& sender) {
  if (data_.onPlayerDetailClick) data_.onPlayerDetailClick(sender);
}

void GameTeamCell::onClickKick(engine::Node& sender) {
  if (data_.kickMemberFunc) data_.kickMemberFunc(sender);
}
