/*
 * Builds one slot row of the skill tab and passes its taps on to the tab. create() loads the
 * layout, shows one of the three layers according to the type and fills only the widgets of that
 * layer. The row changes nothing by itself: the move-up tap reports its slot number and the tap on
 * an empty slot asks for the popup. The tab builds new rows whenever its set changes, so a row's
 * data stays as it was created.
 */
#include "companions/skills/skill_home_cell.h"

#include "companions/skills/owned_root.h"

SkillHomeCell::SkillHomeCell() {
  bindMember("btBg", btBg);
  bindMember("layerLock", layerLock);
  bindMember("lbLock", lbLock);
  bindMember("layerSet", layerSet);
  bindMember("head", head);
  bindMember("lbName", lbName);
  bindMember("lbLevel", lbLevel);
  bindMember("lbHp", lbHp);
  bindMember("lbDesc", lbDesc);
  bindMember("lbOrder", lbOrder);
  bindMember("btUp", btUp);
  bindMember("layerEmpty", layerEmpty);
  bindMember("lbEmpty", lbEmpty);
  bindHandler("onClickSetskill", &SkillHomeCell::onClickSetskill);
  bindHandler("onClickUp", &SkillHomeCell::onClickUp);
}

std::unique_ptr<engine::Node> SkillHomeCell::create(Data data, SkillHomeCell** cellOut) {
  auto root = std::make_unique<OwnedRoot<SkillHomeCell>>(std::make_unique<SkillHomeCell>());
  SkillHomeCell& cell = root->owner();
  engine::LayoutResult layout = engine::loadLayout("companions/skills/skillHomeCell", cell);
  root->setContentSize(layout.cellSize.value_or(engine::Size{kSkillCellWidth, kSkillCellHeight}));
  root->addChild(std::move(layout.root));
  cell.data_ = std::move(data);
  const Data& d = cell.data_;
  cell.layerLock->setVisible(d.type == kLocked);
  cell.layerSet->setVisible(d.type == kSet);
  cell.layerEmpty->setVisible(d.type == kEmpty);
  cell.btBg->setSwallowTouches(false);
  // Without a background name the button keeps the pictures from the layout.
  if (!d.backName.empty()) {
    for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
      cell.btBg->setBackground(s, d.backName);
  }
  switch (d.type) {
    case kLocked:
      cell.btBg->setEnabled(false);
      cell.lbLock->setString(d.lockText);
      break;
    case kSet:
      // A set row's background takes no tap; the move-up button is the row's one control.
      cell.btBg->setEnabled(false);
      cell.head->setSpriteFrame(d.head);
      cell.lbName->setString(d.name);
      cell.lbLevel->setString(d.level);
      cell.lbHp->setString(d.hp);
      cell.lbDesc->setString(d.desc);
      cell.lbOrder->setString(std::to_string(d.order));
      for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
        cell.btUp->setTitle(s, d.upText);
      // The first slot has none above it to trade places with, so its button shows its caption but
      // takes no tap.
      cell.btUp->setEnabled(d.order > 1);
      cell.btUp->setName("skillUp" + std::to_string(d.order));
      break;
    // An empty slot leaves the background button enabled, unlike the other two kinds, because its
    // tap is what leads to onClickSetskill().
    default:
      cell.lbEmpty->setString(d.emptyText);
      cell.btBg->setName("skillEmpty" + std::to_string(d.order));
      break;
  }
  if (cellOut) *cellOut = &cell;
  return root;
}

// Both handlers check the type again, so a tap acts only on the kind of row it belongs to.
void SkillHomeCell::onClickSetskill(engine::Node&) {
  if (data_.type == kEmpty && data_.onSetskill) data_.onSetskill();
}

void SkillHomeCell::onClickUp(engine::Node&) {
  if (data_.type == kSet && data_.onSkillUp) data_.onSkillUp(data_.order);
}
