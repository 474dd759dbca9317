/*
 * Shows one skill in the level-up list with its level, description and price in skill books.
 * `create` fills in what stays fixed and `update` redraws what a level-up changes, reading the
 * document each time. A press is only passed on, with the skill id and the cell, to the callback
 * in the data.
 */
#include "companions/levelup/skill_up_cell.h"

#include "companions/skills/owned_root.h"
#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"

using nlohmann::json;

// A missing player and a missing stack of books both count as 0.
double skillBookCount(UserInfo* info) {
  const json* stack = info ? info->getPropByPropid(PROP_ID_BOOK) : nullptr;
  return stack ? jsonx::numberOr(*stack, "amount", 0) : 0;
}

SkillUpCell::SkillUpCell() {
  bindMember("lbLevel", lbLevel);
  bindMember("lbName", lbName);
  bindMember("lbHp", lbHp);
  bindMember("lbMiaoShu", lbMiaoShu);
  bindMember("lbShengyu", lbShengyu);
  bindMember("layerUp", layerUp);
  bindMember("btUpdate", btUpdate);
  bindMember("lbCannotUp", lbCannotUp);
  bindMember("btSkillHead", btSkillHead);
  bindHandler("onUpdateClike", &SkillUpCell::onUpdateClike);
  bindHandler("onClickHead", &SkillUpCell::onClickHead);
}

std::string SkillUpCell::text(const std::string& key) const {
  return data_.view.text(key);
}

double SkillUpCell::skillId() const { return jsonx::numberOr(data_.skilldatamean, "id", 0); }

// The returned root owns the cell, so the pointer written to `cellOut` is valid only as long as
// that root lives.
std::unique_ptr<engine::Node> SkillUpCell::create(Data data, SkillUpCell** cellOut) {
  auto root = std::make_unique<OwnedRoot<SkillUpCell>>(std::make_unique<SkillUpCell>());
  SkillUpCell& cell = root->owner();
  engine::LayoutResult layout = engine::loadLayout("companions/levelup/skillUodateCell", cell);
  root->setContentSize(layout.cellSize.value_or(engine::Size{570, 140}));
  root->addChild(std::move(layout.root));
  // The data has to be moved in before any text is set, because `text` and `skillId` read it;
  // `row` then refers to the cell's own copy.
  cell.data_ = std::move(data);
  const json& row = cell.data_.skilldatamean;
  const std::string id = jsonx::numberText(cell.skillId());
  cell.lbName->setString(GetSkillName(SkillSources::of(cell.data_.view), row));
  cell.lbHp->setString(cell.text("skill_desc4") + jsonx::numberText(jsonx::numberOr(row, "mp", 0)));
  for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted})
    cell.btSkillHead->setBackground(s, "skill_" + id + ".png");
  // Lets touches that begin on the picture pass on to the nodes beneath it.
  cell.btSkillHead->setSwallowTouches(false);
  cell.btUpdate->setTitle(engine::Button::State::Normal, cell.text("lan_levelup"));
  // Only a `levelup` of exactly 1 shows the upgrade part; any other value or none shows the notice
  // in its place.
  const bool levels = jsonx::numberOr(row, "levelup", 0) == 1;
  cell.layerUp->setVisible(levels);
  cell.lbCannotUp->setVisible(!levels);
  if (!levels) cell.lbCannotUp->setString(cell.text("skill_desc10"));
  cell.update();
  if (cellOut) *cellOut = &cell;
  return root;
}

// Safe to repeat after each level-up, as it only overwrites labels.
void SkillUpCell::update() {
  const SkillSources sources = SkillSources::of(data_.view);
  const double level = GetSkillLevel(sources.document, skillId());
  lbLevel->setString("Lv." + jsonx::numberText(level));
  lbMiaoShu->setString(GetSkillDesc(sources, data_.skilldatamean, level));
  const std::optional<double> cost = skillUpgradeCost(sources.gameData, level);
  UserInfo* info = data_.view.userInfo ? data_.view.userInfo() : nullptr;
  // A level without a cost row can rise no further: it shows no number, in red.
  lbShengyu->setString(cost ? "x" + jsonx::numberText(*cost) : std::string("-"));
  // White needs a cost, a player, an existing stack and enough books: a cost of 3 with 2 books
  // shows x3 in red. Without a stack even a cost of 0 stays red.
  const bool enough = cost && info && info->getPropByPropid(PROP_ID_BOOK) && skillBookCount(info) >= *cost;
  lbShengyu->setColor(enough ? COLOR_WHITE : COLOR_RED);
}

// The cost is not checked here, so the callback is called even when the price is red. It receives
// the cell and can redraw it through `update`.
void SkillUpCell::onUpdateClike(engine::Node&) {
  if (data_.func) data_.func(skillId(), *this);
}

void SkillUpCell::onClickHead(engine::Node&) {}
