#pragma once
// `HeroAuraLayer`: the three auras of one companion. An aura is activated once for silver when the companion has
// reached its star level (3, 6, 10) and stays active; it raises attributes of the companion and of the player,
// both recomputed with their floating notes after an activation ("hire/auraActive", done only with msg "ok").
#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "companions/growth/growth_deps.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

struct AuraRow {
  double star;    // the star level needed
  double silver;  // the silver it costs
};
inline constexpr std::array<AuraRow, 3> kAuraTable = {{{3, 200000}, {6, 500000}, {10, 1500000}}};
// The activation button of aura n (1..3) for a companion of that star level: locked by the star level
// ("hero_aura_button_1"), active already ("hero_aura_button_3"), or ready ("hero_aura_button_2").
enum class AuraButton { Locked, Active, Ready };
AuraButton auraButton(double starLevel, int aura, bool active);
// prefix + place + "0" + aura: "hero_aura_desc_" at place 2, aura 3 gives hero_aura_desc_203.
std::string auraKey(const std::string& prefix, int place, int aura);

// Layout companions/auras/HeroAuraLayer.
class HeroAuraLayer : public engine::LayoutOwner {
 public:
  HeroAuraLayer();
  // Opened with the companion's place and star level at the tap.
  static HeroAuraLayer* create(const GrowthDeps& deps, GrowthCompanion companion, double starLevel);

  // Handlers of button1..3 (the aura of the pressed button), btActivation, btClose and btHelp.
  void onclickButton(engine::Node& sender);
  void onClickActivation(engine::Node& sender);
  void onClickClose(engine::Node& sender);
  void onClickHelp(engine::Node& sender);
  void selectAura(int aura);
  void activationReplied(const nlohmann::json& reply);
  void SetAuraLb();

  const GrowthCompanion& companion() const { return companion_; }
  int showHeroAuraTag() const { return selected_; }

  engine::Label* title_hero_aura = nullptr;
  std::array<engine::Sprite*, 3> icon{};  // imIco1..3
  std::array<engine::Label*, 3> lbName{};
  std::array<engine::Button*, 3> button{};
  engine::Label* lb_aura_effect = nullptr;
  engine::Label* lb_aura_effect_desc = nullptr;
  engine::Label* lb_requires = nullptr;
  engine::Label* lb_requires_desc_1 = nullptr;
  engine::Label* lb_requires_desc_2 = nullptr;
  engine::Node* swallowLayerSmall = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btHelp = nullptr;
  engine::Button* btActivation = nullptr;

 private:
  void initUI();
  void SetActivationButton(double starNeeded);
  bool active(int aura) const;
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  GrowthCompanion companion_;
  double starLevel_ = 0;
  int selected_ = 1;
};
