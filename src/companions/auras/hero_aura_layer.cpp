/*
 * Shows one companion's three auras and activates them for silver. Opening stores the companion
 * and its star level and draws the panel; each tap on an aura then moves the selection and redraws
 * from the player document. One function decides the state of the activation button, and the press
 * handler asks it again, so a press follows the same rule as the drawing. The silver, the aura
 * list and the attributes change only after a confirmed reply. The star level stays the one given
 * at opening.
 */
#include "companions/auras/hero_aura_layer.h"

#include "companions/growth/growth_layout.h"
#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "login/guide/attention_marks.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kLayout = "companions/auras/HeroAuraLayer";
constexpr int kSelectedTag = 9;
constexpr double kAuraQuestType = 27;
constexpr engine::Color3 kRequirementShort{255, 0, 0};
}  // namespace

// The range check stands first, so the table is indexed only with 0 to 2. Missing stars outrank
// the active flag: with 5 stars aura 1 (needs 3) is Ready or Active, while aura 2 (needs 6) is
// Locked even when `active` is true.
AuraButton auraButton(double starLevel, int aura, bool active) {
  if (aura < 1 || aura > 3 || starLevel < kAuraTable[static_cast<size_t>(aura - 1)].star) return AuraButton::Locked;
  return active ? AuraButton::Active : AuraButton::Ready;
}

std::string auraKey(const std::string& prefix, int place, int aura) {
  return prefix + std::to_string(place) + "0" + std::to_string(aura);
}

// Runs before the layout is loaded, so every member and handler is registered by the time the
// loader looks for its name. The names have to match those in the layout.
HeroAuraLayer::HeroAuraLayer() {
  bindMember("title_hero_aura", title_hero_aura);
  for (size_t k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    bindMember("imIco" + n, icon[k]);
    bindMember("lbName" + n, lbName[k]);
    bindMember("button" + n, button[k]);
    // The three buttons share one handler, which tells them apart by the sender.
    bindHandler("onclickButton" + n, &HeroAuraLayer::onclickButton);
  }
  bindMember("lb_aura_effect", lb_aura_effect);
  bindMember("lb_aura_effect_desc", lb_aura_effect_desc);
  bindMember("lb_requires", lb_requires);
  bindMember("lb_requires_desc_1", lb_requires_desc_1);
  bindMember("lb_requires_desc_2", lb_requires_desc_2);
  bindMember("swallowLayerSmall", swallowLayerSmall);
  bindMember("btClose", btClose);
  bindMember("btHelp", btHelp);
  bindMember("btActivation", btActivation);
  bindHandler("onClickClose", &HeroAuraLayer::onClickClose);
  bindHandler("onClickHelp", &HeroAuraLayer::onClickHelp);
  bindHandler("onClickActivation", &HeroAuraLayer::onClickActivation);
}

// Returns null without opening anything when the player document has no record of the companion.
// The fields are set before `initUI`, because its first drawing already reads them.
HeroAuraLayer* HeroAuraLayer::create(const GrowthDeps& deps, GrowthCompanion companion, double starLevel) {
  if (!growthRecord(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  return openGrowthLayoutPopup<HeroAuraLayer>(kLayout, "hero_aura", [&](HeroAuraLayer& popup) {
    popup.deps_ = deps;
    popup.companion_ = companion;
    popup.starLevel_ = starLevel;
    popup.initUI();
  });
}

// A missing record, a list that is too short and an entry that is not the number 1 all count as
// inactive. Aura 0 would wrap to a huge index and so read as inactive too.
bool HeroAuraLayer::active(int aura) const {
  const json* record = growthRecord(deps_, companion_.id);
  const json& list = record ? jsonx::arrayOrEmpty(*record, "aura") : json::array();
  const size_t k = static_cast<size_t>(aura - 1);
  return k < list.size() && list[k].is_number() && list[k].get<double>() == 1;
}

// Sets what stays the same while the popup is open; whatever depends on the selection is left to
// `SetAuraLb`.
void HeroAuraLayer::initUI() {
  // Plays and the fuzz rig press these controls by their names (the help icon as every popup's is named).
  btHelp->setName("popup_help");
  btActivation->setName("auraActivate");
  title_hero_aura->setString(deps_.khText("title_hero_aura"));
  for (int n = 1; n <= 3; ++n) {
    const size_t k = static_cast<size_t>(n - 1);
    button[k]->setName("auraButton" + std::to_string(n));
    // Place 2, aura 1 gives the picture icon_hero_aura_201.png.
    icon[k]->setSpriteFrame(auraKey("icon_hero_aura_", companion_.index, n) + ".png");
    lbName[k]->setString(text(auraKey("name_hero_aura_", companion_.index, n)));
  }
  lb_aura_effect->setString(text("hero_aura_desc_1"));
  lb_requires->setString(text("hero_aura_desc_2"));
  SetAuraLb();
}

// Redraws everything that follows the selection. It relies on `selected_` being 1 to 3, since it
// indexes the icons and the table with `selected_ - 1`.
void HeroAuraLayer::SetAuraLb() {
  lb_aura_effect_desc->setString(text(auraKey("hero_aura_desc_", companion_.index, selected_)));
  for (int n = 1; n <= 3; ++n) {
    engine::Sprite* b = icon[static_cast<size_t>(n - 1)];
    const engine::Size s = b->getContentSize();
    if (active(n)) AddAllyAuraEffect(*b, engine::Vec2(s.width / 2, s.height / 2));
    // The previous selection is not remembered, so the mark is taken off every icon before the
    // chosen one gets it; otherwise marks would pile up with each tap.
    b->removeChildByTag(kSelectedTag);
  }
  engine::Sprite* chosen = icon[static_cast<size_t>(selected_ - 1)];
  const engine::Size s = chosen->getContentSize();
  auto mark = CreateCommonSprite("effect_selected01.png", engine::Vec2(s.width / 2, s.height / 2));
  mark->setTag(kSelectedTag);
  chosen->addChild(std::move(mark), 6);
  const AuraRow& row = kAuraTable[static_cast<size_t>(selected_ - 1)];
  SetActivationButton(row.star);
  lb_requires_desc_1->setString(formatTextOf(text("hero_aura_desc_3"), row.star));
  lb_requires_desc_2->setString(formatTextOf(text("hero_aura_desc_4"), row.silver));
}

// `starNeeded` only colours the star line; the button is judged from the table. With 6 stars and
// aura 3 selected, which needs 10, the line turns red and the button is locked. The title is set
// for the state the button is put in, because each state has its own.
void HeroAuraLayer::SetActivationButton(double starNeeded) {
  lb_requires_desc_1->setColor(starLevel_ >= starNeeded ? COLOR_WHITE : kRequirementShort);
  switch (auraButton(starLevel_, selected_, active(selected_))) {
    case AuraButton::Locked:
      btActivation->setEnabled(false);
      btActivation->setTitle(engine::Button::State::Disabled, text("hero_aura_button_1"));
      break;
    case AuraButton::Active:
      btActivation->setEnabled(false);
      btActivation->setTitle(engine::Button::State::Disabled, text("hero_aura_button_3"));
      break;
    case AuraButton::Ready:
      btActivation->setEnabled(true);
      btActivation->setTitle(engine::Button::State::Normal, text("hero_aura_button_2"));
      break;
  }
}

void HeroAuraLayer::onclickButton(engine::Node& sender) {
  for (size_t k = 0; k < button.size(); ++k) {
    if (button[k] == &sender) selectAura(static_cast<int>(k + 1));
  }
}

// Keeps `selected_` within 1 to 3, which every table and icon lookup depends on; other values
// leave the selection as it was.
void HeroAuraLayer::selectAura(int aura) {
  if (aura < 1 || aura > 3) return;
  selected_ = aura;
  SetAuraLb();
}

// The hook belongs to this popup, so it is called before the popup is closed.
void HeroAuraLayer::onClickClose(engine::Node& sender) {
  growthCall(deps_.updateHeroInfo);
  closePopupOf(sender);
}

void HeroAuraLayer::onClickHelp(engine::Node&) { HelpPopup("heroaura"); }

void HeroAuraLayer::onClickActivation(engine::Node&) {
  // The state is worked out afresh here, so calling the handler directly cannot skip the star
  // check or send an aura that is already active.
  if (auraButton(starLevel_, selected_, active(selected_)) != AuraButton::Ready) return;
  const AuraRow& row = kAuraTable[static_cast<size_t>(selected_ - 1)];
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || info->getGold() < row.silver) {
    CommonNote(text("ES_AuraFail"));
    return;
  }
  setSDKEvent("Ally_Aura_Unlocked");
  // The popup may be closed before the reply arrives. The token guards the one call on `this`; the
  // rest of the reply works on the copies of the hooks, the id and the aura, so a paid activation
  // is still entered in the document.
  engine::LifetimeToken alive = ownerToken();
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  const int aura = selected_;
  // The request counts auras from 0 while the popup counts from 1: aura 3 is sent as auraIndex=2.
  HttpSend("hire/auraActive", {"hid=" + std::to_string(id), "auraIndex=" + std::to_string(aura - 1)},
           [this, alive, deps, id, aura](const json& reply) {
             const Reply r(reply);
             if (!r.confirmed()) return;
             if (alive) activationReplied(reply);
             UserInfo* user = deps.userInfo ? deps.userInfo() : nullptr;
             // The record is looked up again at reply time instead of keeping a pointer across the
             // request.
             json* record = growthRecord(deps, id);
             if (!user || !record) return;
             // Without a charge the silver stays as the document holds it.
             if (const std::optional<double> cost = r.number("cost_gold")) user->setGold(user->getGold() - *cost);
             // The list is created if absent and padded with zeros up to three entries before the
             // write. With no list, activating aura 3 leaves [0, 0, 1].
             if (!jsonx::arrayAt(*record, "aura")) (*record)["aura"] = json::array();
             json* list = jsonx::arrayAt(*record, "aura");
             while (list->size() < 3) list->push_back(0);
             (*list)[static_cast<size_t>(aura - 1)] = 1;
             // Runs after the aura is marked, so the recalculation can find it in the document.
             // The player and the companion are separate holders and each needs a call.
             if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) {
               attr->equipAttrChange(HOLDER_PLAYER, true, true);
               attr->equipAttrChange(id, true, true);
             }
             setMainTaskByType(kAuraQuestType);
           });
}

// Called before the document is marked, when `auraButton` would still answer Ready, so the active
// look is set directly.
void HeroAuraLayer::activationReplied(const json&) {
  btActivation->setEnabled(false);
  btActivation->setTitle(engine::Button::State::Disabled, text("hero_aura_button_3"));
}
