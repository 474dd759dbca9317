/*
 * Turns one book's static row into a list row with picture, name, price and button, and carries a
 * press through to the player record. The game data gives the price twice, once to draw the row
 * and again on the press, so the cell keeps no price of its own. A successful reply is first
 * applied to the player record; the host's callbacks run after that and so read the new state.
 */
#include "companions/mastery/skill_exchange_cell.h"

#include "companions/mastery/mastery_rules.h"
#include "companions/skills/owned_root.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

// The names are registered here because `loadLayout` in `create` fills these pointers from them.
// `initUI` uses the pointers unchecked, so a renamed widget must be renamed here as well.
SkillExchangeCell::SkillExchangeCell() {
  bindMember("inSkillHead", inSkillHead);
  bindMember("lbName", lbName);
  bindMember("lbNum", lbNum);
  bindMember("lbDesc", lbDesc);
  bindMember("btExchange", btExchange);
  bindHandler("onClickExchange", &SkillExchangeCell::onClickExchange);
}

// The returned node owns the cell through `OwnedRoot`, so the pointer given back in `cellOut` is
// borrowed and ends with that node.
std::unique_ptr<engine::Node> SkillExchangeCell::create(Data data, SkillExchangeCell** cellOut) {
  auto root = std::make_unique<OwnedRoot<SkillExchangeCell>>(std::make_unique<SkillExchangeCell>());
  SkillExchangeCell& cell = root->owner();
  // Has to be filled before `initUI`, which reads the book row and the view from it.
  cell.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("companions/mastery/skillExChangeCell", cell);
  // A layout without a cell size of its own falls back to 570 x 140.
  root->setContentSize(layout.cellSize.value_or(getCellSize()));
  root->addChild(std::move(layout.root));
  cell.initUI();
  if (cellOut) *cellOut = &cell;
  return root;
}

void SkillExchangeCell::initUI() {
  const RunView& v = data_.view;
  const double id = jsonx::numberOr(data_.skillData, "id", 0);
  const GameData* gameData = v.gameData ? v.gameData() : nullptr;
  const std::string name = v.text(jsonx::textOr(data_.skillData, "name"));
  inSkillHead->setSpriteFrame(bookFrame(gameData, id));
  lbName->setString(name);
  btExchange->setTitle(engine::Button::State::Normal, v.text("skill_desc40"));
  // A book without a price row cannot be exchanged: it shows no price and its button stays off.
  const std::optional<double> price = exchangePrice(gameData, id);
  lbNum->setString(price ? formatTextOf(v.text("skill_desc41"), *price) : std::string());
  btExchange->setEnabled(price.has_value());
  lbDesc->setString(formatTextOf(v.text("skill_desc42"), name));
}

void SkillExchangeCell::onClickExchange(engine::Node&) {
  const RunView& v = data_.view;
  UserInfo* info = v.userInfo ? v.userInfo() : nullptr;
  const std::optional<double> price = exchangePrice(v.gameData ? v.gameData() : nullptr, jsonx::numberOr(data_.skillData, "id", 0));
  if (!price) return;
  // Having exactly the price is enough: with a price of 300, 300 points pass and 299 get the note
  // and send no request.
  if (masteryPoints(info) < *price) {
    CommonNote(v.text("skill_desc43"));
    return;
  }
  // The host's event function replaces the default one, so a press is reported once, and only
  // after the price and points tests.
  if (data_.sdkEvent) {
    data_.sdkEvent("Skill_Mastery_Swap");
  } else {
    setSDKEvent("Skill_Mastery_Swap");
  }
  HttpSend("skill/exchange", {requestItem("id", data_.skillData, "id")},
           [this, alive = ownerToken()](const json& reply) {
             if (alive.alive()) bookMakeCallback(reply);
           });
}

void SkillExchangeCell::bookMakeCallback(const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = data_.view.userInfo ? data_.view.userInfo() : nullptr;
  if (!info) return;
  // The book and the points it cost together: without either list nothing changes hands.
  ReplyChanges changes(r, "skill/exchange");
  changes.usedProps("use_prop").gains("item");
  if (!changes.apply(*info)) return;
  // Reached only once the changes were applied, so a refused reply announces no book and advances
  // no task.
  info->addPropNote(r.array("item"));
  if (data_.setMainTaskByIndex) data_.setMainTaskByIndex(MAIN_TASK_MASTERY_EXCHANGE);
  // Comes after the apply because the points line has to show the balance left after the spend.
  if (data_.setBookDesc) data_.setBookDesc();
}
