/*
 * Opens the skill level-up popup, fills it with a row per skill and carries a level-up from the
 * tap to the redrawn rows. onSkillLevelupClick loads the layout, which binds the members, and only
 * then calls build, which needs both those members and deps_. A row's button calls back into
 * onSkillLevelup, which tests books and level locally before it sends the request; applyLevelup
 * then changes the player document and updateRows redraws from it. The entries of rows are plain
 * pointers to cells whose nodes the scroll layer holds.
 */
#include "companions/levelup/skill_up_layer.h"

#include <algorithm>

#include "companions/levelup/skill_up_cell.h"
#include "companions/skills/owned_root.h"
#include "companions/skills/row_list.h"
#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "login/guide/feature_gates.h"
#include "login/guide/game_guide.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr float kRowHeight = 140;
// The level-up guide's hand on the skill tab's level-up button.
constexpr int kGuideStepLevelupButton = 21;

std::string lanText(const RunView& v, const std::string& key) { return v.text(key); }

const json* selfOf(const RunView& v) {
  UserInfo* info = v.userInfo ? v.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}
}  // namespace

SkillUpLayer::SkillUpLayer() {
  bindMember("scrollLayer", scrollLayer);
  bindMember("mButtonClose", mButtonClose);
  bindMember("lbBooks", lbBooks);
  bindHandler("onCloseClick", &SkillUpLayer::onCloseClick);
  bindHandler("onCilckHelp", &SkillUpLayer::onCilckHelp);
}

// The guide hears of the tap before the level gate, so the step is reported even when the popup
// stays shut. A player document that cannot be read gets the same note as too low a level.
SkillUpLayer* SkillUpLayer::onSkillLevelupClick(const SkillUpDeps& deps, engine::Button* levelupButton) {
  GameGuide* g = deps.guide ? deps.guide() : nullptr;
  if (g) g->handMyStepClick(kGuideStepLevelupButton, levelupButton);
  const json* self = selfOf(deps);
  if (!self || jsonx::numberOr(*self, "level", 1) < SKILL_LEVELUP_OPEN_LEVEL) {
    CommonNote(lanText(deps, "skill_desc11"));
    return nullptr;
  }
  auto content = std::make_unique<OwnedRoot<SkillUpLayer>>(std::make_unique<SkillUpLayer>());
  SkillUpLayer& popup = content->owner();
  popup.deps_ = deps;
  engine::LayoutResult layout = engine::loadLayout("companions/levelup/SkillUpdateLayer", popup);
  content->setContentSize(layout.root->getContentSize());
  content->addChild(std::move(layout.root));
  popup.build();
  if (!CommonCreatePopupMax(std::string("jnshuom"), std::move(content), true, [] { HelpPopup("skilllevelup"); }))
    return nullptr;
  return &popup;
}

void SkillUpLayer::build() {
  mButtonClose->setTitle(engine::Button::State::Normal, lanText(deps_, "button_close"));
  const json* self = selfOf(deps_);
  const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
  const double level = self ? jsonx::numberOr(*self, "level", 1) : 1;
  const double role = self ? jsonx::numberOr(*self, "role", 0) : 0;
  // The empty array is a temporary, so the conditional yields a value of its own, and binding it
  // to this reference keeps it alive until build returns.
  const json& table = gameData ? jsonx::arrayOrEmpty(gameData->getGameDataTable(), "skill") : json::array();
  std::vector<std::unique_ptr<engine::Node>> nodes;
  engine::Button* firstUpdate = nullptr;
  for (size_t i = 0; i < table.size(); ++i) {
    const json& row = table[i];
    // A row without a role reads -1 and a player without one reads 0, so the two never match by
    // both being absent. A skill of level 20 is listed from player level 20 on.
    if (jsonx::numberOr(row, "role", -1) != role || jsonx::numberOr(row, "level", 0) > level) continue;
    SkillUpCell::Data d;
    d.skilldatamean = row;
    // Copies only the RunView part of deps_; the row has no guide of its own, so the callback
    // below reports the guide step for it.
    d.view = deps_;
    d.func = [this](double id, SkillUpCell& cell) {
      if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr) g->handMyStepClick(GUIDE_STEP_SKILL_LEVELUP_ROW, cell.btUpdate);
      onSkillLevelup(id);
    };
    SkillUpCell* cell = nullptr;
    nodes.push_back(SkillUpCell::create(std::move(d), &cell));
    rows.push_back(cell);
    // Named by position, so a play reaches the first row whatever the class.
    cell->btUpdate->setName("skillLevelupRow" + std::to_string(rows.size()));
    if (i == 0) firstUpdate = cell->btUpdate;
  }
  fillRowList(*scrollLayer, std::move(nodes), kRowHeight);
  updateRows();
  if (firstUpdate) {
    if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr) g->setMyHandGuide(GUIDE_STEP_SKILL_LEVELUP_ROW, firstUpdate);
  }
}

void SkillUpLayer::updateRows() {
  for (SkillUpCell* r : rows) r->update();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (lbBooks) lbBooks->setString(lanText(deps_, "skill_books_held") + jsonx::numberText(skillBookCount(info)));
}

// The book test comes before the level test, so a player who fails both gets the books note. A
// level without a known cost ends in that note as well. With the player at 30, a skill at 30 is
// refused and one at 29 goes out.
void SkillUpLayer::onSkillLevelup(double id) {
  setSDKEvent("Skill_Upgrade");
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
  const json* document = info ? info->data() : nullptr;
  const double level = GetSkillLevel(document, id);
  const std::optional<double> cost = skillUpgradeCost(gameData, level);
  if (!cost || !info || !info->getPropByPropid(PROP_ID_BOOK) || skillBookCount(info) < *cost) {
    CommonNote(lanText(deps_, "CD_propIsNotEnough_7"));
    return;
  }
  const json* self = selfOf(deps_);
  if (!self || level >= jsonx::numberOr(*self, "level", 1)) {
    CommonNote(lanText(deps_, "skill_desc12"));
    return;
  }
  // The copy and the token let the reply be applied after the popup has closed: applyLevelup is
  // static and works on deps alone, and `this` is touched only while the token is alive.
  SkillUpDeps deps = deps_;
  const engine::LifetimeToken alive = ownerToken();
  HttpSend("skill/levelup", {"id=" + requestNumber(id)}, [deps, alive, this](const json& reply) {
    applyLevelup(deps, reply);
    if (alive.alive()) updateRows();
  });
}

void SkillUpLayer::applyLevelup(const SkillUpDeps& deps, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!info || !info->data()) return;
  // The record first: a reply without the skill's new record has raised nothing the player could see, so the
  // books stay as well and no level-up is announced.
  if (!applySkillRecord(*info->data(), r.object("skill"))) {
    engine::logLine("skill/levelup: the reply carries no skill record; nothing is applied");
    return;
  }
  // A reply without use_num leaves the bag as it is, while the level-up is still announced.
  const double used = r.numberOr("use_num", 0);
  if (used > 0) info->removepropByPropId(PROP_ID_BOOK, used);
  CommonNote(lanText(deps, "stoneup_desc3"));
  setMainTaskByIndex(MainTaskIndex::SkillLevelUp);
}

void SkillUpLayer::onCloseClick(engine::Node& sender) { closePopupOf(sender); }

void SkillUpLayer::onCilckHelp(engine::Node&) { HelpPopup("skilllevelup"); }
