/*
 * Builds the choose-skills popup, keeps the choice within the slot limit and hands the result back
 * as a string of ids. build() makes one row per skill of the player's role, and each row calls
 * changeOthers() after a tap so that the covers follow the new count. Nothing is stored besides
 * the rows' own marks: chosenIds() reads them when the player saves. The popup works on its own
 * copy of the set and sends nothing itself; saveFunc does that.
 */
#include "companions/skills/skill_change_layer.h"

#include <algorithm>
#include <cmath>

#include "companions/skills/owned_root.h"
#include "companions/skills/row_list.h"
#include "companions/skills/skill_change_cell.h"
#include "companions/skills/skill_record.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "login/guide/game_guide.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr float kRowHeight = 140;
// These are the two backgrounds the skill tab uses for its sets, so the rows here look like the
// set being edited.
const char* setBackground(int set) { return set == 2 ? "board_challengemap.png" : "board_overmap.png"; }
}  // namespace

SkillChangeLayer::SkillChangeLayer() {
  bindMember("lbHeader", lbHeader);
  bindMember("mSkillChangeList", mSkillChangeList);
  bindMember("buttonSave", buttonSave);
  bindMember("mButtonClose", mButtonClose);
  bindHandler("onSaveClick", &SkillChangeLayer::onSaveClick);
  bindHandler("onCloseClick", &SkillChangeLayer::onCloseClick);
}

// The popup object sits on the heap inside the content node, so the reference taken here stays
// valid when the content is moved away. The layout has to be loaded before build(), which writes
// to the bound widgets.
SkillChangeLayer* SkillChangeLayer::open(Data data) {
  auto content = std::make_unique<OwnedRoot<SkillChangeLayer>>(std::make_unique<SkillChangeLayer>());
  SkillChangeLayer& popup = content->owner();
  popup.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("companions/skills/SkillChangeLayer", popup);
  content->setContentSize(layout.root->getContentSize());
  content->addChild(std::move(layout.root));
  popup.build();
  if (!CommonCreatePopupMax(std::string("skillchange"), std::move(content), true)) return nullptr;
  return &popup;
}

void SkillChangeLayer::build() {
  const RunView& v = data_.view;
  UserInfo* info = v.userInfo ? v.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const MultiLanTables* lan = v.lan ? v.lan() : nullptr;
  const GameData* gameData = v.gameData ? v.gameData() : nullptr;
  const double level = self ? jsonx::numberOr(*self, "level", 1) : 1;
  const double role = self ? jsonx::numberOr(*self, "role", 0) : 0;
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : key; };
  skillCountLimit = GetSkillCountByLevel(level);

  buttonSave->setTitle(engine::Button::State::Normal, text("button_save"));
  mButtonClose->setTitle(engine::Button::State::Normal, text("button_cancel"));
  // This number is only for the header text; the choice itself is held to skillCountLimit. Level
  // 12 gives floor(1.7) = 1, level 15 gives 2, and level 50 gives 5, which is cut to 4.
  const double shownSlots = std::min(4.0, std::floor((level + 5) / 10));
  lbHeader->setString(joinSegments(CreateCommonColorLabel(
      text("skill_desc6"), {{"{#level}", jsonx::numberText(level)}, {"{#skillnum}", jsonx::numberText(shownSlots)}})));

  const SkillSources sources = SkillSources::of(v);
  const json& table = gameData ? jsonx::arrayOrEmpty(gameData->getGameDataTable(), "skill") : json::array();
  const json& set = data_.skillTable;
  const size_t setSize = set.is_array() ? set.size() : 0;
  std::vector<std::unique_ptr<engine::Node>> nodes;
  rows.clear();
  engine::Button* firstChoose = nullptr;
  for (size_t i = 0; i < table.size(); ++i) {
    const json& row = table[i];
    // The fallbacks differ on purpose of the comparison: a row without a role counts as -1 and a
    // player without one as 0, so such a row is not listed.
    if (jsonx::numberOr(row, "role", -1) != role) continue;
    const double id = jsonx::numberOr(row, "id", 0);
    // Entries that are not numbers are passed over before get<double>(), which would throw on
    // them.
    const bool inSet = set.is_array() && std::any_of(set.begin(), set.end(), [id](const json& s) {
                         return s.is_number() && s.get<double>() == id;
                       });
    SkillChangeCell::Data d;
    d.skilldataself = row;
    d.backName = setBackground(data_.skillShowType);
    d.name = GetSkillName(sources, row);
    d.desc = GetSkillDesc(sources, row);
    d.level = "Lv." + jsonx::numberText(GetSkillLevel(sources.document, id));
    // At player level 12 a skill of level 12 is available and one of level 15 is locked; a row
    // without a level counts as 0.
    d.available = jsonx::numberOr(row, "level", 0) <= level;
    d.hpText = d.available ? text("skill_desc4") + jsonx::numberText(jsonx::numberOr(row, "mp", 0))
                           : formatTextOf(text("skill_desc5"), jsonx::numberOr(row, "level", 0));
    d.chosen = inSet;
    // With a limit of 2 and two skills in the set, those two rows start chosen and the other
    // available rows start covered.
    d.disabled = !inSet && static_cast<int>(setSize) == skillCountLimit;
    d.changeOthers = [this] { changeOthers(); };
    d.onChosen = [this](SkillChangeCell& cell) {
      if (GameGuide* g = data_.guide ? data_.guide() : nullptr) {
        g->handMyStepClick(GUIDE_STEP_SKILL_CHOOSE, cell.btChoose);
        g->setMyHandGuide(GUIDE_STEP_SKILL_SAVE, buttonSave);
      }
    };
    SkillChangeCell* cell = nullptr;
    nodes.push_back(SkillChangeCell::create(std::move(d), &cell));
    // Each cell is owned by its row node, so these pointers hold after the nodes move into the
    // list, for as long as the list stands.
    rows.push_back(cell);
    if (i == 0) firstChoose = cell->btChoose;
  }
  fillRowList(*mSkillChangeList, std::move(nodes), kRowHeight);
  if (firstChoose) {
    if (GameGuide* g = data_.guide ? data_.guide() : nullptr) g->setMyHandGuide(GUIDE_STEP_SKILL_CHOOSE, firstChoose);
  }
}

// Counts first and covers second, since the cover of each row depends on the total. Chosen rows
// are left alone, so the player can always take one off again to make room.
void SkillChangeLayer::changeOthers() {
  int chosen = 0;
  for (SkillChangeCell* r : rows)
    if (r->available() && r->isChosen()) ++chosen;
  for (SkillChangeCell* r : rows)
    if (r->available() && !r->isChosen()) r->setDisabled(chosen >= skillCountLimit);
}

// The order is that of the list, not of the taps, so saving also drops any order the player had
// set with the move-up button.
std::string SkillChangeLayer::chosenIds() const {
  json ids = json::array();
  for (const SkillChangeCell* r : rows)
    if (r->available() && r->isChosen()) ids.push_back(r->skillId());
  return joinSkillIds(ids);
}

// The ids are read and handed over while the rows still exist; closing comes last because the
// popup's node tree owns this object.
void SkillChangeLayer::onSaveClick(engine::Node& sender) {
  if (data_.saveFunc) data_.saveFunc(chosenIds());
  if (GameGuide* g = data_.guide ? data_.guide() : nullptr) g->handMyStepClick(GUIDE_STEP_SKILL_SAVE, buttonSave);
  setSDKEvent("Skill_SetSkill");
  closePopupOf(sender);
}

void SkillChangeLayer::onCloseClick(engine::Node& sender) { closePopupOf(sender); }
