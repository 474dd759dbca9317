/*
 * Shows the player's two skill sets, one at a time, as four slot rows and sends changes to the
 * server. The first SkillLayerEnter() loads the layout; later ones refresh and show it again.
 * updateSkillLayer() builds the rows from the player record and the game data, using skillShowType
 * to pick the set. A save from the popup and a move-up both go through sendSet(), and the record
 * changes only in skillChangeCallback(), after a successful reply, which then redraws the rows.
 */
#include "companions/skills/skill_layer.h"

#include <algorithm>

#include "companions/skills/row_list.h"
#include "companions/skills/skill_change_layer.h"
#include "companions/skills/skill_home_cell.h"
#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/icon/bag_item.h"
#include "login/guide/attention_marks.h"
#include "login/guide/feature_gates.h"
#include "login/guide/game_guide.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kLayout = "companions/skills/SkillLayer";
// This must match the height of a slot row, kSkillCellHeight, or the rows would overlap or leave
// gaps.
constexpr float kRowHeight = 140;
// The slot count also bounds the index into SKILL_COUNT_LIMIT_LEVEL, so a higher count needs an
// opening level for each added slot.
constexpr int kSlots = 4;
const char* setBackground(int set) { return set == kSkillSetArena ? "board_challengemap.png" : "board_overmap.png"; }
// The set's list stands under this key in the player record.
const char* setField(int set) { return set == kSkillSetArena ? "pvp_skill" : "pve_skill"; }
}  // namespace

SkillLayer::SkillLayer() {
  bindMember("mSkillBattleSkillBtn", mSkillBattleSkillBtn);
  bindMember("mSkillArenaSkillBtn", mSkillArenaSkillBtn);
  bindMember("mSkillTitle", mSkillTitle);
  bindMember("mSkillScrollLayer", mSkillScrollLayer);
  bindMember("mSkillChangeBtn", mSkillChangeBtn);
  bindMember("mSkillLevelupBtn", mSkillLevelupBtn);
  bindMember("mSkillMasterBtn", mSkillMasterBtn);
  bindHandler("onSkillMoreSkillBtnClick", &SkillLayer::onSkillMoreSkillBtnClick);
  bindHandler("onSkillLevelupClick", &SkillLayer::onSkillLevelupClick);
  bindHandler("onSkillMasterClick", &SkillLayer::onSkillMasterClick);
  bindHandler("onSkillTypeChange", &SkillLayer::onSkillTypeChange);
}

std::string SkillLayer::text(const std::string& key) const {
  return deps_.text(key);
}

// Without a player record the level counts as 1, so slots and buttons that open later stay closed.
double SkillLayer::playerLevel() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "level", 1) : 1;
}

// The sets are looked up in the player record at each use rather than kept as pointers: a new player document
// (a fresh "user/info") would leave kept pointers dangling, while this way the record and the tab always hold
// the same list.
json* SkillLayer::skillTable(int set) const {
  // Other numbers are turned away here because setField() would take any of them for the PvE list.
  if (set != kSkillSetPve && set != kSkillSetArena) return nullptr;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::ensureArray(*self, setField(set)) : nullptr;
}

// Without a tab layer the first visit ends before anything is marked as created, so a later visit
// can try again.
void SkillLayer::SkillLayerEnter() {
  if (built()) {
    updateSkillLayer();
    topNode->setVisible(true);
  } else {
    engine::Node* tab = deps_.tabLayer ? deps_.tabLayer() : nullptr;
    if (!tab) return;
    isCreated = true;
    // The sheets are loaded ahead of the layout and the rows, which name their pictures by frame,
    // such as "skill_" and an id.
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    engine::SpriteFrameCache::instance().loadSheet("SkillIcon");
    engine::SpriteFrameCache::instance().loadSheet("Companions");
    engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
    topNode = tab->addChild(std::move(layout.root));
    rootHandle_ = engine::WeakHandle<engine::Node>(topNode);
    // The three buttons are also entered in the frame's name table, so a lookup there finds them
    // although they belong to this layout.
    if (engine::NodeTable* names = deps_.frameNames ? deps_.frameNames() : nullptr) {
      for (const char* name : {"mSkillChangeBtn", "mSkillLevelupBtn", "mSkillMasterBtn"}) names->bind(name, node(name));
    }
    const std::pair<engine::Button*, const char*> captions[] = {{mSkillBattleSkillBtn, "skill_desc1"},
                                                                {mSkillArenaSkillBtn, "skill_desc2"},
                                                                {mSkillChangeBtn, "skill_desc3"},
                                                                {mSkillLevelupBtn, "skill_desc9"},
                                                                {mSkillMasterBtn, "skill_desc13"}};
    for (const auto& [button, key] : captions) {
      for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
        button->setTitle(s, text(key));
    }
    updateSkillLayer();
  }
  engine::screenShown("tab skill content");
  if (GameGuide* g = guide()) {
    g->GuideEnter(GUIDE_TYPE_SKILL);
    g->GuideEnter(GUIDE_TYPE_SKILLUP);
    g->GuideEnter(GUIDE_TYPE_SKILLMASTER);
    attentionMarks();
  }
}

// Marks the level-up and mastery buttons when the player's level has opened them and the guide's
// check for that type passes. The mastery button has a second ground, the free_book field, which
// is tested on its own.
void SkillLayer::attentionMarks() {
  GameGuide* g = guide();
  if (!g) return;
  const double level = playerLevel();
  auto markOn = [g](engine::Button* button, int type) {
    // A button that already carries a mark is skipped, so repeated visits, or both grounds for the
    // mastery button, do not add a second one.
    if (!button || hasAttentionMark(*button)) return;
    g->noteButton[type] = engine::WeakHandle<engine::Node>(button);
    const engine::Size s = button->getContentSize();
    // The mark sits near the upper right corner: on a button of 100 x 40 it lands at (90, 34).
    g->setButtonNote(button, true, engine::Vec2(s.width * 0.9f, s.height * 0.85f));
  };
  if (level >= SKILL_LEVELUP_OPEN_LEVEL && g->checkGuide(GUIDE_TYPE_SKILLUP)) markOn(mSkillLevelupBtn, GUIDE_TYPE_SKILLUP);
  if (level >= SKILL_MASTER_OPEN_LEVEL && g->checkGuide(GUIDE_TYPE_SKILLMASTER))
    markOn(mSkillMasterBtn, GUIDE_TYPE_SKILLMASTER);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const std::optional<double> freeBook = self ? jsonx::number(*self, "free_book") : std::nullopt;
  // Only a stored 0 counts here; a record without the field sets no mark.
  if (freeBook && *freeBook == 0 && level >= SKILL_MASTER_OPEN_LEVEL) markOn(mSkillMasterBtn, GUIDE_TYPE_SKILLMASTER);
}

// The tab is only hidden, so the next visit finds its widgets and the last shown set again.
void SkillLayer::SkillLayerExit() {
  if (built()) topNode->setVisible(false);
}

void SkillLayer::updateSkillLayer() {
  if (!built()) return;
  // The button of the shown set is disabled and the other one enabled, which makes the pair work
  // as a switch.
  mSkillBattleSkillBtn->setEnabled(skillShowType != kSkillSetPve);
  mSkillArenaSkillBtn->setEnabled(skillShowType != kSkillSetArena);
  mSkillTitle->setString(text(skillShowType == kSkillSetPve ? "skill_desc1" : "skill_desc2"));

  const double level = playerLevel();
  const json* set = skillTable(skillShowType);
  const RunView view = deps_;
  const SkillSources sources = SkillSources::of(view);
  const GameData* gameData = sources.gameData;
  std::vector<std::unique_ptr<engine::Node>> nodes;
  rows.clear();
  for (int i = 1; i <= kSlots; ++i) {
    SkillHomeCell::Data d;
    d.order = i;
    d.backName = setBackground(skillShowType);
    const int opens = SKILL_COUNT_LIMIT_LEVEL[static_cast<size_t>(i - 1)];
    // Slot i reads entry i - 1, and a slot past the end of the set gets null. With two skills in
    // the set and three slots open, slots 1 and 2 are filled, 3 is empty and 4 is locked.
    const json* id = set && set->is_array() && set->size() >= static_cast<size_t>(i) ? &(*set)[static_cast<size_t>(i - 1)]
                                                                                    : nullptr;
    const json* row = id && id->is_number() && gameData ? gameData->getSkill(id->get<double>()) : nullptr;
    // The lock is tested first, so a slot above the player's level shows as locked even if the set
    // has an entry for it.
    if (opens > level) {
      d.type = SkillHomeCell::kLocked;
      d.lockText = formatTextOf(text("skill_desc7"), opens);
    } else if (id) {
      d.type = SkillHomeCell::kSet;
      const double skill = id->is_number() ? id->get<double>() : 0;
      d.head = "skill_" + jsonx::numberText(skill) + ".png";
      d.level = "Lv." + jsonx::numberText(GetSkillLevel(sources.document, skill));
      // A skill the game data lacks shows its id in place of its texts.
      d.name = row ? GetSkillName(sources, *row) : jsonx::numberText(skill);
      d.hp = row ? text("skill_desc4") + jsonx::numberText(jsonx::numberOr(*row, "mp", 0)) : std::string();
      d.desc = row ? GetSkillDesc(sources, *row) : std::string();
      d.upText = text(i == 1 ? "skill_desc201" : "skill_desc202");
      d.onSkillUp = [this](int slot) { onSkillUp(slot); };
    } else {
      d.type = SkillHomeCell::kEmpty;
      d.emptyText = text("skill_desc8");
      // A tap on an empty slot takes the same path as the change button, including the guide step.
      d.onSetskill = [this] {
        if (mSkillChangeBtn) onSkillMoreSkillBtnClick(*mSkillChangeBtn);
      };
    }
    SkillHomeCell* cell = nullptr;
    nodes.push_back(SkillHomeCell::create(std::move(d), &cell));
    rows.push_back(cell);
  }
  fillRowList(*mSkillScrollLayer, std::move(nodes), kRowHeight);
}

// The tag of the tapped button is the set number; the set already shown and unknown numbers cause
// no redraw.
void SkillLayer::onSkillTypeChange(engine::Node& sender) {
  const int set = sender.getTag();
  if (set == skillShowType || (set != kSkillSetPve && set != kSkillSetArena)) return;
  skillShowType = set;
  updateSkillLayer();
}

void SkillLayer::onSkillMoreSkillBtnClick(engine::Node&) {
  if (GameGuide* g = guide()) g->handMyStepClick(GUIDE_STEP_SKILL_CHANGE, mSkillChangeBtn);
  SkillChangeLayer::Data d;
  d.view = deps_;
  d.guide = deps_.guide;
  d.skillShowType = skillShowType;
  // The popup gets a copy, so cancelling it leaves the player record as it was.
  if (const json* set = skillTable(skillShowType)) d.skillTable = *set;
  // The set number is fixed when the popup opens, so the save goes to the set it was opened for,
  // whatever the tab shows by then.
  const int shown = skillShowType;
  d.saveFunc = [this, shown](const std::string& ids) { sendSet(shown, ids); };
  SkillChangeLayer::open(std::move(d));
}

void SkillLayer::sendSet(int set, const std::string& ids) {
  HttpSend("hero/skill", {"t=" + std::to_string(set), "s=" + ids}, [this](const json& reply) { skillChangeCallback(reply); });
}

// Slot 3 trades places with slot 2, which are entries 2 and 1 of the list. Slot 1 and slots past
// the end of the set are refused, so both indexes are valid.
void SkillLayer::onSkillUp(int slot) {
  if (slot < 2 || slot > kSlots) return;
  const json* set = skillTable(skillShowType);
  if (!set || set->size() < static_cast<size_t>(slot)) return;
  // The swap is made in a copy; the rows keep the old order until the reply brings the new one.
  json copy = *set;
  std::swap(copy[static_cast<size_t>(slot - 2)], copy[static_cast<size_t>(slot - 1)]);
  sendSet(skillShowType, joinSkillIds(copy));
}

// The list is taken from the reply and not from what was sent, so the tab shows what the server
// accepted. A failed reply changes nothing.
void SkillLayer::skillChangeCallback(const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  json* set = skillTable(r.integerOr<int>("t", 0));
  const std::optional<json> ids = skillIdsOf(jsonx::member(r.payload(), "s"));
  if (!set || !ids) {
    // Without the set it names and the set itself the reply says nothing the tab could adopt: both sets stay.
    engine::logLine("hero/skill: the reply names no set or carries no list of skill ids; the sets stay");
    return;
  }
  // The reply may name the set that is not shown; the record still takes it, and the redraw reads
  // whichever set is shown.
  replaceListInPlace(*set, *ids);
  updateSkillLayer();
  setMainTaskByIndex(MainTaskIndex::SkillSetSaved);
}

void SkillLayer::onSkillLevelupClick(engine::Node&) {
  if (deps_.openLevelup) deps_.openLevelup(mSkillLevelupBtn);
}

// Below the opening level the tap ends in a note, before any guide step is counted.
void SkillLayer::onSkillMasterClick(engine::Node&) {
  if (playerLevel() < SKILL_MASTER_OPEN_LEVEL) {
    CommonNote(text("skill_desc14"));
    return;
  }
  GameGuide* g = guide();
  if (g) g->handMyStepClick(GUIDE_STEP_SKILL_MASTER, mSkillMasterBtn);
  engine::Node* draw = deps_.openMastery ? deps_.openMastery() : nullptr;
  // The hand is set after the mastery screen opens because it points at the node that opening
  // returns.
  if (g) g->setMyHandGuide(GUIDE_STEP_SKILL_MASTER_DRAW, draw);
}
