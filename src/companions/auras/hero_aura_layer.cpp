#include "companions/auras/hero_aura_layer.h"

#include "companions/skills/owned_root.h"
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
constexpr int kSelectedTag = 9;
constexpr int kActiveTag = 10;
constexpr double kAuraQuestType = 27;
constexpr engine::Color3 kRequirementShort{255, 0, 0};
}  // namespace

AuraButton auraButton(double starLevel, int aura, bool active) {
  if (aura < 1 || aura > 3 || starLevel < kAuraTable[static_cast<size_t>(aura - 1)].star) return AuraButton::Locked;
  return active ? AuraButton::Active : AuraButton::Ready;
}

std::string auraKey(const std::string& prefix, int place, int aura) {
  return prefix + std::to_string(place) + "0" + std::to_string(aura);
}

HeroAuraLayer* HeroAuraLayer::create(const GrowthDeps& deps, GrowthCompanion companion, double starLevel) {
  if (!growthRecord(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  auto content = std::make_unique<OwnedRoot<HeroAuraLayer>>(std::make_unique<HeroAuraLayer>());
  HeroAuraLayer& popup = content->owner();
  popup.deps_ = deps;
  popup.companion_ = companion;
  popup.starLevel_ = starLevel;
  content->setContentSize(POPUP_SIZE_MID);
  popup.initUI(*content);
  GrowthDeps d = deps;
  if (!CommonCreatePopupMid(std::string("hero_aura"), std::move(content), [d] { growthCall(d.updateHeroInfo); },
                            [] { HelpPopup("heroaura"); }))
    return nullptr;
  return &popup;
}

bool HeroAuraLayer::active(int aura) const {
  const json* record = growthRecord(deps_, companion_.id);
  const json& list = record ? jsonx::arrayOrEmpty(*record, "aura") : json::array();
  const size_t k = static_cast<size_t>(aura - 1);
  return k < list.size() && list[k].is_number() && list[k].get<double>() == 1;
}

void HeroAuraLayer::initUI(engine::Node& content) {
  const float cx = POPUP_SIZE_MID.width / 2;
  engine::LifetimeToken alive = life_.token();
  for (int n = 1; n <= 3; ++n) {
    const float x = cx + 150.f * static_cast<float>(n - 2);
    auto button = CreateCommonButton(auraKey("icon_hero_aura_", companion_.index, n) + ".png", engine::Vec2(x, 520), {90, 90},
                                     [this, alive, n](engine::Button&) {
                                       if (alive) onclickButton(n);
                                     });
    button->setName("auraButton" + std::to_string(n));
    icon[static_cast<size_t>(n - 1)] = content.addChild(std::move(button));
    lbName[static_cast<size_t>(n - 1)] = content.addChild(
        CreateCommonLabel(text(auraKey("name_hero_aura_", companion_.index, n)), engine::Vec2(x, 450), 20, COLOR_ORANGE));
  }
  const engine::Vec2 left(0, 0.5);
  content.addChild(CommonCreateScale9Backgroud({480, 250}, engine::Vec2(cx, 290)));
  lb_aura_effect = content.addChild(CreateCommonLabel(text("hero_aura_desc_1"), engine::Vec2(60, 392), 22, COLOR_FNT_UserTilte, left));
  lb_aura_effect_desc = content.addChild(CreateCommonLabel("", engine::Vec2(60, 345), 20, COLOR_WHITE, left,
                                                           engine::Size(440, 60), engine::HAlign::Left, engine::VAlign::Center));
  lb_requires = content.addChild(CreateCommonLabel(text("hero_aura_desc_2"), engine::Vec2(60, 282), 22, COLOR_FNT_UserTilte, left));
  lb_requires_desc_1 = content.addChild(CreateCommonLabel("", engine::Vec2(60, 244), 20, COLOR_WHITE, left));
  lb_requires_desc_2 = content.addChild(CreateCommonLabel("", engine::Vec2(60, 208), 20, COLOR_WHITE, left));
  auto activation = CreateCommonButton("Event_btn_03.png", engine::Vec2(cx, 100), {200, 64}, [this, alive](engine::Button&) {
    if (alive) onClickActivation();
  }, ButtonTitle{"", 22, std::nullopt});
  activation->setName("auraActivate");
  btActivation = content.addChild(std::move(activation));
  SetAuraLb();
}

void HeroAuraLayer::SetAuraLb() {
  lb_aura_effect_desc->setString(text(auraKey("hero_aura_desc_", companion_.index, selected_)));
  for (int n = 1; n <= 3; ++n) {
    engine::Button* b = icon[static_cast<size_t>(n - 1)];
    const engine::Size s = b->getContentSize();
    // The aura animation, where the build ships its frames; else a gold ring marks the active aura.
    if (active(n) && engine::SpriteFrameCache::instance().find("effect_guanghuan_1.png")) {
      AddAllyAuraEffect(*b, engine::Vec2(s.width / 2, s.height / 2));
    } else if (active(n) && !b->getChildByTag(kActiveTag)) {
      auto ring = CreateCommonSprite("board_picdy.png", engine::Vec2(s.width / 2, s.height / 2), 0.9f);
      ring->setTag(kActiveTag);
      b->addChild(std::move(ring), 5);
    }
    b->removeChildByTag(kSelectedTag);
  }
  engine::Button* chosen = icon[static_cast<size_t>(selected_ - 1)];
  const engine::Size s = chosen->getContentSize();
  auto mark = CreateCommonSprite("effect_selected01.png", engine::Vec2(s.width / 2, s.height / 2));
  mark->setTag(kSelectedTag);
  chosen->addChild(std::move(mark), 6);
  const AuraRow& row = kAuraTable[static_cast<size_t>(selected_ - 1)];
  SetActivationButton(row.star);
  lb_requires_desc_1->setString(formatTextOf(text("hero_aura_desc_3"), row.star));
  lb_requires_desc_2->setString(formatTextOf(text("hero_aura_desc_4"), row.silver));
}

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

void HeroAuraLayer::onclickButton(int aura) {
  if (aura < 1 || aura > 3) return;
  selected_ = aura;
  SetAuraLb();
}

void HeroAuraLayer::onClickActivation() {
  if (auraButton(starLevel_, selected_, active(selected_)) != AuraButton::Ready) return;
  const AuraRow& row = kAuraTable[static_cast<size_t>(selected_ - 1)];
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || info->getGold() < row.silver) {
    CommonNote(text("ES_AuraFail"));
    return;
  }
  setSDKEvent("Ally_Aura_Unlocked");
  engine::LifetimeToken alive = life_.token();
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  const int aura = selected_;
  HttpSend("hire/auraActive", {"hid=" + std::to_string(id), "auraIndex=" + std::to_string(aura - 1)},
           [this, alive, deps, id, aura](const json& reply) {
             const Reply r(reply);
             if (!r.confirmed()) return;
             if (alive) activationReplied(reply);
             UserInfo* user = deps.userInfo ? deps.userInfo() : nullptr;
             json* record = growthRecord(deps, id);
             if (!user || !record) return;
             user->setGold(user->getGold() - r.numberOr("cost_gold", 0));
             json* list = jsonx::ensureArray(*record, "aura");
             while (list->size() < 3) list->push_back(0);
             (*list)[static_cast<size_t>(aura - 1)] = 1;
             if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) {
               attr->equipAttrChange(HOLDER_PLAYER, true, true);
               attr->equipAttrChange(id, true, true);
             }
             setMainTaskByType(kAuraQuestType);
           });
}

void HeroAuraLayer::activationReplied(const json&) {
  btActivation->setEnabled(false);
  btActivation->setTitle(engine::Button::State::Disabled, text("hero_aura_button_3"));
}
