/*
 * Builds one row of the choose-skills list and turns taps on it into a changed mark. create()
 * loads the layout first, because that fills the bound widgets it then writes the row's data into.
 * From then on the visibility of the marks holds the row's state; the chosen and disabled fields
 * of the data are only its starting values. The popup reads that state back through isChosen() and
 * covers rows through setDisabled().
 */
#include "companions/skills/skill_change_cell.h"

#include "companions/skills/owned_root.h"
#include "core/data/constants.h"
#include "core/net/json_access.h"

SkillChangeCell::SkillChangeCell() {
  bindMember("imBg", imBg);
  bindMember("inSkillHead", inSkillHead);
  bindMember("lbLevel", lbLevel);
  bindMember("lbName", lbName);
  bindMember("lbDesc", lbDesc);
  bindMember("lbHp", lbHp);
  bindMember("layerButton", layerButton);
  bindMember("btChoose", btChoose);
  bindMember("imChoose", imChoose);
  bindMember("imDisable", imDisable);
  bindMember("imLock", imLock);
  bindHandler("onClickChoose", &SkillChangeCell::onClickChoose);
}

std::unique_ptr<engine::Node> SkillChangeCell::create(Data data, SkillChangeCell** cellOut) {
  auto root = std::make_unique<OwnedRoot<SkillChangeCell>>(std::make_unique<SkillChangeCell>());
  SkillChangeCell& cell = root->owner();
  engine::LayoutResult layout = engine::loadLayout("companions/skills/skillChangeCell", cell);
  root->setContentSize(layout.cellSize.value_or(engine::Size{570, 140}));
  root->addChild(std::move(layout.root));
  cell.data_ = std::move(data);
  const Data& d = cell.data_;
  const double id = cell.skillId();
  cell.imBg->setSpriteFrame(d.backName);
  cell.inSkillHead->setSpriteFrame("skill_" + jsonx::numberText(id) + ".png");
  cell.lbLevel->setString(d.level);
  cell.lbDesc->setString(d.desc);
  cell.lbName->setString(d.name);
  cell.lbHp->setString(d.hpText);
  cell.lbHp->setColor(d.available ? COLOR_CYAN : COLOR_RED);
  cell.layerButton->setVisible(d.available);
  cell.imLock->setVisible(!d.available);
  cell.imChoose->setVisible(d.available && d.chosen);
  // A chosen row never starts covered, so it can still be tapped off while the set is full.
  cell.imDisable->setVisible(d.available && d.disabled && !d.chosen);
  cell.btChoose->setSwallowTouches(false);
  cell.btChoose->setName("skillChoose" + jsonx::numberText(id));
  if (cellOut) *cellOut = &cell;
  return root;
}

double SkillChangeCell::skillId() const { return jsonx::numberOr(data_.skilldataself, "id", 0); }
bool SkillChangeCell::isChosen() const { return imChoose && imChoose->isVisible(); }
bool SkillChangeCell::isDisabled() const { return imDisable && imDisable->isVisible(); }
void SkillChangeCell::setDisabled(bool on) {
  if (imDisable) imDisable->setVisible(on);
}

// A locked or covered row ignores the tap. The mark must flip before changeOthers() runs, because
// that call counts the visible marks: with a limit of 2 and two rows chosen, tapping one off gives
// a count of 1 and uncovers the rest.
void SkillChangeCell::onClickChoose(engine::Node&) {
  if (!data_.available || isDisabled()) return;
  if (data_.onChosen) data_.onChosen(*this);
  imChoose->setVisible(!imChoose->isVisible());
  if (data_.changeOthers) data_.changeOthers();
}
