/*
 * Builds one row of the skill refresh popup and fills it from the companion's record, the player's
 * level and the lock list handed in. The constructor ties layout names to members, create() loads
 * the layout into them and then calls initUI(), which picks one of three states and writes its
 * texts. A tap on the toggle goes back to the popup through the choose callback; the row changes
 * no lock itself.
 */
#include "companions/refresh/hero_skill_cell.h"

#include <algorithm>
#include <string>

#include "companions/skills/owned_root.h"
#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

HeroSkillCell::HeroSkillCell() {
  bindMember("layerSkill", layerSkill);
  bindMember("inSkillHead", inSkillHead);
  bindMember("lbName", lbName);
  bindMember("lbHp", lbHp);
  bindMember("lbDesc", lbDesc);
  bindMember("imLocked", imLocked);
  bindMember("btChoose", btChoose);
  bindMember("layerUnlock", layerUnlock);
  bindMember("lbUnlock", lbUnlock);
  bindMember("layerLock", layerLock);
  bindMember("lbLock", lbLock);
  bindHandler("onClickChoose", &HeroSkillCell::onClickChoose);
}

std::unique_ptr<engine::Node> HeroSkillCell::create(Data data, HeroSkillCell** cellOut) {
  auto root = std::make_unique<OwnedRoot<HeroSkillCell>>(std::make_unique<HeroSkillCell>());
  // The root owns the cell, so the pointer given out through cellOut is good only while the
  // returned node lives.
  HeroSkillCell& cell = root->owner();
  cell.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("companions/refresh/HeroSkillCell", cell);
  root->setContentSize(layout.cellSize.value_or(getCellSize()));
  root->addChild(std::move(layout.root));
  // Plays and the fuzz rig press a row's lock toggle by its slot.
  cell.btChoose->setName("skillLock" + std::to_string(cell.data_.i));
  // Needs the labels bound by loadLayout() and the data_ stored above, so it comes after both.
  cell.initUI();
  if (cellOut) *cellOut = &cell;
  return root;
}

void HeroSkillCell::initUI() {
  const GrowthDeps& deps = data_.deps;
  const json* record = growthRecord(deps, data_.companion.id);
  const json& skills = record ? jsonx::arrayOrEmpty(*record, "skill") : json::array();
  const double level = growthSelfNumber(deps, "level", 1);
  const int i = data_.i;
  // Slots count from 1, the arrays from 0: with two skills, slot 2 reads skills[1] and slot 3 has
  // none.
  const size_t k = static_cast<size_t>(i - 1);
  const bool has = k < skills.size() && skills[k].is_number();
  const bool open = i <= GetSkillCountByLevel(level);
  layerSkill->setVisible(has);
  layerUnlock->setVisible(!has && open);
  layerLock->setVisible(!has && !open);
  if (!has) {
    if (open) {
      lbUnlock->setString(deps.text("GHL_heroSkill_5"));
    } else {
      lbLock->setString(formatTextOf(deps.text("GHL_heroSkill_4"), SKILL_COUNT_LIMIT_LEVEL[k]));
    }
    return;
  }
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  const json* row = data ? data->getSkill(skills[k].get<double>()) : nullptr;
  const SkillSources sources = SkillSources::of(deps);
  const std::string id = jsonx::numberText(skills[k].get<double>());
  inSkillHead->setSpriteFrame("skill_" + id + ".png");
  lbName->setString(row ? GetSkillName(sources, *row) : id);
  // A skill above the player's level shows the level it needs in place of its mp: needing 20 at
  // level 15 prints 20. Without a table row the need is 0.
  const double needs = row ? jsonx::numberOr(*row, "level", 0) : 0;
  lbHp->setString(needs <= level ? formatTextOf(deps.text("GHL_heroSkill_3"), row ? jsonx::numberOr(*row, "mp", 0) : 0)
                                 : formatTextOf(deps.text("GHL_heroSkill_4"), needs));
  lbDesc->setString(row ? GetSkillDesc(sources, *row) : std::string());
  const std::vector<int>& locks = data_.locks;
  imLocked->setVisible(std::find(locks.begin(), locks.end(), i) != locks.end());
}

void HeroSkillCell::onClickChoose(engine::Node&) {
  if (data_.choose) data_.choose(data_.i);
}
