#pragma once
// The companion growth popups wired to the companion page as the app wires them, over the companion screens'
// fixture (a warrior of level 32, VIP 3, three companions with the second one fighting); requests are recorded
// and answered by hand, shortage notes are counted.
#include <gtest/gtest.h>

#include <string>

#include "companions/companions_fixture.h"
#include "companions/growth/growth_builders.h"
#include "companions/skills/owned_root.h"
#include "ui/toolkit/popup_kit.h"

namespace companiontest {

template <typename Base>
class GrowthOver : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    GrowthDeps d;
    d.setView(this->frame->deps());
    d.goldNeed = [this] { shortages.push_back("gold"); };
    d.cashNeed = [this] { shortages.push_back("cash"); };
    d.refreshBag = [this] { ++bagRefreshes; };
    HeroPage* p = &this->page();
    d.updateHeroInfo = [p] { p->UpdateHeroInfo(); };
    d.updateHeroSkill = [p] { p->UpdateHeroSkill(); };
    d.heroTabShown = [p] { return p->shown(); };
    deps = d;
    wireCompanionGrowth(this->page(), d);
    for (int id : kCompanionIds) this->userAttr->CalHeroFinalAttr(id);
  }
  // The page on companion 1 (the fixture's second companion fights, so the page opens on it).
  void showFirst() {
    this->openHeroes();
    this->press(this->frame->node("bt_hero_icon_1"));
    ASSERT_EQ(this->page().showedHeroTag, 1);
  }
  // The battle sync's rebuild after the third companion was sent to fight: the page moves to it.
  void syncMovesToThird() {
    json& heroes = this->data()["hero"];
    for (json& h : heroes) h["status"] = h["id"] == 13 ? 1 : 0;
    this->page().HeroLayerInit();
    this->page().UpdateHeroInfo();
    ASSERT_EQ(this->page().showedHeroTag, 3);
  }
  // The owner of the topmost popup of that kind.
  template <typename Owner>
  Owner* top() {
    engine::Node* popups = existingPopupLayer();
    Owner* found = nullptr;
    if (popups) {
      for (const auto& child : popups->getChildren())
        if (Owner* o = findIn<Owner>(*child)) found = o;
    }
    return found;
  }
  template <typename Owner>
  static Owner* findIn(engine::Node& n) {
    if (auto* root = dynamic_cast<OwnedRoot<Owner>*>(&n)) return &root->owner();
    for (const auto& c : n.getChildren())
      if (Owner* f = findIn<Owner>(*c)) return f;
    return nullptr;
  }
  size_t popupCount() const {
    engine::Node* popups = existingPopupLayer();
    return popups ? popups->getChildren().size() : 0;
  }
  json* hero(int id) { return this->userInfo->getHero(id); }
  double propCount(int propId) {
    const json* s = this->userInfo->getPropByPropid(propId);
    return s ? (*s)["amount"].get<double>() : 0;
  }

  GrowthDeps deps;
  std::vector<std::string> shortages;
  int bagRefreshes = 0;
};

using GrowthTest = GrowthOver<CompanionsTest>;
// The growth popups drawn on the offscreen canvas, compared with tests/reference/companions/<group>/.
using GrowthScreenshots = GrowthOver<CompanionScreenshots>;

}  // namespace companiontest
