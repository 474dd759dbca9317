/*
 * Wires the battle screens into a run. addBattleBuilders queues the build functions, which take
 * the screen parts out of the run, give them their callbacks through dependency structs and fill
 * the frame's seams with lambdas that call them. The battle view is the exception: BattleEnter
 * makes it on the first entry, so callbacks ask currentBattleView when they fire and must cope
 * with null. Other optional parts, such as the guide, the task model or the home, are mostly
 * looked up the same way, through a captured run pointer, and a missing one turns the call into a
 * no-op or a neutral value.
 */
#include "battle/battle_builders.h"

#include <memory>

#include "battle/arena/arena_layer.h"
#include "battle/pvp/clash/team_layer.h"
#include "battle/pvp/hub/pvp_hub.h"
#include "battle/pvp/raid/group_raid.h"
#include "battle/pvp/raid/group_report.h"
#include "battle/boss/boss_attempts.h"
#include "battle/fast/fast_fight.h"
#include "battle/map/stage_map.h"
#include "battle/report/outline_popup.h"
#include "battle/reward/battle_reward.h"
#include "battle/rankings/rank_home.h"
#include "battle/settings/battle_setting.h"
#include "battle/view/battle_view.h"
#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "core/run_view.h"
#include "core/net/json_access.h"
#include "core/start/start_up.h"
#include "engine/scene/actions.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/sprite.h"
#include "items/bag/bag_layer.h"
#include "items/items_builders.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/home/player_detail.h"
#include "login/mail/mail_layer.h"
#include "login/tasks/tasks_layer.h"
#include "login/tasks/task_model.h"
#include "native/native_part.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/request_ui.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"

using nlohmann::json;

namespace {

// The name this file fills the frame seams under.
constexpr const char* kBattle = "battle";

// The run part that holds the battle view from the first BattleEnter of the login to the run's end.
struct BattlePart {
  // Null until BattleEnter fills it. The part owns the view; currentBattleView hands out a plain
  // pointer to it.
  std::unique_ptr<BattleView> view;
};

// Gathers the text and picture helpers that the battle view, the report popup and the stage
// screens share. The config is read once, here, so the result does not follow a later change of
// it.
FightTexts textsOf(const RunView& view) {
  FightTexts texts;
  texts.setView(view);
  // SetMyHead may return no picture name for a role and sex; the board head stands in so that
  // callers get a usable name.
  texts.playerHead = [](int role, int sex) { return SetMyHead(role, sex, 1).value_or("board_head.png"); };
  const GameConfig* config = view.config ? view.config() : nullptr;
  // The frame count depends on the project type: 9 for "ORR", otherwise 5. A view without a config
  // getter, or a getter that returns null, also ends at 5.
  texts.hitEffectFrames = config && config->GetProjectType() == "ORR" ? 9 : 5;
  return texts;
}

// Reads the activity block anew on each call, so the lambdas that wrap this follow the current
// player document. No document counts as no blessing.
bool boxBlessingOf(Run& run) {
  const json* data = run.userInfo().data();
  return data && hasBoxBlessing(jsonx::member(*data, "activity"));
}

// The idle-time report: held back while a guide runs.
OutlineDeps outlineDeps(Run& run) {
  // The callbacks keep the run as a plain pointer, so the run has to outlive whatever holds these
  // deps.
  Run* r = &run;
  OutlineDeps d;
  d.texts = textsOf(RunView::of(run));
  // Asked when the popup wants to know, not when the deps are built: a guide that starts or ends
  // in between is taken into account. No guide part means no guide is active.
  d.guideActive = [r] {
    GameGuide* guide = r->findPart<GameGuide>();
    return guide && guide->IS_HAVE_GUIDE;
  };
  d.boxBlessing = [r] { return boxBlessingOf(*r); };
  return d;
}

// Gives the battle view its ways out to the rest of the game. Links to optional parts look them up
// when they fire, so a part that appears after the view is still found. The activity seam is
// different: it is copied once at the end, so it has to be in the run before the first
// BattleEnter.
BattleLinks linksOf(Run& run, const RunView& view) {
  Run* r = &run;
  BattleLinks links;
  links.setView(view);
  // The view passed in is a local of BattleEnter and is gone once that returns. The lambdas
  // therefore capture a copy of its getter, and fetch the user info again on every call.
  auto userInfo = view.userInfo;
  links.send = [](const std::string& iface, std::vector<std::string> params, ReplyCallback callback) {
    HttpSend(iface, std::move(params), std::move(callback));
  };
  links.NetWorkLock = [r] { return r->requestPath().NetWorkLock; };
  links.setSDKEvent = [](const std::string& name) { setSDKEvent(name); };
  links.CommonNote = [](const std::string& text, std::optional<engine::Color3> colour) { CommonNote(text, colour); };
  links.setHeroTNote = [r](bool on) {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->setHeroTNote(on);
  };
  links.setMailNote = [r](bool on) {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->setMailNote(on);
  };
  links.SetUserLevelInfo = [r](const json& expinfo) { r->levelChange().SetUserLevelInfo(expinfo); };
  // Answers false both when there is no user info and when addProp itself refuses, so the caller
  // cannot tell the two apart.
  links.addProp = [userInfo](const json& items) {
    UserInfo* info = userInfo ? userInfo() : nullptr;
    return info && info->addProp(items);
  };
  links.RefreshBagScrollLayer = [r] {
    if (BagLayer* bag = currentBagLayer(*r)) bag->RefreshBagScrollLayer();
  };
  links.DeleteBattleKey = [userInfo](const json& opened) {
    if (UserInfo* info = userInfo ? userInfo() : nullptr) DeleteBattleKey(*info, opened);
  };
  // The deps are built for each report, so its texts come from the state of the run at that
  // moment. The fast fight opens the same popup under "battlefast".
  links.OutlinePopup = [r](const json& offline, int passId) { OutlinePopup(outlineDeps(*r), "offlinereport", offline, passId); };
  // The pair travels through the ticket or purchase offer and says what to start again afterwards.
  // For example {2, 40} ends in onBossChoosed(40), while {1, 40} ends in a sweep of pass 40.
  links.BossNumNeed = [r](int fightType, int passId) { r->part<BossAttempts>().BossNumNeed({fightType, passId}); };
  links.setMainTaskByType = [r](int type) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByType(type);
  };
  links.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  links.setPreTaskById = [r](int id, int n) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setPreTaskById(id, n);
  };
  links.newTaskDay = [r] {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->newDay();
  };
  links.pveFailedPopup = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->pveFailedPopup();
  };
  links.showSuspendSpinner = [] { CommonCreatePopup(createLoadingSpinner()); };
  links.logoutAndRestart = [] {
    native::platform().logout();
    gameEntrance();
  };
  // Two things can be missing here: the seam part itself, and the function inside it. Both are
  // tested before the call.
  links.HeroLayerInit = [r] {
    if (const CompanionSyncSeam* companions = r->findPart<CompanionSyncSeam>(); companions && companions->HeroLayerInit)
      companions->HeroLayerInit();
  };
  // The activity part of the sync block, once the activities subsystem has put its view of the registry here.
  if (const ActivitySeam* activities = r->findPart<ActivitySeam>()) links.activities = *activities;
  return links;
}

// Makes the view on the first entry and reuses it later. Texts and links are fixed by that first
// entry, while the host with its nodes and data pointers is put together again on each one.
void BattleEnter(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  // Leaving here makes no BattlePart, so currentBattleView keeps returning null until an entry
  // finds the battle layer.
  if (!frame || !frame->layers.CommonBattleLayer) return;
  // The battle view lies over the stage map of the map tab (kTabMap) and goes with that tab when another one is chosen.
  engine::Node* map = frame->layers.CommonMapLayer;
  // Moved only when the map is not yet the parent, so entering again leaves the layer where it is.
  // Without a map layer it keeps its present parent.
  if (map && frame->layers.CommonBattleLayer->getParent() != map) frame->layers.CommonBattleLayer->reparent(map);
  BattlePart& part = run.part<BattlePart>();
  // The part comes into being empty, and this test is what limits the view to one per run: a
  // second view would lose the state of the running battle loop.
  if (!part.view) {
    const RunView view = RunView::of(run);
    part.view = std::make_unique<BattleView>(textsOf(view), linksOf(run, view), run.token());
  }
  Run* r = &run;
  BattleViewHost host;
  host.battleLayer = frame->layers.CommonBattleLayer;
  host.fightDataLayer = frame->node("mFightDataLayer");
  host.mapButton = frame->node("mBattleMapButton");
  host.bossButton = frame->node("mFightBossButton");
  host.setButton = frame->node("mBattleSetButton");
  host.quickButton = frame->node("mBattleFastFightButton");
  // Without the player document (a login reply that carried none) the view stands and its loop waits for it.
  host.userSelfInfo = frame->UserSelfInfo;
  host.userActiveInfo = frame->UserActiveInfo;
  // The host gets a pointer into the player document, not a copy, so the view works on the same
  // "pve" block as everyone else. Fetching it on each entry picks up a document that has been
  // replaced since.
  json* document = run.userInfo().data();
  host.pveInfo = document ? jsonx::member(*document, "pve") : nullptr;
  host.onMainTalk = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->onMainTalk();
  };
  // This hook and the next are set before CommonBattleLayerInit, so they are already in place if
  // the init shows the view.
  part.view->showTitleStrip = [frame](bool shown) {
    if (frame->layers.CommonTitleLayer) frame->layers.CommonTitleLayer->setVisible(shown);
  };
  part.view->shownOverMap = [r] {
    if (StageMap* map = r->findPart<StageMap>()) map->SetMapRichTextNote(false);
  };
  part.view->CommonBattleLayerInit(host);
  // The guide puts the chat's unread mark on this button as on the home tab's.
  if (GameGuide* guide = run.findPart<GameGuide>()) {
    // The button is asked for through currentBattleView on each call instead of being captured, so
    // the guide holds no node pointer that could go stale.
    guide->deps().battleTalkButton = [r]() -> engine::Node* {
      BattleView* view = currentBattleView(*r);
      return view ? view->talkButton() : nullptr;
    };
  }
}

// Fills the seams but makes no view. They can therefore fire before the first BattleEnter: the
// activity day then reads 0, and the count and map buttons do nothing.
void buildBattleView(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  FrameSeams& seams = frame->seams;
  seams.BattleEnter.fill(kBattle, [r] { BattleEnter(*r); });
  seams.getActivityDay.fill(kBattle, [r]() -> double {
    BattleView* view = currentBattleView(*r);
    return view ? view->getActivityDay() : 0;
  });
  // Entering the map tab (kTabMap), also while it is shown: the guide's map step moves on to the boss button
  // (which the battle view carries, so the view is shown before the hand is placed on it), and the battle view
  // stands over the stage map.
  seams.MapEnter.fill(kBattle, [r, frame] {
    setSDKEvent("onClickBattle");
    BattleView* view = currentBattleView(*r);
    if (view) view->showBattleView();
    r->part<StageMap>().MapEnter();
    if (GameGuide* guide = r->findPart<GameGuide>()) {
      guide->resetHandGuide();
      // Step 21 is reported as clicked before the hand is set for step 22. The boss button's seam
      // below reports step 22 in turn, which keeps the chain in order.
      guide->handStepClick(21, frame->node("mMainButton2"));
      guide->setHandGuide(22, frame->node("mFightBossButton"));
      guide->GuideEnter(GUIDE_TYPE_FASTFIGHT);
    }
  });
  seams.onBattleCount.fill(kBattle, [r] {
    if (BattleView* view = currentBattleView(*r)) view->onBattleCount();
  });
  seams.onBattleMap.fill(kBattle, [r] {
    BattleView* view = currentBattleView(*r);
    if (!view) return;
    // The view handles the tap first, then the map is uncovered. With no view the early return
    // also leaves the map as it is.
    view->onBattleMap();
    r->part<StageMap>().uncover();
  });
  // Goes straight to the FastFight part and needs no battle view here; its deps fall back to 0 for
  // the pass and the day when there is none.
  seams.onBattleQuick.fill(kBattle, [r] { r->part<FastFight>().onBattleQuick(); });
  // The boss of the highest pass opened, then the guide's boss step (also when the attempts were offered).
  seams.onFightBoss.fill(kBattle, [r, frame] {
    BattleView* view = currentBattleView(*r);
    const json* pve = jsonx::member(*r->userInfo().data(), "pve");
    if (view && pve) view->onBossChoosed(jsonx::integerOr<int>(*pve, "id", 0));
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->handStepClick(22, frame->node("mFightBossButton"));
  });
}

// The other player's detail for the uid in the button's name (the home subsystem's popup).
PlayerDetailOpener playerDetailOf(Run& run) {
  // The popup part is looked up on each click, so the arena, ranking, raid and report layers can
  // take this opener whether or not the popup exists yet. Without it a click does nothing.
  Run* r = &run;
  return [r](engine::Node& button) {
    if (UserDetailLayer* detail = r->findPart<UserDetailLayer>()) detail->onPlayerDetailClick(button);
  };
}

// The arena tab: its record seam, its enter function, and the challenge handed to the battle loop.
void buildArena(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  // The run owns the arena. The seams below keep it as a plain pointer, which holds as long as the
  // run does.
  ArenaLayer& arena = run.part<ArenaLayer>();
  ArenaDeps d;
  d.setView(RunView::of(run));
  // Returns the address of the loop's own targets, not a copy, so what the arena sets there is
  // what the loop reads. Null before the first BattleEnter.
  d.targets = [r]() -> BattleTargets* {
    BattleView* view = currentBattleView(*r);
    return view ? &view->loop().targets : nullptr;
  };
  d.showNextFight = [r](const std::string& text) {
    if (BattleView* view = currentBattleView(*r)) view->showNextFight(text);
  };
  d.ShowNew = [frame](int tab) { frame->ShowNew(tab); };
  d.frameNode = [frame](const std::string& name) { return frame->node(name); };
  d.handStepClick = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->handStepClick(step, button);
  };
  d.setHandGuide = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setHandGuide(step, button);
  };
  d.skipHandChain = [r](int step) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->skipHandChain(step);
  };
  d.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  d.onPlayerDetailClick = playerDetailOf(run);
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  // Configured before its seams are filled, so a seam that fires finds the callbacks already in
  // place.
  arena.configure(std::move(d));
  ArenaLayer* a = &arena;
  frame->seams.ArenaInfo.fill(kBattle, [a](std::function<void()> open) { a->fetchArenaInfo(std::move(open)); });
  frame->seams.ArenaEnter.fill(kBattle, [a] { a->ArenaEnter(); });
}

// The rankings: the home tab's ranking button opens the ranking home with the "rank/list" payload.
void buildRankings(Run& run) {
  Run* r = &run;
  GameListLayer& lists = run.part<GameListLayer>();
  RankingsDeps d;
  d.onPlayerDetailClick = playerDetailOf(run);
  // Looked up on the click, so the rankings do not depend on the arena's builder having run.
  d.onArenaList = [r] {
    if (ArenaLayer* arena = r->findPart<ArenaLayer>()) arena->onArenaList();
  };
  lists.configure(std::move(d));
  GameListLayer* l = &lists;
  // The home is asked for once, while this builder runs. If it were built later its ranking button
  // would stay unconnected, which is one reason why these builders follow the login ones.
  if (HomeLayer* home = run.findPart<HomeLayer>()) home->deps().totleList = [l](const json& data) { l->totleList(data); };
}

// The battle settings popup behind the battle view's settings button.
void buildBattleSetting(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  BattleSetting& setting = run.part<BattleSetting>();
  BattleSettingDeps d;
  // Goes through the run each time instead of keeping the pointer, so the popup edits the player
  // block that is current when it opens.
  d.userSelfInfo = [r]() -> json* { return r->userInfo().userSelfInfo(); };
  setting.configure(std::move(d));
  BattleSetting* s = &setting;
  frame->seams.onBattleSetting.fill(kBattle, [s] { s->BattleSettingEnter(); });
}

// ---- the PvP tab: the hub (tab 8) with its two mode views, the group raid (tab 12) and the companion clash
// (tab 13), and the raid reports that a mail opens.
void buildPvp(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  const RunView view = RunView::of(run);
  // All four parts are taken out before any is configured, because their callbacks point at one
  // another: the hub writes into the raid and the team, both of those ask for the hub, and the
  // team also asks for the reports.
  PvpHub& hub = run.part<PvpHub>();
  GroupRaid& raid = run.part<GroupRaid>();
  TeamLayer& team = run.part<TeamLayer>();
  GroupReports& reports = run.part<GroupReports>();
  PvpHub* h = &hub;
  GroupRaid* g = &raid;
  TeamLayer* t = &team;
  GroupReports* rep = &reports;
  // This helper and the ones after it are copied into several of the deps structs below, so the
  // PvP screens share one way to the frame, the countdown, the cash prompt and the tasks.
  auto frameNode = [frame](const std::string& name) { return frame->node(name); };
  auto timeDown = [r] { return &r->part<TimeDown>(); };
  auto cashNeed = [r] { r->constants().CommonCashNeed(); };
  auto mainTask = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  auto buttonNote = [frame](engine::Node& button, engine::Vec2 pos, float scale) {
    return frame->seams.setButtonNote(button, pos, scale);
  };

  PvpHubDeps hd;
  hd.setView(view);
  hd.frameNode = frameNode;
  hd.ShowNew = [frame](int tab) { frame->ShowNew(tab); };
  // An unfilled CheckTeam seam counts as a pass, so the clash stays reachable when nobody has set
  // a condition. A filled one decides.
  hd.CheckTeam = [frame] { return !frame->seams.CheckTeam || frame->seams.CheckTeam(); };
  hd.TeamNotOpen = [frame] { frame->seams.TeamNotOpen(); };
  hd.IsNeedGroupNote = [r] {
    GameGuide* guide = r->findPart<GameGuide>();
    return guide && guide->IsNeedGroupNote();
  };
  hd.setButtonNote = buttonNote;
  hd.showTitleStrip = [frame](bool shown) {
    if (frame->layers.CommonTitleLayer) frame->layers.CommonTitleLayer->setVisible(shown);
  };
  // The hub stores the group data directly in the raid's UserGroupInfo. The sign-up check handed
  // to the guide further down reads that same field.
  hd.setGroupInfo = [g](const json& info) { g->UserGroupInfo = info; };
  hd.setTeamInfo = [t](const json& data) { t->UserTeamInfo = data; };
  hub.configure(std::move(hd));

  GroupRaidDeps gd;
  gd.setView(view);
  gd.frameNode = frameNode;
  gd.hub = [h] { return h; };
  gd.timeDown = timeDown;
  gd.setGroupButtonNote = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setGroupButtonNote();
  };
  gd.setMainTaskByIndex = mainTask;
  gd.CommonCashNeed = cashNeed;
  gd.onPlayerDetailClick = playerDetailOf(run);
  raid.configure(std::move(gd));

  GroupReportDeps rd;
  rd.selfName = [r] {
    const json* self = r->userInfo().userSelfInfo();
    return self ? jsonx::textOrNumber(*self, "name") : std::string();
  };
  rd.onPlayerDetailClick = playerDetailOf(run);
  reports.configure(std::move(rd));

  TeamLayerDeps td;
  td.setView(view);
  td.frameNode = frameNode;
  td.hub = [h] { return h; };
  td.timeDown = timeDown;
  td.reports = [rep] { return rep; };
  // Reads 0 when the home is missing or its VIP data has no "hero_group", so callers need no
  // separate test for missing data.
  td.heroGroupLimit = [r] {
    HomeLayer* home = r->findPart<HomeLayer>();
    return home ? jsonx::numberOr(home->UserVipInfo, "hero_group", 0) : 0;
  };
  td.setPreTaskById = [r](int id) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setPreTaskById(id);
  };
  td.setMainTaskByIndex = mainTask;
  td.CommonCashNeed = cashNeed;
  td.setButtonNote = buttonNote;
  // Borrows the icon maker of the tasks tab. Null when the tab is absent or has no maker set;
  // otherwise the caller owns the returned node.
  td.rewardIcon = [r](const json& reward) -> std::unique_ptr<engine::Node> {
    TasksTab* tasks = r->findPart<TasksTab>();
    return tasks && tasks->deps().rewardIcon ? tasks->deps().rewardIcon(reward) : nullptr;
  };
  team.configure(std::move(td));

  FrameSeams& seams = frame->seams;
  // Filled after the four configure calls, so entering a tab cannot reach a screen that still
  // lacks its callbacks.
  seams.PvpEnter.fill(kBattle, [h] { h->PvpEnter(); });
  seams.PvpExit.fill(kBattle, [h] { h->PvpExit(); });
  seams.GroupEnter.fill(kBattle, [g] { g->GroupEnter(); });
  seams.GroupExit.fill(kBattle, [g] { g->GroupExit(); });
  seams.TeamEnter.fill(kBattle, [t] { t->TeamEnter(); });
  seams.TeamExit.fill(kBattle, [t] { t->TeamExit(); });
  if (GameGuide* guide = run.findPart<GameGuide>()) {
    // There are three answers. Until UserGroupInfo holds an object there is no value, which lets
    // the guide tell "not known yet" from a plain no; after that IsGroupCanBaomin decides.
    guide->deps().groupCanSignUp = [g]() -> std::optional<bool> {
      if (!g->UserGroupInfo.is_object()) return std::nullopt;
      return g->IsGroupCanBaomin();
    };
  }
  // The tasks tab and the mail layer are asked for once, at build time, so they must already be in
  // the run for their jumps to be connected.
  if (TasksTab* tasks = run.findPart<TasksTab>()) {
    tasks->jumps.onGroupClick.fill(kBattle, [h] { h->onGroupClick(); });
    tasks->jumps.onTeamClick.fill(kBattle, [h] { h->onTeamClick(); });
  }
  if (GameMailLayer* mail = run.findPart<GameMailLayer>())
    mail->GetGroupBattleInfo.fill(kBattle, [rep](double logid, const json& match) { rep->GetGroupBattleInfo(logid, match); });
}

// The stage map beneath the battle view, the boss attempts and sweep, and the fast fight.
void buildStageScreens(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  const FightTexts texts = textsOf(RunView::of(run));
  // Map and attempts call each other: the map passes on sweeps and purchases, and the attempts
  // report the new count back through showBossNum. Both must exist before either is configured.
  StageMap& map = run.part<StageMap>();
  BossAttempts& boss = run.part<BossAttempts>();
  StageMap* m = &map;
  BossAttempts* b = &boss;

  StageMapDeps md;
  md.texts = texts;
  md.mapLayer = [frame] { return frame->layers.CommonMapLayer; };
  // Null until the battle view exists, so the map has to test the result before it uses it.
  md.targets = [r]() -> BattleTargets* {
    BattleView* view = currentBattleView(*r);
    return view ? &view->loop().targets : nullptr;
  };
  md.showBattleView = [r] {
    if (BattleView* view = currentBattleView(*r)) view->showBattleView();
  };
  md.hideNextFight = [r] {
    if (BattleView* view = currentBattleView(*r)) view->hideNextFightLabel();
  };
  md.setMapTitle = [r](int pass) {
    if (BattleView* view = currentBattleView(*r)) view->setMapTitle(pass);
  };
  md.onBossChoosed = [r](int pass) {
    if (BattleView* view = currentBattleView(*r)) view->onBossChoosed(pass);
  };
  md.onFarmChoosed = [b](int pass) { b->onFarmChoosed(pass); };
  md.onMapBuy = [b] { b->onMapBuy(); };
  map.configure(std::move(md));

  BossDeps bd;
  bd.texts = texts;
  // This is the way back to a boss fight that waited for attempts: BossAttempts calls it with the
  // pass once a ticket or a purchase has gone through.
  bd.onBossChoosed = [r](int pass) {
    if (BattleView* view = currentBattleView(*r)) view->onBossChoosed(pass);
  };
  bd.showBossNum = [m](double n) { m->showBossNum(n); };
  bd.SetUserLevelInfo = [r](const json& expinfo) { r->levelChange().SetUserLevelInfo(expinfo); };
  bd.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  bd.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  bd.removePropFromBag = [r](double id, double n) -> std::optional<json> {
    BagLayer* bag = currentBagLayer(*r);
    // A built bag lowers the stack by its own id and returns its result. The other route goes by
    // prop id, leaves `id` unused and returns no value. Just one of them runs per call, so the
    // tickets are not taken twice.
    if (bag && bag->isCreated) return bag->removePropFromBag(id, n);
    // Before the bag's first build the document's stack is lowered directly.
    r->userInfo().removepropByPropId(PROP_ID_BOSS_NUM, n);
    return std::nullopt;
  };
  bd.boxBlessing = [r] { return boxBlessingOf(*r); };
  boss.configure(std::move(bd));

  FastFightDeps fd;
  fd.texts = texts;
  // Pass 0 stands for "no battle view yet"; the value is read from the loop on each call because
  // it moves on as passes are won.
  fd.NextPvepassId = [r] {
    BattleView* view = currentBattleView(*r);
    return view ? view->loop().targets.NextPvepassId : 0;
  };
  fd.getActivityDay = [r] {
    BattleView* view = currentBattleView(*r);
    return view ? view->getActivityDay() : 0;
  };
  fd.endFastFightGuide = [r, frame] {
    if (GameGuide* guide = r->findPart<GameGuide>()) {
      // Clearing the flag also makes guideActive in outlineDeps answer false, so the idle-time
      // report is no longer held back. The hand on the button is then switched off, if the button
      // exists.
      guide->IS_HAVE_GUIDE = false;
      if (engine::Node* button = frame->node("mBattleFastFightButton")) guide->setHandEffect(button, false);
    }
  };
  fd.SetUserLevelInfo = [r](const json& expinfo) { r->levelChange().SetUserLevelInfo(expinfo); };
  fd.setPreTaskById = [r](int id, int n) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setPreTaskById(id, n);
  };
  fd.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  fd.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  fd.OutlinePopup = [r](const json& data, int pass) { OutlinePopup(outlineDeps(*r), "battlefast", data, pass); };
  run.part<FastFight>().configure(std::move(fd));
}

// The level-up effect over the screens but under the popups: a level gained by the idle fights or a fast fight
// arrives with its report popup, which the burst must not cover. The frames play once, then the effect goes.
constexpr int kLevelUpEffectZ = 100;

void showLevelUpEffect(Run& run, const LevelUpEffect& effect) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame || !frame->UI_LAYER) return;
  // The sheet has to be loaded first, since the sprite and the animation below name their pictures
  // by frame name.
  engine::SpriteFrameCache::instance().loadSheet(effect.sheet);
  auto sprite = std::make_unique<engine::Sprite>(effect.framePrefix + "1.png");
  sprite->setPosition(effect.position);
  sprite->setScale(static_cast<float>(effect.scale));
  engine::Animation frames;
  // Frame names count from 1, not 0: the prefix "up_" with a count of 3 gives up_1.png, up_2.png
  // and up_3.png.
  for (int i = 1; i <= effect.frameCount; ++i) frames.frames.push_back(effect.framePrefix + std::to_string(i) + ".png");
  frames.delayPerUnit = static_cast<float>(effect.frameDelay);
  // The layer takes ownership and `sprite` is empty from here on, so the rest works through the
  // returned pointer.
  engine::Sprite* shown = frame->UI_LAYER->addChild(std::move(sprite), kLevelUpEffectZ);
  shown->setName("levelUpEffect");
  shown->runAction(engine::animate(std::move(frames)));
  // Runs beside the animation and does not wait for it. Ten frames at 0.1 seconds play for one
  // second; with a lifetime of 0.8 the node would go before the last two were shown.
  shown->runAction(engine::sequence(engine::delayTime(static_cast<float>(effect.lifetime)), engine::removeSelf()));
}

// Hooks the effect to the run's level change. The SetUserLevelInfo callbacks given out above lead
// to that same object, so battle, sweep and fast fight all report experience to it.
void connectBattleViews(Run& run) {
  Run* r = &run;
  run.levelChange().hooks().showLevelUpEffect = [r](const LevelUpEffect& effect) { showLevelUpEffect(*r, effect); };
}

}  // namespace

// Has to be called after the login builders are queued, because several of these builders look for
// the home, the guide, the tasks tab and the mail once and skip the connection when they are
// absent.
void addBattleBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildBattleView);
  builders.screens.push_back(buildArena);
  builders.screens.push_back(buildRankings);
  builders.screens.push_back(buildBattleSetting);
  builders.screens.push_back(buildPvp);
  builders.screens.push_back(buildStageScreens);
  builders.late.push_back(connectBattleViews);
}

// Uses findPart, not part, so asking does not create an empty BattlePart. Callers ask again each
// time instead of keeping the pointer.
BattleView* currentBattleView(Run& run) {
  BattlePart* part = run.findPart<BattlePart>();
  return part ? part->view.get() : nullptr;
}
