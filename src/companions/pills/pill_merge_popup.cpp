/*
 * Shows a five-step pill ladder, tells the player what a merge of the chosen step costs and sends
 * it to the server. `open` builds the widgets, fills the counts and selects a step; the selection
 * sets `choice_` and `chosenItem_`, which `mergePill` reads. A successful reply goes into the
 * player record first, and the counts and cost lines are then redrawn from that record. Closing
 * rebuilds a star-up popup that is still open.
 */
#include "companions/pills/pill_merge_popup.h"

#include "companions/skills/owned_root.h"
#include "companions/starup/hero_starup_layer.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr float kRowY = 500;
// Choices count from 1 and stand 100 apart: choice 1 is at x 80, choice 3 at 280 and choice 5 at
// 480.
float choiceX(int choice) { return 80.f + 100.f * static_cast<float>(choice - 1); }
}  // namespace

// An empty id ends the loop before its first step, so it gives choice 1 just as an unknown id
// does. 100302 matches index 2 and gives choice 3.
int pillChoiceOf(std::optional<double> propId) {
  for (size_t i = 0; propId && i < kPillMerges.size(); ++i)
    if (kPillMerges[i].input == *propId) return static_cast<int>(i) + 1;
  return 1;
}

bool applyPillMerge(UserInfo& info, const json& payload) {
  // `Reply` reads a whole server answer, so the bare payload is wrapped as a successful one;
  // callers must have tested the real answer first.
  const json envelope = {{"ret", 0}, {"data", payload}};
  const Reply r(envelope);
  ReplyChanges changes(r, "hire/propup");
  // The gain list is required, while the currency spend may be absent.
  changes.gains("items").spendEntry(ReplyNeed::Optional);
  const json& items = r.array("items");
  // Once a used pill is named, its id and its amount must both be numbers, or the apply below
  // fails as a whole.
  if (jsonx::present(payload, "use_prop_id")) {
    changes.require("use_prop_id", ReplyField::Number).require("use_prop_num", ReplyField::Number);
    const std::optional<double> spent = r.number("use_prop_id");
    bool gainHoldsIt = false;
    for (const json& item : items) gainHoldsIt = gainHoldsIt || jsonx::number(item, "prop_id") == spent;
    // Suppose 12 pills stood in the bag, 5 were used and the gain entry already sets the stack to
    // 7. Taking the 5 off again would leave 2, so the spend is skipped when the gains name the
    // same prop.
    if (spent && !gainHoldsIt) changes.useProp(*spent, r.numberOr("use_prop_num", 0));
  }
  // Nothing has been written to the record up to here; the steps above only gather changes. The
  // gain note follows a successful apply, so a rejected payload shows none.
  if (!changes.apply(info)) return false;
  info.addPropNote(items);
  return true;
}

// `deps_` must be set before `build`, which reads the game data and texts from it. The counts and
// the selection come after the popup was created, and a failed creation returns null without
// touching the content that was moved away.
PillMergePopup* PillMergePopup::open(const GrowthDeps& deps, std::optional<double> pillType) {
  loadGrowthSheets();
  auto content = std::make_unique<OwnedRoot<PillMergePopup>>(std::make_unique<PillMergePopup>());
  PillMergePopup& popup = content->owner();
  popup.deps_ = deps;
  content->setContentSize(POPUP_SIZE_MID);
  popup.build(*content);
  PillMergePopup* self = &popup;
  if (!CommonCreatePopupMid(std::string("medhc"), std::move(content), [self] { self->closed(); })) return nullptr;
  self->refreshCount();
  self->choosePillFunc(pillChoiceOf(pillType));
  return self;
}

// Creates the widgets with empty cost lines and zero counts; `open` fills them afterwards through
// `refreshCount` and `choosePillFunc`. The button actions hold a lifetime token and do nothing
// once the popup object is gone.
void PillMergePopup::build(engine::Node& content) {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const float cx = POPUP_SIZE_MID.width / 2;
  highlight = content.addChild(CreateCommonSprite("board_picdy.png", engine::Vec2(choiceX(1), kRowY), 0.85f));
  engine::LifetimeToken alive = life_.token();
  for (int i = 1; i <= 5; ++i) {
    const int id = kPillMerges[static_cast<size_t>(i - 1)].input;
    // Without a static row the step still gets its button: colour grade 1 and the bare id as its
    // name.
    const json* row = data ? data->getPropDataTable(id) : nullptr;
    auto button = CreateCommonButton("board_baseboard.png", engine::Vec2(choiceX(i), kRowY), {88, 88}, [this, alive, i](engine::Button&) {
      if (alive) choosePillFunc(i);
    });
    button->setName("pillChoice" + std::to_string(i));
    const engine::Vec2 c(44, 44);
    const int color = row ? jsonx::integerOr<int>(*row, "color", 1) : 1;
    // The picture and its frame share one centre and one scale, 0.88 x 0.88 = 0.7744, so they stay
    // aligned on the 88-point button.
    button->addChild(CreateCommonSprite("prop_" + std::to_string(id) + ".png", c, 0.88f * 0.88f));
    button->addChild(CreateCommonSprite(frameIconForQuality(color), c, 0.88f * 0.88f));
    engine::Button* b = content.addChild(std::move(button));
    auto count = CreateCommonLabel("0", engine::Vec2(78, 16), 18, COLOR_WHITE, engine::Vec2(1, 0.5));
    count->enableOutline({0, 0, 0, 255});  // a red "not enough" stays legible on every grade's colour
    counts[static_cast<size_t>(i - 1)] = b->addChild(std::move(count), 4);
    choiceButtons[static_cast<size_t>(i - 1)] = b;
    content.addChild(CreateCommonLabel(row ? text(jsonx::textOr(*row, "name")) : std::to_string(id),
                                       engine::Vec2(choiceX(i), kRowY - 66), 15, COLOR_WHITE, std::nullopt,
                                       engine::Size(96, 40), engine::HAlign::Center, engine::VAlign::Top));
  }
  content.addChild(CommonCreateScale9Backgroud({480, 180}, engine::Vec2(cx, 300)));
  descTitle = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 360), 22, COLOR_GREEN, std::nullopt,
                                                 engine::Size(440, 0), engine::HAlign::Center));
  currencyLine = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 305), 20, COLOR_WHITE));
  materialLine = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 265), 20, COLOR_WHITE));
  auto merge = CreateCommonButton("Event_btn_03.png", engine::Vec2(cx, 120), {200, 64}, [this, alive](engine::Button&) {
    if (alive) mergePill();
  }, ButtonTitle{text("propdetail_button5"), 22, std::nullopt});
  merge->setName("pillMerge");
  btMerge = content.addChild(std::move(merge));
}

// A missing player record, a missing stack and a stack without an amount all count as 0, so
// callers need no null test.
double PillMergePopup::bagCount(int propId) const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* stack = info ? info->getPropByPropid(propId) : nullptr;
  return stack ? jsonx::numberOr(*stack, "amount", 0) : 0;
}

void PillMergePopup::refreshCount() {
  for (size_t i = 0; i < kPillMerges.size(); ++i) {
    const PillMerge& m = kPillMerges[i];
    const double have = bagCount(m.input);
    counts[i]->setString(jsonx::numberText(have));
    // The last step has a count of 0 and stays white even with none in the bag. For the first
    // step, 4 pills show red and 5 show white.
    counts[i]->setColor(m.count > 0 && have < m.count ? COLOR_RED : COLOR_WHITE);
  }
}

// A choice outside 1 to 5 is ignored and the old one stays, which keeps the index `choice_ - 1`
// valid for `refreshDesc` and `mergePill`.
void PillMergePopup::choosePillFunc(int choice) {
  if (choice < 1 || choice > 5) return;
  choice_ = choice;
  highlight->setPosition(choiceX(choice), kRowY);
  refreshDesc();
}

void PillMergePopup::refreshDesc() {
  const PillMerge& m = kPillMerges[static_cast<size_t>(choice_ - 1)];
  // No currency field marks the top of the ladder. `chosenItem_` becomes 0, which `mergePill`
  // takes as "nothing to merge", and the cost lines are emptied so that the last step's prices do
  // not linger.
  if (!m.field) {
    chosenItem_ = 0;
    descTitle->setString(text("GHL_star_desc9"));
    currencyLine->setString("");
    materialLine->setString("");
    return;
  }
  chosenItem_ = m.input;
  descTitle->setString(text("GHL_star_desc10"));
  const double money = growthSelfNumber(deps_, m.field);
  currencyLine->setString(text(std::string("lan_") + m.field) + " " + jsonx::numberText(m.amount) + " (" +
                          text("desc_now_have") + jsonx::numberText(money) + ")");
  // Red means short, by the same comparison `mergePill` makes: for the first step 49999 gold is
  // red and 50000 is white.
  currencyLine->setColor(money < m.amount ? COLOR_RED : COLOR_WHITE);
  const double have = bagCount(m.input);
  materialLine->setString(text("prop_name_" + std::to_string(m.input)) + " " + jsonx::numberText(m.count) + " (" +
                          text("desc_now_have") + jsonx::numberText(have) + " )");
  materialLine->setColor(have < m.count ? COLOR_RED : COLOR_WHITE);
}

// Checks the choice, then the currency, then the pills, and sends the request only when none is
// short. Both shortages are tested before returning, so a player who lacks currency and pills is
// told of both in one press.
void PillMergePopup::mergePill() {
  if (chosenItem_ == 0) {
    CommonNote(text("GHL_star_desc11"));
    return;
  }
  const PillMerge& m = kPillMerges[static_cast<size_t>(choice_ - 1)];
  bool shortOf = false;
  if (growthSelfNumber(deps_, m.field) < m.amount) {
    shortOf = true;
    // The field decides which shortage notice is called: `gold` for the first step, the cash one
    // for the three steps above it.
    growthCall(std::string(m.field) == "gold" ? deps_.goldNeed : deps_.cashNeed);
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || !info->getPropByPropid(m.input) || bagCount(m.input) < m.count) {
    shortOf = true;
    CommonNote(text("GHL_star_desc12"));
  }
  if (shortOf) return;
  setSDKEvent("Ally_Upgrade_Manual_Craft");
  engine::LifetimeToken alive = life_.token();
  // A copy for the reply, which may come after the popup was closed: the record is still updated
  // and the bag redrawn through it, while `this` is used only behind the `alive` test.
  GrowthDeps deps = deps_;
  HttpSend("hire/propup", {"id=" + std::to_string(m.input)}, [this, alive, deps](const json& reply) {
    const Reply r(reply);
    if (!r.succeeded()) return;
    UserInfo* user = deps.userInfo ? deps.userInfo() : nullptr;
    // A payload that cannot be applied ends here, so neither the redraw nor the task step follows
    // a merge that was not booked.
    if (!user || !applyPillMerge(*user, r.payload())) return;
    if (alive) mergeReplied(reply);
    growthCall(deps.refreshBag);
    setMainTaskByIndex(MainTaskIndex::PillMerge);
  });
}

// Redraws from the updated record and ignores the reply itself. The choice is kept, so the same
// step can be merged again at once.
void PillMergePopup::mergeReplied(const json&) {
  refreshCount();
  refreshDesc();
}

// Does nothing more when no star-up popup is open. The local `shared` keeps the shared state alive
// through the removal and the reopening below.
void PillMergePopup::closed() {
  std::shared_ptr<GrowthShared> shared = deps_.shared;
  engine::Node* starup = shared->starupNode.get();
  if (!starup) return;
  // The old popup goes without its close action; the new one is for the companion the old one showed.
  const GrowthCompanion companion = shared->starupCompanion;
  // The companion is copied and the handle cleared before the old popup is removed, so the
  // reopening starts with no link to the old node.
  shared->starupNode = engine::WeakHandle<engine::Node>();
  removeSelf(starup);
  if (shared->openStarup) shared->openStarup(companion);
}
