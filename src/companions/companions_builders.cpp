/*
 * Joins the skill tab and the companion page to a run in two phases. The screens phase creates
 * both as one part of the run, gives them their hooks and fills the frame's entries and the battle
 * sync's redraw; the late phase hands the page to the player's attributes. The hooks keep plain
 * pointers to the frame, the run and the screens, which therefore have to outlive them.
 */
#include "companions/companions_builders.h"

#include "battle/loop/battle_sync.h"
#include "companions/growth/growth_builders.h"
#include "companions/levelup/skill_up_layer.h"
#include "companions/mastery/mastery_builders.h"
#include "companions/wings/wings_builders.h"
#include "core/player/user_attr.h"
#include "core/run_view.h"
#include "login/guide/game_guide.h"
#include "ui/frame/main_frame.h"

namespace {

// The name every seam filled here records.
constexpr const char* kCompanions = "companions";

// Without a frame the `CompanionScreens` part is not requested here; the later builders look it up
// with `findPart` and do nothing when it is absent.
void buildCompanionScreens(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  CompanionScreens& screens = run.part<CompanionScreens>();
  // The guide is looked up at each call, so it may be added after the screens are built.
  wireCompanionScreens(screens, *frame, RunView::of(run), [r] { return r->findPart<GameGuide>(); });
  HeroPage* page = &screens.hero;
  // The battle sync's rebuild: the page follows the fighting companion and, while it shows, draws it.
  run.part<CompanionSyncSeam>().HeroLayerInit = [page] {
    // The page's companion is brought up to date even while the page is hidden; only the drawing
    // waits until it shows.
    page->HeroLayerInit();
    if (page->shown()) page->UpdateHeroInfo();
  };
}

void connectCompanionViews(Run& run) {
  if (CompanionScreens* screens = run.findPart<CompanionScreens>()) connectCompanionTabView(run.userAttr(), screens->hero);
}

}  // namespace

// The companion screens' builder is appended before the growth builder, because the latter returns
// at once when it finds no `CompanionScreens`.
void addCompanionsBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildCompanionScreens);
  builders.late.push_back(connectCompanionViews);
  addCompanionGrowthBuilders(builders);
  addWingsBuilders(builders);
  addMasteryBuilders(builders);
}

// Both screens are configured before the frame's entries are filled, so no entry can lead to a
// screen without hooks.
void wireCompanionScreens(CompanionScreens& screens, MainFrame& frame, const RunView& view,
                          std::function<GameGuide*()> guide) {
  MainFrame* f = &frame;
  SkillLayerDeps sd;
  sd.setView(view);
  sd.tabLayer = [f] { return f->layers.CommonSkillLayer; };
  sd.frameNames = [f]() -> engine::NodeTable* { return &f->QuorLayerOwner; };
  sd.guide = guide;
  SkillUpDeps ud;
  ud.setView(view);
  ud.guide = guide;
  // The deps are captured by value, since the opener runs long after this function's locals are
  // gone.
  sd.openLevelup = [ud](engine::Button* button) { SkillUpLayer::onSkillLevelupClick(ud, button); };
  screens.skills.configure(std::move(sd));

  HeroPageDeps hd;
  hd.setView(view);
  hd.frame = [f] { return f; };
  hd.guide = guide;
  screens.hero.configure(std::move(hd));

  SkillLayer* skills = &screens.skills;
  HeroPage* hero = &screens.hero;
  frame.seams.SkillLayerEnter.fill(kCompanions, [skills] { skills->SkillLayerEnter(); });
  frame.seams.HeroEnter.fill(kCompanions, [hero] { hero->HeroEnter(); });
}

// Starts from the views already set and replaces only the members of `companionTab`, so the other
// views survive the `setViews` at the end.
void connectCompanionTabView(UserAttr& attr, HeroPage& page) {
  AttrViews views = attr.views();
  HeroPage* p = &page;
  views.companionTab.shown = [p] { return p->shown(); };
  views.companionTab.updateHeroInfo = [p] { p->UpdateHeroInfo(); };
  views.companionTab.refreshHeroInfoTable = [p] {
    if (MainFrame* f = p->deps().frame ? p->deps().frame() : nullptr) f->refreshHeroInfoTable();
  };
  // Gives no companion while the frame or its companion table is absent. Otherwise the id is
  // resolved from `showedHeroTag` at the moment of the call, so it follows the page.
  views.companionTab.shownCompanion = [p]() -> std::optional<int> {
    MainFrame* f = p->deps().frame ? p->deps().frame() : nullptr;
    if (!f || !f->HeroInfoTable) return std::nullopt;
    return p->companionId(p->showedHeroTag);
  };
  views.companionTab.addHeroNote = [p](int index, double place) { p->addHeroNote(index, place); };
  views.companionTab.deleteHeroNote = [p](int index, double place) { p->deleteHeroNote(index, place); };
  attr.setViews(std::move(views));
}
