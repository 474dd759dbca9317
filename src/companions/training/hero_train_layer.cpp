/*
 * Trains a companion for gold or cash and lets the player keep or drop the result. `onHeroTrain`
 * gathers base values, caps and the allowed kind, then `build` lays out both panels and the
 * buttons. A tap runs `onKind` and `train`; the reply fills the right panel and sets `pending_`,
 * which swaps the kind buttons for cancel and save. Cancel ends in `discard`, while save sends a
 * second request whose reply replaces the stored values. Replies update the player's data even
 * after the popup has closed, but touch the popup only while its lifetime token holds.
 */
#include "companions/training/hero_train_layer.h"

#include "companions/skills/owned_root.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "items/equip/equip_layer.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// Cash prices of kinds 2, 3 and 4, indexed by kind - 2; kind 1 costs gold and has no entry.
constexpr std::array<double, 3> kCashPrices = {20, 60, 200};
constexpr std::array<const char*, 4> kTrainEvents = {"Ally_Train_Basic", "Ally_Train_Decent", "Ally_Train_Platinum",
                                                     "Ally_Train_VIP"};
constexpr float kPanelY = 370;
constexpr float kLeftX = 142, kRightX = 418;

// The order strength, intellect, agility, stamina must match `kTrainKeys` and `kTrainBaseKeys`,
// because base, trained value and cap are combined by index.
double baseOf(const HeroBaseAttr& b, int k) {
  switch (k) {
    case 0: return b.str;
    case 1: return b.int_;
    case 2: return b.agi;
    default: return b.sta;
  }
}
}  // namespace

// The cap grows with the player's level: a base of 50 with an increment of 2 at level 10 gives 50
// + 10 * (2 + 30) = 370. Missing fields count as 0.
double trainCap(const json& heroRow, int k, double level) {
  const std::string key = kTrainBaseKeys[static_cast<size_t>(k)];
  return jsonx::numberOr(heroRow, key, 0) + level * (jsonx::numberOr(heroRow, key + "_incr", 0) + 30);
}

// Kind 1 at level 12 costs 6000 gold; kind 3 costs 60 cash at any level. Kinds above 4 are priced
// as 4, which keeps the index within the table.
TrainPrice trainPrice(int kind, double level) {
  if (kind <= 1) return {"gold", level * 500};
  return {"cash", kCashPrices[static_cast<size_t>(std::min(kind, 4) - 2)]};
}

// One raised value and no lowered one is a pure gain, the reverse a pure loss. A proposal equal in
// all four values sets neither flag and counts as mixed.
ProposalShape proposalShape(const std::array<double, 4>& current, const std::array<double, 4>& proposal) {
  bool up = false, down = false;
  for (size_t k = 0; k < 4; ++k) {
    up = up || proposal[k] > current[k];
    down = down || proposal[k] < current[k];
  }
  if (up && !down) return ProposalShape::PureGain;
  if (down && !up) return ProposalShape::PureLoss;
  return ProposalShape::Mixed;
}

// A shown 125 against a shown 120 reads "125(+5)", and 115 reads "115(-5)". Values that look alike
// once shown get no bracket, even if the raw numbers differ.
std::string proposalText(double proposal, double current) {
  // Whole points, as the attribute panels show them; the change is the change of what is shown.
  proposal = shownAttrValue(proposal);
  current = shownAttrValue(current);
  if (proposal < current) return jsonx::numberText(proposal) + "(-" + jsonx::numberText(current - proposal) + ")";
  if (proposal > current) return jsonx::numberText(proposal) + "(+" + jsonx::numberText(proposal - current) + ")";
  return jsonx::numberText(proposal);
}

// All or nothing: one missing or non-numeric value voids the whole set, so callers never see a
// partly filled array.
std::optional<std::array<double, 4>> trainedValues(const json& payload) {
  const json* attr = jsonx::member(payload, "attr");
  if (!attr || !attr->is_object()) return std::nullopt;
  std::array<double, 4> values{};
  for (size_t k = 0; k < 4; ++k) {
    const std::optional<double> v = jsonx::number(*attr, kTrainKeys[k]);
    if (!v) return std::nullopt;
    values[k] = *v;
  }
  return values;
}

// Opens nothing and returns null unless the static row, the base attributes and the player's
// record of the companion all exist. The returned pointer does not own the popup; the content node
// does.
HeroTrainLayer* HeroTrainLayer::onHeroTrain(const GrowthDeps& deps, GrowthCompanion companion) {
  const json* row = growthHeroRow(deps, companion.id);
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  const HeroBaseAttr* base = attr ? attr->getHeroBaseAttr(companion.id) : nullptr;
  if (!row || !base || !growthRecord(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  auto content = std::make_unique<OwnedRoot<HeroTrainLayer>>(std::make_unique<HeroTrainLayer>());
  HeroTrainLayer& popup = content->owner();
  popup.deps_ = deps;
  popup.companion_ = companion;
  popup.level_ = growthSelfNumber(deps, "level", 1);
  // The highest kind the player's VIP level allows; `onKind` refuses anything above it.
  popup.allowed_ = static_cast<int>(growthVipValue(deps, "hire_train"));
  for (int k = 0; k < 4; ++k) {
    popup.base_[static_cast<size_t>(k)] = baseOf(*base, k);
    popup.cap_[static_cast<size_t>(k)] = trainCap(*row, k, popup.level_);
  }
  content->setContentSize(POPUP_SIZE_MID);
  // Level, base values and caps must be set by now, because `build` prices the buttons and draws
  // the left panel from them.
  popup.build(*content);
  if (!CommonCreatePopupMid(std::string("mergrow"), std::move(content), true, [] { HelpPopup("herotrain"); }))
    return nullptr;
  return &popup;
}

void HeroTrainLayer::build(engine::Node& content) {
  const json* row = growthHeroRow(deps_, companion_.id);
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const int role = row ? jsonx::integerOr<int>(*row, "role", 1) : 1;
  const float w = POPUP_SIZE_MID.width;
  content.addChild(CreateCommonSprite("hero_icon_" + std::to_string(role) + ".png", engine::Vec2(80, 537)));
  const engine::Vec2 left(0, 0.5);
  content.addChild(CreateCommonLabel("Lv." + jsonx::numberText(level_) + " " + growthHeroName(deps_, companion_.id),
                                     engine::Vec2(140, 567), 24, COLOR_WHITE, left));
  content.addChild(CreateCommonLabel(text("lan_career") + ":" + text("role_career_" + std::to_string(role)),
                                     engine::Vec2(140, 535), 20, COLOR_GREEN, left));
  // Roles count from 1 and the descriptions from 0; a role outside 1 to 3 leaves the name empty
  // rather than index past the main attributes.
  const std::string mainName = attr && role >= 1 && role <= 3 ? attr->MAIN_ATTR_DESC[static_cast<size_t>(role - 1)] : "";
  content.addChild(CreateCommonLabel(text("EH_mainProperty") + ":" + mainName, engine::Vec2(140, 505), 20, COLOR_GREEN,
                                     left));

  // Builds one attribute board and hands its labels back through the two arrays, so both sides
  // share a layout. The value labels start empty and are filled by `drawLeft` or `trainReplied`.
  auto panel = [&](float x, const std::string& title, std::array<engine::Label*, 4>& values,
                   std::array<engine::Label*, 4>& caps) {
    auto board = CreateCommonSprite("board_attribute01.png", engine::Vec2(x, kPanelY));
    engine::Node* b = content.addChild(std::move(board));
    const engine::Size s = b->getContentSize();
    b->addChild(CreateCommonLabel(title, engine::Vec2(s.width / 2, s.height - 22), 22, COLOR_FNT_UserTilte));
    for (size_t k = 0; k < 4; ++k) {
      // Rows are 34 apart: the first sits 62 below the top edge, the fourth 164 below it.
      const float y = s.height - 62 - 34 * static_cast<float>(k);
      const std::string name = attr ? attr->MAIN_ATTR_DESC[k] : kTrainKeys[k];
      b->addChild(CreateCommonLabel(name + ":", engine::Vec2(12, y), 17, COLOR_ORANGE, left));
      values[k] = b->addChild(CreateCommonLabel("", engine::Vec2(128, y), 19, COLOR_WHITE, left));
      caps[k] = b->addChild(CreateCommonLabel("(" + text("GHL_train_2") + ")", engine::Vec2(s.width - 8, y - 15), 14,
                                              COLOR_YELLOW, engine::Vec2(1, 0.5)));
    }
    return b;
  };
  panel(kLeftX, text("GHL_train_1"), leftValues, leftCaps);
  content.addChild(CreateCommonSprite("icon_arrow02.png", engine::Vec2(w / 2, kPanelY)));
  rightPanel = panel(kRightX, text("GHL_train_3"), rightValues, rightCaps);
  rightPanel->setVisible(false);

  // The button callbacks hold a raw `this`, so each one tests the token before using it.
  engine::LifetimeToken alive = life_.token();
  for (int kind = 1; kind <= 4; ++kind) {
    // A grid of two by two: odd kinds on the left, even ones on the right, kinds 1 and 2 in the
    // upper row.
    const float x = kind % 2 == 1 ? 150.f : 410.f;
    const float y = kind <= 2 ? 205.f : 110.f;
    auto button = CreateCommonButton("board_commongrow.png", engine::Vec2(x, y), {207, 84}, [this, alive, kind](engine::Button&) {
      if (alive) onKind(kind);
    });
    button->setName("trainKind" + std::to_string(kind));
    const TrainPrice price = trainPrice(kind, level_);
    button->addChild(CreateCommonLabel(text("CL_train_" + std::to_string(kind)), engine::Vec2(103.5, 60), 20, COLOR_WHITE));
    button->addChild(CreateCommonSprite(kind == 1 ? "icon_silver.png" : "icon_gold.png", engine::Vec2(70, 26), 0.6f));
    button->addChild(CreateCommonLabel(jsonx::numberText(price.amount), engine::Vec2(92, 26), 20, COLOR_YELLOW, left));
    kindButtons[static_cast<size_t>(kind - 1)] = content.addChild(std::move(button));
  }
  auto cancel = CreateCommonButton("Event_btn_01.png", engine::Vec2(150, 150), {180, 64}, [this, alive](engine::Button&) {
    if (alive) onCancel();
  }, ButtonTitle{text("button_cancel"), 22, std::nullopt});
  cancel->setName("trainCancel");
  btCancel = content.addChild(std::move(cancel));
  auto saveButton = CreateCommonButton("Event_btn_03.png", engine::Vec2(410, 150), {180, 64}, [this, alive](engine::Button&) {
    if (alive) onSave();
  }, ButtonTitle{text("button_save"), 22, std::nullopt});
  saveButton->setName("trainSave");
  btSave = content.addChild(std::move(saveButton));
  // Cancel and save overlap the area of the kind buttons, so only one of the two groups is visible
  // at a time.
  btCancel->setVisible(false);
  btSave->setVisible(false);
  // Comes last because it writes into labels that the panels above create.
  drawLeft();
}

// The record stores only the trained part, so the current value is that part plus the base. Called
// at opening and again after a save, when the record has changed.
void HeroTrainLayer::drawLeft() {
  const json* record = growthRecord(deps_, companion_.id);
  const json& trained = record ? jsonx::objectOrEmpty(*record, "attr") : json::object();
  for (size_t k = 0; k < 4; ++k) {
    current_[k] = jsonx::numberOr(trained, kTrainKeys[k], 0) + base_[k];
    // While a proposal waits for an answer its values must survive a redraw; otherwise the
    // proposal simply mirrors the current values.
    if (!pending_) proposal_[k] = current_[k];
    leftValues[k]->setString(jsonx::numberText(shownAttrValue(current_[k])));
    leftCaps[k]->setVisible(current_[k] >= cap_[k]);
  }
}

void HeroTrainLayer::onKind(int kind) {
  // A waiting proposal has to be saved or dropped before the next training can be paid for.
  if (pending_) return;
  // With an allowance of 2, kinds 3 and 4 lead to the VIP popup and send nothing.
  if (kind > allowed_) {
    showVipPopup(kind);
    return;
  }
  train(kind);
}

void HeroTrainLayer::train(int kind) {
  bool allCapped = true;
  // Training is refused only when all four values have reached their caps; a single one below its
  // cap is enough to go on.
  for (size_t k = 0; k < 4; ++k) allCapped = allCapped && current_[k] >= cap_[k];
  if (allCapped) {
    CommonNote(text("GHL_train_4"));
    CommonNote(text("GHL_train_5"));
    return;
  }
  const TrainPrice price = trainPrice(kind, level_);
  // Tested before the request, so a player who is short gets the matching gold or cash prompt and
  // nothing is sent.
  if (growthSelfNumber(deps_, price.field) < price.amount) {
    growthCall(std::string(price.field) == "gold" ? deps_.goldNeed : deps_.cashNeed);
    return;
  }
  // Logged when the request goes out, so it counts attempts, including those the server then
  // refuses.
  setSDKEvent(kTrainEvents[static_cast<size_t>(kind - 1)]);
  engine::LifetimeToken alive = life_.token();
  // Copied because the reply still needs the hooks when the popup and its `deps_` are gone.
  GrowthDeps deps = deps_;
  HttpSend("hire/ctrain", {"hero=" + std::to_string(companion_.id), "type=" + std::to_string(kind)},
           [this, alive, deps](const json& reply) {
             const Reply r(reply);
             if (!r.succeeded()) return;
             // The currency was spent on the server whether or not the popup is still open.
             UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
             // `UseCash` is reported only when the spend entry was applied and the reply names
             // cash; a gold training skips it.
             if (info && info->applySpendEntry(r.payload()) && r.text("use_type") == "cash") UseCash(r.number("use_num"));
             setPreTaskById(PreTaskId::CompanionTraining);
             setMainTaskByIndex(MainTaskIndex::CompanionTraining);
             // From here on the popup's own labels and state are touched, so it must still be
             // alive.
             if (alive) trainReplied(reply);
           });
}

void HeroTrainLayer::trainReplied(const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  const std::optional<std::array<double, 4>> trained = trainedValues(r.payload());
  if (!trained) {
    // Nothing to show: the popup stays as it was rather than offer the bare base values as a proposal.
    engine::logLine("hire/ctrain: the reply carries no trained values; no proposal is shown");
    return;
  }
  for (size_t k = 0; k < 4; ++k) {
    // The reply carries the trained part alone: base 100 and trained 45 propose 145, which against
    // a current 140 reads "145(+5)" in green.
    proposal_[k] = base_[k] + (*trained)[k];
    rightValues[k]->setString(proposalText(proposal_[k], current_[k]));
    rightValues[k]->setColor(proposal_[k] < current_[k]   ? COLOR_RED
                             : proposal_[k] > current_[k] ? COLOR_GREEN
                                                          : COLOR_WHITE);
    rightCaps[k]->setVisible(proposal_[k] >= cap_[k]);
  }
  rightPanel->setVisible(true);
  for (engine::Button* b : kindButtons) b->setVisible(false);
  btCancel->setVisible(true);
  btSave->setVisible(true);
  // Set only once the proposal is complete and shown; `onCancel` and `onSave` do nothing before
  // that.
  pending_ = true;
}

// Returns the popup to choosing a kind, without a request. It also serves as the last step of a
// save, where current and proposed values are already equal.
void HeroTrainLayer::discard() {
  pending_ = false;
  rightPanel->setVisible(false);
  for (engine::Button* b : kindButtons) b->setVisible(true);
  btCancel->setVisible(false);
  btSave->setVisible(false);
  // Drops the proposed numbers too, so a later comparison does not see an old proposal.
  proposal_ = current_;
}

void HeroTrainLayer::onCancel() {
  if (!pending_) return;
  // Only a proposal that raises something and lowers nothing needs a confirmation before it is
  // thrown away; mixed and losing ones go at once.
  if (proposalShape(current_, proposal_) != ProposalShape::PureGain) {
    discard();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("prompt", CreateCommonLabel(text("GHL_train_7"), std::nullopt, 22), [this, alive] {
    // The prompt can outlive the popup or the proposal, so both are tested again at the moment of
    // the answer.
    if (alive && pending_) discard();
  }, true);
}

void HeroTrainLayer::onSave() {
  if (!pending_) return;
  // The mirror of `onCancel`: only a proposal that lowers something and raises nothing asks before
  // it is stored.
  if (proposalShape(current_, proposal_) != ProposalShape::PureLoss) {
    save();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("prompt", CreateCommonLabel(text("GHL_train_8"), std::nullopt, 22), [this, alive] {
    if (alive && pending_) save();
  }, true);
}

// The request names only the companion, not the values; what gets stored is what the reply
// carries, not `proposal_`. The hooks and the id are copied so that the reply can finish without
// the popup.
void HeroTrainLayer::save() {
  engine::LifetimeToken alive = life_.token();
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  HttpSend("hire/csave", {"hero=" + std::to_string(id)}, [this, alive, deps, id](const json& reply) {
    const Reply r(reply);
    if (!r.succeeded()) return;
    // The stored values belong to the companion of the opening, open popup or not.
    json* record = growthRecord(deps, id);
    const std::optional<std::array<double, 4>> trained = trainedValues(r.payload());
    if (!record) return;
    if (!trained) {
      // The stored values stay, and so does the proposal: nothing shows as saved that the reply does not confirm.
      engine::logLine("hire/csave: the reply carries no trained values; the companion keeps its own");
      return;
    }
    (*record)["attr"] = r.object("attr");
    // Runs after the record has been replaced, because `drawLeft` reads the new values from there.
    if (alive) saveReplied(reply);
    // The final attributes are recomputed after the new values are in the record and before the
    // companion's display is told to update, whether or not the popup is open.
    if (UserAttr* userAttr = deps.userAttr ? deps.userAttr() : nullptr) userAttr->CalHeroFinalAttr(id, true);
    growthCall(deps.updateHeroInfo);
  });
}

void HeroTrainLayer::saveReplied(const json& reply) {
  if (!Reply(reply).succeeded()) return;
  // Cleared before `drawLeft`, so that the redraw also copies the saved values into the proposal.
  // `discard` then hides the right panel and brings the kind buttons back.
  pending_ = false;
  drawLeft();
  discard();
}

// Opens only if some VIP row from 0 up to the maximum grants exactly this kind. The search just
// settles that; the level named in the text comes from `kTrainKindVip`.
void HeroTrainLayer::showVipPopup(int kind) {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  bool found = false;
  for (double v = 0; data && v <= VIP_LEVEL_MAX; ++v) {
    const json* row = growthVipRow(deps_, v);
    if (row && jsonx::numberOr(*row, "hire_train", 0) == kind) {
      found = true;
      break;
    }
  }
  if (!found) return;
  const double vip = growthSelfNumber(deps_, "vip");
  auto line = [this](const std::string& key, double level, int shownKind) {
    return joinSegments(CreateCommonColorLabel(text(key), {{"{#viplevel}", jsonx::numberText(level)},
                                                           {"{#herotrain}", text("CL_train_" + std::to_string(shownKind))}}));
  };
  // An allowance of 0 is shown as kind 1, so the text key always names a real kind.
  std::string message = line("shop_hero_train_desc1", vip, std::max(allowed_, 1));
  // The line about the level needed for the tapped kind is left out at the top VIP level, where
  // there is no higher one to reach.
  if (vip < VIP_LEVEL_MAX) message += "\n" + line("shop_hero_train_desc2", kTrainKindVip[static_cast<size_t>(kind - 1)], kind);
  CreateSmallPopupWithPay("prompt", CreateCommonLabel(message, std::nullopt, 22, COLOR_WHITE, std::nullopt,
                                                      engine::Size(460, 0), engine::HAlign::Center));
}
