// The exchange tab of the mastery popup: the player's mastery points and the books of their class of one level,
// each exchanged for its price in points.
#include <string>

#include "companions/mastery/skill_exchange_cell.h"
#include "companions/mastery/skill_mastery_layer.h"
#include "companions/skills/row_list.h"
#include "core/net/json_access.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

// The button at index i stands for level i + 2, so the first is captioned with level 2, and the
// tab opens on that level.
void SkillMasteryLayer::exchangeInit() {
  for (size_t i = 0; i < btLv.size(); ++i)
    btLv[i]->setTitle(engine::Button::State::Normal, formatTextOf(deps_.text("skill_desc29"), static_cast<int>(i + 2)));
  setBookDesc();
  changeBookLevel(2);
}

void SkillMasteryLayer::setBookDesc() {
  lbExchangeDesc->setString(deps_.text("skill_desc39") + jsonx::numberText(masteryPoints(info())));
}

void SkillMasteryLayer::onClickLv(engine::Node& sender) {
  const int k = sender.getTag();
  if (k >= 2 && k <= 5) changeBookLevel(k);
}

// Rebuilds the list for level m and disables that level's button, so the level on view cannot be
// tapped again.
void SkillMasteryLayer::changeBookLevel(int m) {
  for (size_t i = 0; i < btLv.size(); ++i) btLv[i]->setEnabled(static_cast<int>(i + 2) != m);
  scrollLayer->removeAllChildren();
  // These are plain pointers to the cells whose nodes were just removed, so they have to go too.
  exchangeRows_.clear();
  const json* s = self();
  std::vector<std::unique_ptr<engine::Node>> rows;
  for (const json* row : exchangeBooks(gameData(), s ? jsonx::numberOr(*s, "role", 0) : 0, m)) {
    SkillExchangeCell::Data d;
    d.skillData = *row;
    d.view = deps_;
    // Gives the row a way to redraw the popup's points line.
    d.setBookDesc = [this] { setBookDesc(); };
    d.sdkEvent = deps_.sdkEvent;
    d.setMainTaskByIndex = deps_.setMainTaskByIndex;
    SkillExchangeCell* cell = nullptr;
    rows.push_back(SkillExchangeCell::create(std::move(d), &cell));
    // The cell is not in exchangeRows_ yet, hence the + 1: the first row is named
    // masteryExchangeRow1.
    cell->btExchange->setName("masteryExchangeRow" + std::to_string(exchangeRows_.size() + 1));
    exchangeRows_.push_back(cell);
  }
  fillRowList(*scrollLayer, std::move(rows), SkillExchangeCell::getCellSize().height);
}
