#include "guild/guild_builders.h"

#include "core/net/chat_socket.h"
#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "guild/chat/chat_layer.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/home/player_detail.h"
#include "ui/frame/main_frame.h"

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

  ChatLayer* c = &chat;
  frame->seams.ChatLayerEnter.fill(kGuild, [c] { c->ChatLayerEnter(); });
  frame->seams.ChatLayerExit.fill(kGuild, [c] { c->ChatLayerExit(); });

  if (HomeLayer* home = run.findPart<HomeLayer>()) home->deps().getCanTalk = [c] { return c->getCanTalk(); };
  if (UserDetailLayer* detail = run.findPart<UserDetailLayer>()) {
    DetailChat& d = detail->deps().chat;
    d.setPartner = [c](const json& uid, const std::string& name) {
      c->setPartner(jsonx::integerOr<int64_t>(uid, 0), name);
    };
    d.addPartner = [c](const json& player) { c->AddToChatPlayer(player); };
    d.ChatLayerEnter = [c] { c->ChatLayerEnter(); };
    d.onChatLayerLocal = [c](bool flag) { c->onChatLayerLocal(flag); };
  }
}

}  // namespace

void addGuildBuilders(RunBuilders& builders) { builders.screens.push_back(buildChatLayer); }
