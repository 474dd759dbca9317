/*
 * Keeps the login screen's server list and takes the player from the start button into the game.
 * creatRegionScroll receives the screen's nodes first; regionScrollRefresh then picks a default
 * server from the last login reply and draws the rows. A tapped row writes its server into the
 * shared road state. onLoginEnterGame checks account, list and addresses, then sends "game/main"
 * and after it "user/info", which leads to character creation or the main frame. A failed reply to
 * either request goes through backToLogin.
 */
#include "login/road/server_list.h"

#include <algorithm>
#include <stdexcept>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/run.h"
#include "engine/platform/local_storage.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "login/road/entering_layer.h"
#include "login/road/role_create.h"
#include "native/native_part.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr const char* kRowFrame = "btn_window_3.png";

// An entry without an id reads as 0, the same value that stands for no chosen server.
double entryId(const json& entry) { return jsonx::numberOr(entry, "id", 0); }

}  // namespace

// ---- the choice

std::optional<std::size_t> defaultRegionChoice(const json& list, ServerChoice& choice) {
  // Nothing to choose from: the choice is left as it was.
  if (!list.is_array() || list.empty()) return std::nullopt;
  // Id 0 means that no server was chosen before, and the last entry of the list is taken.
  if (choice.LOGIN_SERVER_ID == 0) {
    const json& last = list.back();
    choice.LOGIN_SERVER_ID = entryId(last);
    choice.LOGIN_SERVER_NAME = jsonx::textOr(last, "name");
  }
  // Walks from the end, so of two entries with the same id the later one wins. The test comes
  // before the decrement: with 3 entries i is 2, 1, 0, and the unsigned index never goes below
  // zero in the body.
  for (std::size_t i = list.size(); i-- > 0;)
    if (entryId(list[i]) == choice.LOGIN_SERVER_ID) return i;
  // The wanted id is no longer in the list. With id 7 wanted and ids 1, 2, 3 offered, the choice
  // becomes 1 and the result is index 0.
  const json& first = list.front();
  choice.LOGIN_SERVER_ID = entryId(first);
  choice.LOGIN_SERVER_NAME = jsonx::textOr(first, "name");
  return 0;
}

// Searches from the end like defaultRegionChoice, so both settle on the same entry when an id
// occurs twice.
std::optional<std::string> regionNameForId(const json& list, double id) {
  if (!list.is_array()) return std::nullopt;
  for (std::size_t i = list.size(); i-- > 0;)
    if (entryId(list[i]) == id) return jsonx::textOr(list[i], "name");
  return std::nullopt;
}

std::string gameServerAddress(const json& entry) {
  const std::string host = jsonx::textOr(entry, "game_server1");
  // No host, no address: "http:///" would send every later request nowhere.
  return host.empty() ? std::string() : "http://" + host + "/";
}

// Sets all four fields from one entry, so the id, name and addresses cannot belong to different
// servers.
void chooseRegion(const json& entry, ServerChoice& choice) {
  choice.LOGIN_SERVER_ID = entryId(entry);
  choice.LOGIN_SERVER_NAME = jsonx::textOr(entry, "name");
  choice.LOGIN_GAME_SERVER_1 = gameServerAddress(entry);
  choice.LOGIN_GAME_SERVER_2 = jsonx::textOr(entry, "game_server2");
}

std::optional<std::pair<std::string, std::string>> splitChatAddress(const std::string& address) {
  // Splits at the first colon: "h:90" gives "h" and "90". "h:" gives an empty second part, which
  // is no failure here; onLoginEnterGame rejects it.
  auto colon = address.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(address.substr(0, colon), address.substr(colon + 1));
}

// ---- LoginRegionItem

LoginRegionItem::LoginRegionItem() { setAnchorPoint({0, 0}); }

void LoginRegionItem::doExternFun() {
  if (externFun_) externFun_(*this);
}

void LoginRegionItem::onEnter() {
  Layer::onEnter();
  engine::EventDispatcher& events = engine::director().events();
  // A row can enter the scene more than once; a listener that is still registered is kept, as a
  // second one would report each tap twice.
  if (listener_ && events.hasListener(listener_)) return;
  engine::TouchHandlers handlers;
  handlers.began = [this](const engine::Touch& t) { return getIsTouchInLayer(*this, t); };
  // Wraps the bare point in a Touch so that this test and the one in began give the same answer.
  handlers.hits = [this](engine::Vec2 p) {
    engine::Touch t;
    t.location = p;
    return getIsTouchInLayer(*this, t);
  };
  handlers.ended = [this](const engine::Touch&) { doExternFun(); };
  // The touch is not kept to the row, so the scroll view around it can receive it as well.
  handlers.swallow = false;
  listener_ = events.addTouchListener(this, std::move(handlers));
}

// ---- ServerList

void ServerList::attach(Run& run, LoginRoadState& road) {
  run_ = &run;
  road_ = &road;
}

Run& ServerList::owningRun() const {
  // Turns a forgotten attach into a clear error instead of a null dereference.
  if (!run_ || !road_) throw std::logic_error("the server list is not attached to a run");
  return *run_;
}

std::string ServerList::text(const std::string& key) const { return owningRun().lan().MultiLan(key); }

// The node pointers taken in creatRegionScroll point into the login screen and dangle once it is
// gone, which is why methods ask this before using them.
bool ServerList::screenAlive() const { return road_ && road_->loginScreen.alive(); }

// The state number chooses the text after the name; an entry without a state is shown as state 0.
std::string ServerList::regionTitle(const json& entry) const {
  return jsonx::textOr(entry, "name") +
         text("sever_state_" + jsonx::numberText(jsonx::numberOr(entry, "state", 0)));
}

void ServerList::setTitle(const json& entry) { showTitle(regionTitle(entry)); }

void ServerList::showTitle(const std::string& title) {
  if (!screenAlive()) return;
  if (selectRegionTitle) selectRegionTitle->setString(title);
  // Before the first login the row names no server; a hint says what brings one.
  if (hintLabel) hintLabel->setVisible(title.empty());
}

bool ServerList::listShown() const {
  // The panel that opens and closes is filterLayer's parent, not filterLayer itself.
  return screenAlive() && filterLayer && filterLayer->getParent() && filterLayer->getParent()->isVisible();
}

// The road's loginScreen should be set before this call, since showTitle does nothing without it.
// Title and hint may be null; showLayer, filterLayer and startButton are used untested.
void ServerList::creatRegionScroll(const ServerListNodes& nodes) {
  selectRegionTitle = nodes.title;
  hintLabel = nodes.hint;
  loginRegionShowLayer = nodes.showLayer;
  filterLayer = nodes.filterLayer;
  startButton = nodes.startButton;
  if (engine::Node* panel = filterLayer->getParent()) panel->setVisible(false);
  loginRegionShowLayer->setVisible(true);
  showTitle("");
  auto view = std::make_unique<engine::ScrollView>(filterLayer->getContentSize());
  view->setDirection(engine::ScrollView::Direction::Vertical);
  view->setClippingToBounds(true);
  view->setBounceable(true);
  view->setPosition({0, 0});
  // filterLayer owns the scroll view; the member is only a pointer for later refreshes.
  filterScroll = filterLayer->addChild(std::move(view));
}

void ServerList::regionScrollRefresh() {
  if (!screenAlive() || !road_->RegionInfo) return;
  const json& list = *road_->RegionInfo;
  ServerChoice& choice = road_->choice;
  // defaultRegionChoice settles only id and name, so the two addresses are filled in here from the
  // entry it found.
  if (auto index = defaultRegionChoice(list, choice)) {
    const json& entry = list[*index];
    choice.LOGIN_GAME_SERVER_1 = gameServerAddress(entry);
    choice.LOGIN_GAME_SERVER_2 = jsonx::textOr(entry, "game_server2");
    setTitle(entry);
  } else {
    showTitle("");
  }

  const float rowHeight = engine::SpriteFrameCache::instance().frame(kRowFrame)->size.height;
  const engine::Size filter = filterLayer->getContentSize();
  // Only the first kServerRowsMost entries get a row, and a list that is no array gets none. The
  // default choice above still looks through the whole list.
  const std::size_t count = list.is_array() ? std::min(list.size(), kServerRowsMost) : 0;
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({filter.width, rowHeight * static_cast<float>(count)});
  for (std::size_t i = 0; i < count; ++i) {
    const json& entry = list[i];
    auto row = std::make_unique<LoginRegionItem>();
    // Tags count from 1; onRegionChooseFun takes the 1 away again to find the entry.
    row->setTag(static_cast<int>(i) + 1);
    auto back = std::make_unique<engine::Sprite>(kRowFrame);
    back->setAnchorPoint({0, 0});
    const engine::Size rowSize = back->getContentSize();
    row->setContentSize(rowSize);
    row->addChild(std::move(back));
    // Centres the row across; the first entry lies at y 0 and the third at twice the row height.
    row->setPosition({(filter.width - rowSize.width) / 2, static_cast<float>(i) * rowHeight});

    std::optional<engine::Color3> colour;
    // A missing state reads as -1 here, not 0 as in the title, so such a row keeps the default
    // colour instead of green.
    const double state = jsonx::numberOr(entry, "state", -1);
    if (state == 0) colour = COLOR_GREEN;
    if (state == 1) colour = COLOR_RED;
    auto label = CreateCommonLabel(regionTitle(entry), Pos(rowSize), FontSize3, colour);
    label->enableOutline({16, 10, 28, 255});
    row->addChild(std::move(label));
    row->setExternFun([this](LoginRegionItem& tapped) { onRegionChooseFun(tapped); });
    container->addChild(std::move(row));
  }
  // The rows are built into a new container, so those of an earlier list do not mix with them. The
  // offset comes after, as it depends on the container's size.
  filterScroll->setContainer(std::move(container));
  filterScroll->setContentOffset(filterScroll->minContainerOffset());
}

// Panel and start button are opposites: while the list is open, the game cannot be started.
void ServerList::showLoginRegionAction(bool isShow) {
  if (!screenAlive()) return;
  if (engine::Node* panel = filterLayer->getParent()) panel->setVisible(isShow);
  startButton->setVisible(!isShow);
}

void ServerList::onRegionChooseFun(engine::Node& row) {
  const std::optional<json>& list = road_->RegionInfo;
  if (!list || !list->is_array()) return;
  const int index = row.getTag();
  // The row's tag is checked against the list as it is now, which may be shorter than the one the
  // row was drawn from.
  if (index < 1 || static_cast<std::size_t>(index) > list->size()) return;
  // A copy, so the entry stays valid even if the stored list is replaced.
  const json entry = (*list)[static_cast<std::size_t>(index) - 1];
  LoginRegion = index;
  setTitle(entry);
  showLoginRegionAction(false);
  chooseRegion(entry, road_->choice);
}

void ServerList::onLoginRegionClicked() {
  const std::optional<json>& list = road_->RegionInfo;
  // Without servers there is nothing to open, so the player is sent to log in; otherwise each
  // click toggles the panel.
  if (!list || !list->is_array() || list->empty()) {
    login_.showLoginChooser();
    return;
  }
  showLoginRegionAction(!listShown());
}

// The checks run in order: a login reply, the account, the servers, the addresses. Nothing about
// the chosen server is stored or sent until all have passed.
void ServerList::onLoginEnterGame() {
  if (!screenAlive()) return;
  const std::optional<json>& list = road_->RegionInfo;
  if (!list) {
    login_.showLoginChooser();
    return;
  }
  const ChannelVariant& v = road_->variant();
  native::DevicePlatform& device = native::platform();
  Run& r = owningRun();
  if (v.developer) {
    auto typed = login_.typedUserId();
    if (!typed) return;
    // An id other than the last one sent needs its own login, and this start ends there. With
    // TESTUSERID at 1, typing 1 goes on and typing 2 logs in.
    if (!road_->TESTUSERID || *typed != *road_->TESTUSERID) {
      login_.loginWithTypedId(*typed);
      return;
    }
  } else if (device.getDeviceToken().empty()) {
    // Without a device token, only a channel that allows this and already has a user token may go
    // on; others get the platform's login.
    const bool guestWithToken = v.emptyTokenAllowed && !r.requestPath().USER_TOKEN.empty();
    if (!guestWithToken) {
      device.showLogin();
      return;
    }
  }

  // An empty server list offers nothing to enter; the player hears why instead of a start that does nothing.
  // (A new typed id or a missing channel token above still logs in first: the next list may hold servers.)
  if (!list->is_array() || list->empty()) {
    showRoadNotice(text("login_no_server"));
    return;
  }
  // A server entry without a game address or a chat address of host and port cannot be entered: say so, change
  // nothing, and the player may pick another server.
  const ServerChoice& choice = road_->choice;
  auto chat = splitChatAddress(choice.LOGIN_GAME_SERVER_2);
  if (!chat || chat->first.empty() || chat->second.empty() || choice.LOGIN_GAME_SERVER_1.empty()) {
    showRoadNotice(text("login_bad_server_address"));
    return;
  }
  // Must precede the request below, so that "game/main" and what follows go to the chosen game
  // server; backToLogin clears it again.
  r.requestPath().SERVER_ADDRESS = choice.LOGIN_GAME_SERVER_1;
  r.config().SetChatReginAddress(chat->first, chat->second);
  // Stored before the server answers, so resetServerForLogin finds this server next time even if
  // entering fails.
  engine::localStorage().setInteger(kServerIdKey, jsonx::integerOr<int64_t>(choice.LOGIN_SERVER_ID, 0));

  engine::LifetimeToken alive = r.token();
  HttpSend(r.requestPath(), "game/main",
           {"sid=" + requestNumber(choice.LOGIN_SERVER_ID), "device_info=" + device.getDeviceInfomation()},
           [this, alive](const json& reply) {
             // The token is tested before this is touched, as the reply can arrive after the run
             // has ended.
             if (!alive) return;
             if (!Reply(reply).succeeded()) {
               backToLogin();
               return;
             }
             setSDKEvent("onLoginEnterGame");
             if (auto* entering = owningRun().findPart<GameEnteringLayer>())
               entering->percent = GameEnteringLayer::REQUEST_USER_INFO;
             // The player's data is requested only after "game/main" has succeeded.
             onLoginGetUserInfo();
           });
  if (auto* entering = r.findPart<GameEnteringLayer>()) entering->GameEnteringLayerEnter();
  // The login screen is hidden, not removed, so that backToLogin can show it again after a
  // failure.
  if (engine::Node* root = road_->loginScreen.get()) root->setVisible(false);
}

void ServerList::onLoginGetUserInfo() {
  Run& r = owningRun();
  Run* run = &r;
  engine::LifetimeToken alive = r.token();
  HttpSend(r.requestPath(), "user/info", {}, [this, run, alive](const json& reply) {
    if (!alive) return;
    if (!Reply(reply).succeeded()) {
      backToLogin();
      return;
    }
    // The reply is stored first, because the role read below comes from the stored record.
    run->userInfo().setUserInfo(reply);
    run->part<TimeDown>().InitTimeDownSchedule(jsonx::objectOrEmpty(reply, "data"), engine::director().scheduler(),
                                               run->token());
    if (auto* entering = run->findPart<GameEnteringLayer>()) entering->percent = GameEnteringLayer::PREPARE_USER_INFO;
    login_.LoginLayerExit();

    const json* self = run->userInfo().userSelfInfo();
    auto role = self ? jsonx::number(*self, "role") : std::nullopt;
    // Role 0 means there is no character yet. A missing record or role does not count as 0 and
    // goes on to the main frame.
    if (role && *role == 0) {
      if (auto* create = run->findPart<LoginRegisterLayer>()) create->LoginRegisterLayerEnter();
      return;
    }
    MainFrame::DelayTimeCallfunc(run->scene.get(), 0.01f, [run, alive] {
      // The token is tested again, since the run may end during the short delay.
      if (!alive) return;
      if (MainFrame* frame = run->findPart<MainFrame>()) frame->InitGameUi();
    });
  });
}

void ServerList::backToLogin() {
  // The request path has shown why; the player is back where another start or another account can be tried.
  // Until a server is entered again, requests go to the login server (a new login must reach it).
  owningRun().requestPath().SERVER_ADDRESS.clear();
  if (auto* entering = owningRun().findPart<GameEnteringLayer>()) entering->dismiss();
  // The address and the entering screen are dealt with above because they do not depend on the
  // login screen, which may be gone.
  if (!screenAlive()) return;
  road_->loginScreen.get()->setVisible(true);
  // Closes the list panel, which also brings the start button back.
  showLoginRegionAction(false);
  login_.enableLoginTouch(true);
}
