/*
 * Wires the chat window and the guild tab into a run. The chat builder and the guild builder each
 * need the main frame and stop without it; they make their screens as parts of the run, hand them
 * callbacks into other subsystems, and then fill the frame's seams so that the frame can open and
 * close them. Most callbacks look up their target part when they are called, so a part that is
 * missing at that moment turns the call into a no-op. The guild screens share one context and
 * reach each other through its page slots and the tab's button table.
 */
#include "guild/guild_builders.h"

#include "battle/rankings/rank_home.h"
#include "core/net/chat_socket.h"
#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "guild/chat/chat_layer.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/home/player_detail.h"
#include "login/tasks/task_model.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/time_down.h"

using nlohmann::json;

namespace {

// The name this file fills the frame seams under.
constexpr const char* kGuild = "guild";

void buildChatLayer(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) {
    engine::logLine("chat: the main frame is not built, so the chat window stays out");
    return;
  }
  // The callbacks below outlive this function, so they capture the run's address by value, and the
  // run has to outlive the chat layer that stores them.
  Run* r = &run;
  ChatLayer& chat = run.part<ChatLayer>();
  ChatDeps deps;
  deps.setView(RunView::of(run));
  deps.socket = [r]() -> ChatSocket* { return &r->chat(); };
  deps.token = [r] { return r->requestPath().USER_TOKEN; };
  deps.AddServerBoardcast = [r](const json& message) {
    if (MainFrame* f = r->findPart<MainFrame>()) f->marquee.AddServerBoardcast(message);
  };
  deps.setTalkNote = [r](bool on) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setTalkNote(on);
  };
  deps.setTalkButtonNote = [r](engine::Node* button, bool on) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setTalkButtonNote(button, on);
  };
  deps.CreateDetailButton = [r](int role, int sex, const json& uid,
                                std::function<void()> chatcallback) -> std::unique_ptr<engine::Node> {
    return r->part<UserDetailLayer>().CreateDetailButton(role, sex, uid, {}, std::move(chatcallback));
  };
  deps.runToken = run.token();
  chat.configure(std::move(deps));

  // The seams are filled only after `configure`, so the frame cannot enter a chat layer that still
  // lacks its callbacks.
  ChatLayer* c = &chat;
  frame->seams.ChatLayerEnter.fill(kGuild, [c] { c->ChatLayerEnter(); });
  frame->seams.ChatLayerExit.fill(kGuild, [c] { c->ChatLayerExit(); });

  // Unlike the lookups above, these two happen once, while this builder runs. A home or detail
  // layer made later gets no chat callbacks, which is why the login builders have to come first.
  if (HomeLayer* home = run.findPart<HomeLayer>()) home->deps().getCanTalk = [c] { return c->getCanTalk(); };
  if (UserDetailLayer* detail = run.findPart<UserDetailLayer>()) {
    DetailChat& d = detail->deps().chat;
    d.setPartner = [c](const json& uid, const std::string& name) {
      // A uid that cannot be read as an integer is passed on as partner 0.
      c->setPartner(jsonx::integerOr<int64_t>(uid, 0), name);
    };
    d.addPartner = [c](const json& player) { c->AddToChatPlayer(player); };
    d.ChatLayerEnter = [c] { c->ChatLayerEnter(); };
    d.onChatLayerLocal = [c](bool flag) { c->onChatLayerLocal(flag); };
  }
}

GuildDeps guildDepsOf(Run& run, MainFrame& frame) {
  Run* r = &run;
  MainFrame* f = &frame;
  // The callbacks into the frame test this token before they touch the frame pointer. Once the
  // frame is gone, `frameNode` answers null, so its callers must check for null, and `ShowNew`
  // does nothing.
  engine::LifetimeToken frameAlive = frame.token();
  GuildDeps d;
  d.setView(RunView::of(run));
  d.frameNode = [f, frameAlive](const std::string& name) -> engine::Node* {
    return frameAlive ? f->node(name) : nullptr;
  };
  d.ShowNew = [f, frameAlive](int tab) {
    if (frameAlive) f->ShowNew(tab);
  };
  d.setButtonNote = [r](engine::Node& button, bool show) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setButtonNote(&button, show);
  };
  d.timeDown = [r] { return &r->part<TimeDown>(); };
  d.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  d.setPreTaskById = [r](int id, int n) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setPreTaskById(id, n);
  };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  d.SetHomeUserInfo = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->SetHomeUserInfo();
  };
  d.onPlayerDetailClick = [r](engine::Node& button) {
    if (UserDetailLayer* detail = r->findPart<UserDetailLayer>()) detail->onPlayerDetailClick(button);
  };
  return d;
}

void buildGuildPage(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  GuildScreens& s = run.part<GuildScreens>();
  // The screens hold a reference to this context, so replacing `deps` in place reaches them
  // without making them again.
  s.context.deps = guildDepsOf(run, *frame);
  // Must come before the tab is first entered: the tab copies its button handlers when it builds
  // its page, and a slot or handler added later would miss that page.
  connectGuildScreens(s);
  FamilyLayer* tab = &s.tab;
  frame->seams.FamilyInfo.fill(kGuild, [tab](std::function<void()> open) { tab->fetchFamilyInfo(std::move(open)); });
  frame->seams.FamilyEnter.fill(kGuild, [tab] { tab->FamilyEnter(); });
  frame->seams.FamilyExit.fill(kGuild, [tab] { tab->FamilyExit(); });
  // The ranking home's guild-war row opens the same guild-war list as the guild page's own ranking button.
  run.part<GameListLayer>().onGuildRankList.fill(kGuild, [tab] { tab->onGuildRankList(); });
}

}  // namespace

void connectGuildScreens(GuildScreens& s) {
  // The slots keep plain pointers to members of `s`, so the struct must stay at its address after
  // this call.
  GuildPage& page = s.context.page;
  FamilyLayer* tab = &s.tab;
  FamilyFind* find = &s.find;
  FamilyMembers* members = &s.members;
  FamilyBoss* boss = &s.boss;
  GuildWar* war = &s.war;
  page.FamilyEnter = [tab] { tab->FamilyEnter(); };
  page.SetFamilyInfo = [tab] { tab->SetFamilyInfo(); };
  // The slot leads to `showRecommended` and not to the method of its own name, so entering the tab
  // puts the record's recommendations back on show in place of an earlier search result.
  page.UpdateFamilyList = [find] { find->showRecommended(); };
  page.onFamilyMember = [members] { members->onFamilyMember(); };
  page.SetBossInfo = [boss](bool init) { boss->SetBossInfo(init); };
  page.stopBossCountdown = [boss] { boss->stopCountdown(); };
  page.GuildWarExit = [war] { war->exitTab(); };
  // The assignment replaces the whole table. The ranking buttons 4 and 8 are absent because the
  // tab adds them itself when it builds its page.
  tab->buttons = {{"mFamilyButton1", [find] { find->onFamilyRefresh(); }},
                  {"mFamilyButton2", [find] { find->onFamilySearch(); }},
                  {"mFamilyButton3", [find] { find->onFamilyCreate(); }},
                  {"mFamilyButton5", [boss] { boss->onFamilySign(); }},
                  {"mFamilyButton6", [boss] { boss->onFamilyShop(); }},
                  {"mFamilyButton7", [members] { members->onFamilyMember(); }},
                  {"mBtnGuildAct1", [war] { war->onGuildWar(); }}};
}

void addGuildBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildChatLayer);
  builders.screens.push_back(buildGuildPage);
}

GuildContext* currentGuildContext(Run& run) {
  // Only looks the part up, so asking for the context does not make the guild screens.
  GuildScreens* s = run.findPart<GuildScreens>();
  return s ? &s->context : nullptr;
}
