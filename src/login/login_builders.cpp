/*
 * Wires the login screens of one run to the main frame, to the player data and to each other.
 * Builders run in list order: typically one makes its part with run.part, looks for the frame with
 * findPart and passes both to an attach function. That function copies the part's deps, adds
 * callbacks, returns them through configure and fills frame seams with lambdas that call the part.
 * Control later flows back from a frame slot or a QuorLayer handler into the screen, mostly behind
 * a lifetime token that turns a late call into a no-op.
 */
#include "login/login_builders.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/data/edition_tables.h"
#include "core/net/json_access.h"
#include "core/player/level_change.h"
#include "core/player/user_info.h"
#include "core/start/sound.h"
#include "engine/scene/log.h"
#include "login/guide/attention_marks.h"
#include "login/guide/feature_gates.h"
#include "login/guide/game_guide.h"
#include "login/guide/sign_in.h"
#include "login/home/feedback.h"
#include "login/home/home_layer.h"
#include "login/home/more_popup.h"
#include "login/home/player_detail.h"
#include "login/home/profile_popup.h"
#include "login/home/social_bind.h"
#include "login/mail/compensation.h"
#include "login/mail/mail_layer.h"
#include "login/road/entering_layer.h"
#include "login/road/login_layer.h"
#include "login/road/role_create.h"
#include "login/tasks/task_model.h"
#include "login/tasks/tasks_layer.h"
#include "native/native_part.h"
#include "ui/frame/main_frame.h"

namespace {

using json = nlohmann::json;
using engine::Node;
using engine::Vec2;

// The name every seam filled here records.
constexpr const char* kLogin = "login";

}  // namespace

// The list order matters at run time: buildTaskModel and buildHomeLayer look up earlier parts with
// findPart, and a part that is not there yet comes back null. Its wiring would then be left out
// without an error, so a new builder belongs after the parts it looks up.
void addLoginBuilders(RunBuilders& builders) {
  // After the UI's builders (the frame first). The guide, with the feature gates, before the screens that mark its buttons; the task model before the tabs that show it; the home
  // tab before compensation, whose popup it opens; the login road last, over everything else.
  for (RunBuilder b : {RunBuilder(buildGameGuide),
                       RunBuilder(buildSignIn), RunBuilder(buildTaskModel), RunBuilder(buildHomeLayer),
                       RunBuilder(buildTasksTab), RunBuilder(buildMailLayer), RunBuilder(buildCompensation),
                       RunBuilder(buildLogin)})
    builders.screens.push_back(std::move(b));
  builders.late.push_back(connectLoginViews);
}

// These lambdas hold only the run and look the screen up when they fire, so it makes no difference
// whether the screen was made before or after this step. They must not be called once the run is
// gone.
void connectLoginViews(Run& run) {
  Run* r = &run;
  UserInfoViews& views = run.userInfo().views();
  views.setHomeUserInfo = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->SetHomeUserInfo();
  };
  views.setBagFullEffect = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->SetBagFullEffect();
  };

  LevelChangeHooks& hooks = run.levelChange().hooks();
  hooks.refreshGuide = [r](int guideType) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->refreshGuide(guideType);
  };
  hooks.setMainTaskByType = [r](int questType) {
    if (TaskModel* model = r->findPart<TaskModel>()) model->setMainTaskByType(questType);
  };
  // Two different fallbacks: with no road state the answer is an empty text, while a road whose
  // LOGIN_SERVER_ID does not read as an integer answers "0".
  hooks.loginServerId = [r] {
    LoginRoadState* road = r->findPart<LoginRoadState>();
    return road ? std::to_string(jsonx::integerOr<long long>(road->choice.LOGIN_SERVER_ID, 0)) : std::string();
  };
}

// ---- the feature gates

void installFeatureGates(FrameSeams& seams, std::function<GateInputs()> inputs) {
  // Turns a check over GateInputs into the argument-free test a seam takes. The inputs are fetched
  // inside the returned lambda, so a gate follows the player's current state and not the state at
  // wiring time. An empty `inputs` function gives a default GateInputs, so the check still runs.
  auto gate = [inputs](bool (*check)(const GateInputs&)) {
    return std::function<bool()>([inputs, check] { return check(inputs ? inputs() : GateInputs{}); });
  };
  seams.CheckSkill.fill(kLogin, gate(CheckSkill));
  // The NotOpen functions go in as they are, without the gate wrapper, because they take none of
  // the gate inputs.
  seams.SkillNotOpen.fill(kLogin, SkillNotOpen);
  seams.CheckHero.fill(kLogin, gate(CheckHero));
  seams.HeroNotOpen.fill(kLogin, HeroNotOpen);
  seams.CheckArena.fill(kLogin, gate(CheckArena));
  seams.ArenaNotOpen.fill(kLogin, ArenaNotOpen);
  seams.CheckFamily.fill(kLogin, gate(CheckFamily));
  seams.FamilyNotOpen.fill(kLogin, FamilyNotOpen);
  seams.CheckGroup.fill(kLogin, gate(CheckGroup));
  seams.GroupNotOpen.fill(kLogin, GroupNotOpen);
  seams.CheckTeam.fill(kLogin, gate(CheckTeam));
  seams.TeamNotOpen.fill(kLogin, TeamNotOpen);
}

// ---- the guide

void attachGuideToFrame(GameGuide& guide, MainFrame& frame) {
  // Starts from a copy of the guide's present deps, so slots that are not assigned below keep what
  // they held when configure puts the copy back.
  GuideDeps d = guide.deps();
  const FrameDeps& fd = frame.deps();
  d.setView(fd);
  // These callbacks hold the frame by plain reference with no token, so the frame has to stay
  // alive for as long as the guide may call them.
  d.frameNode = [&frame](const std::string& name) { return frame.node(name); };
  d.scene = [&frame] { return frame.scene(); };
  // A guided screen is built once its subsystem has filled the frame's slot that opens it (and the slot of the
  // button that ends the chain, where the frame binds it).
  d.chainBuilt = [&frame](int chain) {
    const FrameSeams& s = frame.seams;
    switch (chain) {
      case 0:
        return static_cast<bool>(s.EquipLayerEnter);
      case 1:
        return s.MapEnter && s.onFightBoss;
      default:
        return static_cast<bool>(s.ArenaEnter);
    }
  };
  // The same test by guide type. The three skill types share one screen and so one slot, while
  // GUIDE_TYPE_FASTFIGHT needs both the map and onBattleQuick, since the map alone does not give
  // the button the guide leads to.
  d.featureBuilt = [&frame](int type) {
    const FrameSeams& s = frame.seams;
    switch (type) {
      case GUIDE_TYPE_FORGE:
        return static_cast<bool>(s.EquipMeltLayerEnter);
      case GUIDE_TYPE_SKILL:
      case GUIDE_TYPE_SKILLUP:
      case GUIDE_TYPE_SKILLMASTER:
        return static_cast<bool>(s.SkillLayerEnter);
      case GUIDE_TYPE_HERO:
        return static_cast<bool>(s.HeroEnter);
      case GUIDE_TYPE_FASTFIGHT:
        return s.MapEnter && s.onBattleQuick;
      case GUIDE_TYPE_WING:
        return static_cast<bool>(s.EquipLayerEnter);
      default:
        // The hero-token popup has no slot in the frame: its subsystem points this at its own screen.
        return false;
    }
  };
  guide.configure(std::move(d));

  // The seams belong to the frame and may outlive the guide, so the lambdas below carry its token
  // beside the raw pointer and test it before touching the pointer. A new slot that calls the
  // guide needs the same pair.
  engine::LifetimeToken alive = guide.token();
  FrameSeams& s = frame.seams;
  GameGuide* g = &guide;
  s.initGuide.fill(kLogin, [g, alive] {
    if (alive) g->initGuide();
  });
  s.initHandGuide.fill(kLogin, [g, alive] {
    if (alive) g->initHandGuide();
  });
  s.SetBagFullEffect.fill(kLogin, [g, alive] {
    if (alive) g->SetBagFullEffect();
  });
  s.freeMastry.fill(kLogin, [g, alive] {
    if (alive) g->freeMastry();
  });
  s.setTaskButtonNote.fill(kLogin, [g, alive] {
    if (alive) g->setTaskButtonNote();
  });
  // Unlike the slots above, this one returns a node, and it answers null once the guide is gone,
  // so callers have to accept a missing mark.
  s.setButtonNote.fill(kLogin, [g, alive](Node& button, Vec2 pos, float scale) -> Node* {
    return alive ? g->setButtonNote(&button, true, pos, scale) : nullptr;
  });
  // The gates live beside the guide and read what it reads.
  installFeatureGates(s, [g, alive] { return alive ? g->gateInputs() : GateInputs{}; });
}

// findPart only looks for the frame, while part makes the guide. Without a frame the guide still
// gets the run's view and scene, but no frame slot or gate is filled and the chainBuilt,
// featureBuilt and frameNode callbacks are not set here.
void buildGameGuide(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  GameGuide& guide = run.part<GameGuide>();
  if (frame) {
    attachGuideToFrame(guide, *frame);
    return;
  }
  GuideDeps d;
  FrameDeps fd = frameDepsOfRun(run);
  d.setView(fd);
  d.scene = fd.scene;
  guide.configure(std::move(d));
}

// ---- sign-in

void attachSignInToFrame(SignIn& signIn, MainFrame& frame, std::function<GameGuide*()> guide) {
  SignInDeps d = signIn.deps();
  d.setView(frame.deps());
  // The guide arrives as a lookup function and not as a pointer, so the sign-in asks for it at the
  // moment of use and has to cope with null.
  d.guide = std::move(guide);
  d.homeSignButton = [&frame] { return frame.node("mHomeSignButton"); };
  signIn.configure(std::move(d));
  SignIn* s = &signIn;
  engine::LifetimeToken alive = signIn.token();
  // The button is reached through the frame's callback table under this name, so the text has to
  // match the handler name the layout uses.
  frame.QuorLayer.addHandler("onHomeSignClick", [s, alive](engine::Node&) {
    if (alive) s->onHomeSignClick();
  });
}

void buildSignIn(Run& run) {
  SignIn& signIn = run.part<SignIn>();
  Run* r = &run;
  // One lookup serves both paths below. It queries the run at each call and gives null if the run
  // has no guide.
  auto guide = [r] { return r->findPart<GameGuide>(); };
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachSignInToFrame(signIn, *frame, guide);
    return;
  }
  SignInDeps d;
  d.setView(RunView::of(run));
  d.guide = guide;
  signIn.configure(std::move(d));
}

// ---- the task model

void attachTaskModelToFrame(TaskModel& model, MainFrame& frame, GameGuide* guide) {
  TaskModelDeps d = model.deps();
  d.setView(frame.deps());
  MainFrame* f = &frame;
  // With a guide the link runs both ways: the model tells the guide to redraw the task button
  // mark, and the guide reads the task state from the model. Either side may go first, so each
  // direction checks the token of the side it calls.
  if (guide) {
    engine::LifetimeToken alive = guide->token();
    d.setTaskButtonNote = [guide, alive] {
      if (alive) guide->setTaskButtonNote();
    };
    TaskModel* m = &model;
    engine::LifetimeToken live = model.token();
    // The guide is already configured by now, so its deps are copied, given two more reads and put
    // back. Starting from an empty GuideDeps would drop the frame wiring that attachGuideToFrame
    // made.
    GuideDeps g = guide->deps();
    g.userTasksInfo = [m, live]() -> const json* { return live ? m->tasksInfo() : nullptr; };
    g.userMainTasks = [m, live]() -> const json* { return live ? m->userMainTasksView() : nullptr; };
    guide->configure(std::move(g));
  } else {
    // Without a guide the request goes through the frame's own slot, which is read at call time,
    // so whoever has filled it by then serves the mark.
    d.setTaskButtonNote = [f] { f->seams.setTaskButtonNote(); };
  }
  model.configure(std::move(d));
  TaskModel* m = &model;
  engine::LifetimeToken live = model.token();
  frame.seams.setMainTasks.fill(kLogin, [m, live] {
    if (live) m->loginTasks();
  });
  // `open` is handed on to fetchTasksInfo, which decides when to run it. If the model is gone,
  // `open` is dropped and nothing opens.
  frame.seams.TasksInfo.fill(kLogin, [m, live](std::function<void()> open) {
    if (live) m->fetchTasksInfo(std::move(open));
  });
}

void buildTaskModel(Run& run) {
  TaskModel& model = run.part<TaskModel>();
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachTaskModelToFrame(model, *frame, run.findPart<GameGuide>());
  } else {
    TaskModelDeps d;
    d.setView(RunView::of(run));
    model.configure(std::move(d));
  }
}

// ---- the tasks tab

void attachTasksTabToFrame(TasksTab& tab, MainFrame& frame, TaskModel& model) {
  TasksTabDeps d = tab.deps();
  TaskModel* m = &model;
  engine::LifetimeToken modelAlive = model.token();
  // Gives null once the model is gone, so the tab must test the result before each use and not
  // keep the pointer.
  d.model = [m, modelAlive]() -> TaskModel* { return modelAlive ? m : nullptr; };
  d.setView(frame.deps());
  tab.configure(std::move(d));

  MainFrame* f = &frame;
  TaskJumpSeams& j = tab.jumps;
  // The jumps call the frame's tab switch and navigation handlers and not the target screens, so a
  // jump from a task takes the same way in as a tap in the frame. They hold the frame without a
  // token.
  j.showTab = [f](int t) { f->ShowNew(t); };
  j.onShopClick = [f] { f->nav.onShopClick(); };
  j.onArenaClick = [f] { f->nav.onArenaClick(); };
  j.onFamilyClick = [f] { f->nav.onFamilyClick(); };
  j.onMainMelt = [f] { f->nav.onMainMelt(); };
  TasksTab* t = &tab;
  engine::LifetimeToken alive = tab.token();
  // The page is handed over as a unique_ptr, so the caller owns it from then on. A tab that is
  // gone yields null and no page.
  frame.seams.createTasksLayer.fill(kLogin, [t, alive]() -> std::unique_ptr<engine::Node> {
    return alive ? t->createPage() : nullptr;
  });
}

void buildTasksTab(Run& run) {
  TasksTab& tab = run.part<TasksTab>();
  // Asks for the same part type that buildTaskModel configured, so the tab and the frame's task
  // slots work on one task state.
  TaskModel& model = run.part<TaskModel>();
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachTasksTabToFrame(tab, *frame, model);
    return;
  }
  TasksTabDeps d;
  TaskModel* m = &model;
  d.model = [m] { return m; };
  d.setView(RunView::of(run));
  tab.configure(std::move(d));
}

// ---- the home tab and its popups

void attachHomeToFrame(HomeLayer& home, MainFrame& frame) {
  HomeDeps d = home.deps();
  d.setView(frame.deps());
  MainFrame* f = &frame;
  engine::LifetimeToken frameAlive = frame.token();
  d.frame = [f, frameAlive]() -> MainFrame* { return frameAlive ? f : nullptr; };
  home.configure(std::move(d));

  HomeLayer* h = &home;
  engine::LifetimeToken alive = home.token();
  // Makes a callable out of a HomeLayer method, with the token test built in, so the seams and
  // handlers below cannot forget it.
  auto guarded = [h, alive](void (HomeLayer::*method)()) {
    return [h, alive, method] {
      if (alive) (h->*method)();
    };
  };
  frame.seams.HomeEnter.fill(kLogin, guarded(&HomeLayer::HomeEnter));
  frame.seams.HomeExit.fill(kLogin, guarded(&HomeLayer::HomeExit));
  // The callback table passes the sending node, which these methods do not take, so the wrapper
  // drops it. `guarded` is captured by reference only because `add` is used within this function;
  // the stored handler owns its own copy of the callable.
  auto add = [&frame, &guarded](const char* name, void (HomeLayer::*method)()) {
    frame.QuorLayer.addHandler(name, [fn = guarded(method)](engine::Node&) { fn(); });
  };
  add("onMainGift", &HomeLayer::onClickMainGift);
  add("onMainTalk", &HomeLayer::onMainTalk);
  add("onMainList", &HomeLayer::onMainList);
  add("onMainMore", &HomeLayer::onMainMore);
  add("onUserDetailClick", &HomeLayer::onUserDetailClick);
  add("onHomeFbClick", &HomeLayer::onHomeFbClick);
}

void attachHomeScreens(const HomeScreens& s, MainFrame& frame, GameGuide* guide, TaskModel* tasks) {
  attachHomeToFrame(s.home, frame);
  const FrameDeps& fd = frame.deps();
  MainFrame* f = &frame;
  engine::LifetimeToken frameAlive = frame.token();

  // A reference to the home tab's own deps and not a copy: the assignments through `hd` take
  // effect at once, and no second configure call follows for them.
  HomeDeps& hd = s.home.deps();
  if (guide) {
    engine::LifetimeToken guideAlive = guide->token();
    hd.guide = [guide, guideAlive]() -> GameGuide* { return guideAlive ? guide : nullptr; };
  }
  if (tasks) {
    engine::LifetimeToken tasksAlive = tasks->token();
    hd.taskModel = [tasks, tasksAlive]() -> TaskModel* { return tasksAlive ? tasks : nullptr; };
    HomeLayer* h = &s.home;
    engine::LifetimeToken homeAlive = s.home.token();
    // The quest gifts are the home tab's.
    tasks->setQuestGiftByType.fill(kLogin, [h, homeAlive](double questType) {
      if (homeAlive) h->setQuestByType(questType);
    });
  }
  Profile* profile = &s.profile;
  HomeMore* more = &s.more;
  SocialBind* social = &s.social;
  Feedback* feedback = &s.feedback;
  engine::LifetimeToken profileAlive = profile->token();
  engine::LifetimeToken moreAlive = more->token();
  engine::LifetimeToken socialAlive = social->token();
  engine::LifetimeToken feedbackAlive = feedback->token();
  // The home tab knows its popups only through these openers. Each popup has its own token, so one
  // that is gone leaves its button without effect and the others working.
  hd.openProfile = [profile, profileAlive] {
    if (profileAlive) profile->PlayerInfoLayerEnter();
  };
  hd.openMore = [more, moreAlive] {
    if (moreAlive) more->onMainMore();
  };
  hd.openSocial = [social, socialAlive] {
    if (socialAlive) social->onHomeFbClick();
  };

  ProfileDeps pd = profile->deps();
  pd.setView(fd);
  pd.onVipClick = [f, frameAlive] {
    if (frameAlive) f->seams.onVipClick();
  };
  pd.openFeedback = [feedback, feedbackAlive] {
    if (feedbackAlive) feedback->onFeedbackBtnClick();
  };
  profile->configure(std::move(pd));

  MoreDeps md = more->deps();
  md.setView(fd);
  // Both logout steps of the "more" popup lead to the profile, so there is one logout path
  // whichever popup the player starts from.
  md.onLogoutBtnClick = [profile, profileAlive] {
    if (profileAlive) profile->onLogoutBtnClick();
  };
  md.onSureLogout = [profile, profileAlive] {
    if (profileAlive) profile->onSureLogout();
  };
  more->configure(std::move(md));

  SocialDeps sd = social->deps();
  sd.setView(fd);
  social->configure(std::move(sd));

  FeedbackDeps bd = feedback->deps();
  bd.setView(fd);
  feedback->configure(std::move(bd));
  // The feedback popup has two ways in, this frame slot and the profile's openFeedback above, and
  // both end in the same method.
  frame.seams.onFeedbackBtnClick.fill(kLogin, [feedback, feedbackAlive] {
    if (feedbackAlive) feedback->onFeedbackBtnClick();
  });

  PlayerDetailDeps dd = s.detail.deps();
  dd.setView(fd);
  // A chat entry already present in the deps wins. Only an empty one gets this forwarder, which
  // reads the frame's seam when it is called, so the chat may fill that seam later.
  if (!dd.chat.ChatLayerEnter) dd.chat.ChatLayerEnter = [f, frameAlive] {
    if (frameAlive) f->seams.ChatLayerEnter();
  };
  s.detail.configure(std::move(dd));
}

void buildHomeLayer(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  // This test comes before any part is made, so without a frame the run has none of these screens
  // and later findPart<HomeLayer> lookups find null.
  if (!frame) {
    engine::logLine("home: the main frame is not built, so the home tab stays empty");
    return;
  }
  // HomeScreens only bundles references. The parts belong to the run, so the bundle may go out of
  // scope when this builder returns.
  HomeScreens screens{run.part<HomeLayer>(),   run.part<Profile>(),  run.part<HomeMore>(),
                      run.part<SocialBind>(), run.part<Feedback>(), run.part<UserDetailLayer>()};
  attachHomeScreens(screens, *frame, run.findPart<GameGuide>(), run.findPart<TaskModel>());

  Run* r = &run;
  screens.profile.deps().sound = [r]() -> M* { return &r->sound(); };

  // The native part's call after a social sign-in reaches this run's binding, and nothing once the run ends.
  SocialBind* social = &screens.social;
  engine::LifetimeToken alive = social->token();
  native::client().onFacebookLoginSuccess = [social, alive] {
    if (alive) social->onFacebookLoginSuccess();
  };
  // The native client is reached through a global accessor and not through the run, so its
  // callback has to be cleared by hand when the run ends.
  run.atEnd([] { native::client().onFacebookLoginSuccess = nullptr; });
}

// ---- mail

void attachMailToFrame(GameMailLayer& mail, MainFrame& frame) {
  MailDeps d = mail.deps();
  d.setView(frame.deps());
  mail.configure(std::move(d));
  GameMailLayer* m = &mail;
  engine::LifetimeToken alive = mail.token();
  frame.seams.onMainMail.fill(kLogin, [m, alive] {
    if (alive) m->onMainMail();
  });
}

void buildMailLayer(Run& run) {
  GameMailLayer& mail = run.part<GameMailLayer>();
  Run* r = &run;
  // Set before the attach call, which copies the current deps and so carries this slot along. The
  // home tab is looked up at each call, and a run without one skips the mark.
  mail.deps().setMailNote = [r](bool on) {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->setMailNote(on);
  };
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachMailToFrame(mail, *frame);
    return;
  }
  mail.deps().userInfo = frameDepsOfRun(run).userInfo;
}

// ---- compensation

void attachCompensationToFrame(GameCompensateLayer& layer, MainFrame& frame) {
  CompensationDeps d = layer.deps();
  d.setView(frame.deps());
  MainFrame* f = &frame;
  GameCompensateLayer* l = &layer;
  d.removeHomeButton = [f, l] {
    engine::Node* entry = f->node("lyHomeCompensateBtn");
    // The parent test makes a second call harmless: an entry that is already detached has no
    // parent, so the node held in removedHomeButton is not replaced. The layer takes ownership of
    // the detached node.
    if (entry && entry->getParent()) l->removedHomeButton = entry->detachFromParent();
  };
  d.removeHomeMark = [f] {
    if (engine::Node* entry = f->node("lyHomeCompensateBtn")) removeAttentionMark(*entry);
  };
  layer.configure(std::move(d));
  engine::LifetimeToken alive = layer.token();
  frame.seams.onHomeCompensateClick.fill(kLogin, [l, alive] {
    if (alive) l->onHomeCompensateClick();
  });
}

void buildCompensation(Run& run) {
  GameCompensateLayer& layer = run.part<GameCompensateLayer>();
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachCompensationToFrame(layer, *frame);
  } else {
    CompensationDeps d;
    d.setView(RunView::of(run));
    layer.configure(std::move(d));
  }
}

// ---- the login road

void buildLogin(Run& run) {
  Run* r = &run;
  // The road's state first: the screens hold it, and the run releases its parts last made first.
  LoginRoadState& road = run.part<LoginRoadState>();
  run.part<LoginLayer>().attach(run, road);
  run.part<GameEnteringLayer>().attach(run, road);
  run.part<LoginRegisterLayer>().attach(run, road);

  // Uses part where the other builders use findPart, so there is no branch for a run without a
  // frame.
  MainFrame& frame = run.part<MainFrame>();
  frame.seams.enteringBagStage.fill(kLogin, [r] {
    if (auto* entering = r->findPart<GameEnteringLayer>()) entering->percent = GameEnteringLayer::GENERATE_BAG_INFO;
  });
  frame.seams.GameEnteringFinish.fill(kLogin, [r] {
    if (auto* entering = r->findPart<GameEnteringLayer>()) entering->GameEnteringFinish();
  });
  LoginRoadState* state = &road;
  // Both slots read the choice when asked, so a server picked after this wiring is the one
  // reported. They hold the road state without a token, so it has to live as long as the frame may
  // read them.
  frame.seams.LOGIN_SERVER_ID.fill(kLogin, [state] { return jsonx::numberText(state->choice.LOGIN_SERVER_ID); });
  frame.seams.LOGIN_SERVER_NAME.fill(kLogin, [state] { return state->choice.LOGIN_SERVER_NAME; });
}
