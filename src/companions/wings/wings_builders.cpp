/*
 * Connects the wing and hero-token screens to the rest of a run. `buildWings`, registered through
 * `addWingsBuilders`, fills the slots by which the item screens, main frame and task rows open
 * them. Each opening makes a fresh set of deps, whose callbacks mostly look up the part they need
 * when called and do nothing if the run lacks it. The callbacks hold a plain pointer to the run,
 * so the run must outlive every screen and slot that keeps one.
 */
#include "companions/wings/wings_builders.h"

#include <string>

#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_task_layer.h"
#include "companions/wings/wing_layer.h"
#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "items/bag/bag_layer.h"
#include "items/equip/equip_avatar.h"
#include "items/items_builders.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/home/player_detail.h"
#include "login/tasks/task_model.h"
#include "login/tasks/tasks_layer.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

namespace {

constexpr const char* kWings = "companions.wings";

// Before the bag tab's first build the document's stack of that instance id is lowered directly.
void lowerStackById(Run& run, double instanceId, double n) {
  // Once the bag tab is built, the removal goes through it instead of editing the document here;
  // doing both would charge the stack twice.
  if (BagLayer* bag = currentBagLayer(run); bag && bag->isCreated) {
    bag->removePropFromBag(instanceId, n);
    return;
  }
  json* data = run.userInfo().data();
  json* props = data ? jsonx::member(*data, "bag_prop") : nullptr;
  if (!props || !props->is_array()) return;
  for (auto it = props->begin(); it != props->end(); ++it) {
    if (jsonx::numberOr(*it, "id", 0) != instanceId) continue;
    const double left = jsonx::numberOr(*it, "amount", 0) - n;
    // Taking 2 from a stack of 5 leaves 3, while taking 5 or more removes the entry, so no zero or
    // negative amount is stored.
    if (left <= 0) {
      props->erase(it);
    } else {
      (*it)["amount"] = left;
    }
    // Only the first stack with this id is lowered. Leaving at once also matters after the erase,
    // which invalidates `it`, so the loop must not advance it.
    return;
  }
}

void buildWings(Run& run) {
  ItemScreens* screens = run.findPart<ItemScreens>();
  // Without the item screens nothing is filled, not even the main frame's and task rows' slots
  // below.
  if (!screens) return;
  Run* r = &run;
  ItemsSeams& seams = screens->seams;
  seams.createWingLayer.fill(kWings, [r] { return WingLayer::create(wingDepsOf(*r)); });
  seams.wingUpgradeButton.fill(kWings, [](engine::Node& root) -> engine::Node* {
    WingLayer* w = WingLayer::of(root);
    return w ? w->btUpdate : nullptr;
  });
  seams.createHeroTokenLayer.fill(kWings, [r](const json& stack) { return HeroTokenLayer::create(tokenDepsOf(*r), stack); });
  auto openTokens = [r] { HeroTokenTaskLayer::onMainHeroToken(tokenDepsOf(*r)); };
  // The frame and the task tab are looked up once, now, so they must already be parts of the run
  // when this builder runs; otherwise their slots stay unfilled.
  if (MainFrame* frame = run.findPart<MainFrame>()) frame->seams.onMainHeroToken.fill(kWings, openTokens);
  if (TasksTab* tasks = run.findPart<TasksTab>()) {
    tasks->jumps.onMainHeroToken.fill(kWings, openTokens);
    // The jump keeps the address of the tab inside `ItemScreens`, so that part must stay in place
    // as long as the task rows can call it.
    EquipLayer* tab = &screens->tab;
    tasks->jumps.onEquipButtonWing.fill(kWings, [tab] { tab->openWing(); });
  }
}

}  // namespace

WingDeps wingDepsOf(Run& run) {
  Run* r = &run;
  WingDeps d;
  d.setView(RunView::of(run));
  d.setTitleStripVisible = [r](bool visible) {
    MainFrame* frame = r->findPart<MainFrame>();
    if (engine::Node* strip = frame ? frame->node("mBigTitleLayer") : nullptr) strip->setVisible(visible);
  };
  d.handMyStepClick = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->handMyStepClick(step, button);
  };
  d.setMainTaskByIndex = [](double index) { setMainTaskByIndex(index); };
  d.setMainTaskByType = [](double type) { setMainTaskByType(type); };
  // Only the DUN edition gets this callback; in the others the member stays as `WingDeps`
  // initialises it. The player data is read at each call, so the redraw uses the current wing
  // level, with 0 when the document has no wing record.
  if (run.config().GetProjectType() == "DUN") {
    d.redrawAvatarWing = [r] {
      ItemScreens* screens = r->findPart<ItemScreens>();
      const json* self = r->userInfo().userSelfInfo();
      const json* data = r->userInfo().data();
      if (!screens || !self || !data) return;
      setDunWingSpineAnimation(screens->tab.avatar, r->editionTables(), jsonx::integerOr<int>(*self, "role", 0),
                               jsonx::integerOr<int>(*self, "sex", 0), jsonx::numberOr(*self, "level", 1),
                               jsonx::numberOr(jsonx::objectOrEmpty(*data, "wing"), "lv", 0));
    };
  }
  d.onPlayerDetailClick = [r](engine::Node& button) {
    if (UserDetailLayer* detail = r->findPart<UserDetailLayer>()) detail->onPlayerDetailClick(button);
  };
  d.showHelp = [](const std::string& key) { HelpPopup(key); };
  d.openMoreProperty = [r] {
    ItemScreens* screens = r->findPart<ItemScreens>();
    // The slot is tested at the moment of the call because it may be empty, and calling an empty
    // std::function throws.
    if (screens && screens->tab.deps().openMoreProperty) screens->tab.deps().openMoreProperty();
  };
  return d;
}

TokenDeps tokenDepsOf(Run& run) {
  Run* r = &run;
  TokenDeps d;
  d.setView(RunView::of(run));
  d.setPreTaskById = [](double id) { setPreTaskById(id); };
  d.setMainTaskByIndex = [](double index) { setMainTaskByIndex(index); };
  d.handMyStepClick = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->handMyStepClick(step, button);
  };
  d.setMyHandGuide = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setMyHandGuide(step, button);
  };
  d.heroTokenButton = [r]() -> engine::Node* {
    MainFrame* frame = r->findPart<MainFrame>();
    return frame ? frame->node("mHomeHeroTokenButton") : nullptr;
  };
  d.setHeroTNote = [r](bool on) {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->setHeroTNote(on);
  };
  d.RefreshBagScrollLayer = [r] {
    if (BagLayer* bag = currentBagLayer(*r)) bag->RefreshBagScrollLayer();
  };
  // Token code passes a stack's instance id here, not its prop id, since two stacks of one prop
  // are separate entries.
  d.removePropFromBag = [r](double id, double n) { lowerStackById(*r, id, n); };
  d.showHelp = [](const std::string& key) { HelpPopup(key); };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  return d;
}

void addWingsBuilders(RunBuilders& builders) { builders.screens.push_back(buildWings); }
