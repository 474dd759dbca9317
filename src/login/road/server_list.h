#pragma once
// The login screen's server chooser and the road into the game: the servers of the last login reply in a
// scrolling list with a default choice, the server row, and the start button, which points the client at the
// chosen game and chat servers, stores the choice, sends "game/main" and "user/info", keeps the player document
// and hands over to character creation or to the main frame while the entering screen shows the progress.
//
// A server list entry (`RegionEntry`) is a JSON object: id, name, state (0 green, 1 red), game_server1 (the game
// server's host or host:port) and game_server2 (the chat server's host:port).
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/node.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "login/road/road_state.h"

class Run;

// The most rows the server list builds: a game runs a few dozen servers; the list shows this many of a longer
// reply (the default choice still reads the whole list).
inline constexpr std::size_t kServerRowsMost = 500;

// ---- the choice as pure steps (tests)

// The default choice after a login reply: with no stored server (id 0) the last entry's id; then the last entry
// whose id is the chosen one, else the first entry. Returns the index of the entry whose addresses are taken and
// sets the choice's id (and name when the id changed); none for an empty list.
std::optional<std::size_t> defaultRegionChoice(const nlohmann::json& list, ServerChoice& choice);
// The name of the last entry whose id is `id`; none when no entry has it.
std::optional<std::string> regionNameForId(const nlohmann::json& list, double id);
// Takes an entry's id, name and both addresses.
void chooseRegion(const nlohmann::json& entry, ServerChoice& choice);
// The game server's base address of an entry: "http://" + game_server1 + "/"; empty when the entry has no host.
std::string gameServerAddress(const nlohmann::json& entry);
// The chat address split at its first ":" into host and port; none when it has no ":".
std::optional<std::pair<std::string, std::string>> splitChatAddress(const std::string& address);

// `LoginRegionItem`: one row of the list, a touchable layer whose callback runs at the end of every touch that
// began on it (wherever the finger lifts), never swallowing, so a drag of the list still scrolls.
class LoginRegionItem : public engine::Layer {
 public:
  using ExternFun = std::function<void(LoginRegionItem& row)>;
  LoginRegionItem();
  void setExternFun(ExternFun fn) { externFun_ = std::move(fn); }
  void doExternFun();
  void onEnter() override;

 private:
  ExternFun externFun_;
  engine::ListenerId listener_ = 0;
};

// The steps of the login that the list calls on the login screen it belongs to: the start button may need a
// login first, and leaving for the game or coming back from a failed entry changes the login screen.
class LoginSteps {
 public:
  virtual void showLoginChooser() = 0;
  // The number in the developer build's user-id box; none when it holds no number.
  virtual std::optional<double> typedUserId() const = 0;
  virtual void loginWithTypedId(double id) = 0;
  virtual void enableLoginTouch(bool on) = 0;
  virtual void LoginLayerExit() = 0;

 protected:
  ~LoginSteps() = default;
};

// The login screen's nodes that the list works on.
struct ServerListNodes {
  engine::Label* title = nullptr;       // the server row's text
  engine::Label* hint = nullptr;        // what brings a server, shown while the row names none
  engine::Node* showLayer = nullptr;    // the server row
  engine::Node* filterLayer = nullptr;  // the list's area, inside its panel
  engine::Node* startButton = nullptr;  // hidden while the list is open
};

// The list is a part of the login screen: it works on the screen's nodes and reads and writes the road's state
// (the server list of the last login reply, the choice).
class ServerList {
 public:
  explicit ServerList(LoginSteps& login) : login_(login) {}

  // Module load: the run and the road's state the list reads and writes.
  void attach(Run& run, LoginRoadState& road);

  // `creatRegionScroll`: the list's scroll view, once, when the login screen is built.
  void creatRegionScroll(const ServerListNodes& nodes);
  // `regionScrollRefresh`: the default choice and the rows, after every successful login reply.
  void regionScrollRefresh();
  // `showLoginRegionAction`: the list panel shown (start button hidden) or hidden (start button shown).
  void showLoginRegionAction(bool isShow);
  // `onRegionChooseFun`: a row was chosen.
  void onRegionChooseFun(engine::Node& row);
  // `onLoginRegionClicked`: the server row.
  void onLoginRegionClicked();
  // `onLoginEnterGame`: the start button.
  void onLoginEnterGame();
  // `onLoginGetUserInfo`: "user/info" and its reply.
  void onLoginGetUserInfo();

  // `LoginRegion`: the index (from 1) of the last tapped row.
  int LoginRegion = 1;
  engine::Label* selectRegionTitle = nullptr;
  engine::Node* loginRegionShowLayer = nullptr;
  engine::Node* filterLayer = nullptr;
  engine::ScrollView* filterScroll = nullptr;
  engine::Label* hintLabel = nullptr;
  engine::Node* startButton = nullptr;

  // The list panel is open.
  bool listShown() const;
  // The title of an entry: its name and the text of its state.
  std::string regionTitle(const nlohmann::json& entry) const;

 private:
  void setTitle(const nlohmann::json& entry);
  void showTitle(const std::string& title);
  // Entering failed after the start button: the entering screen goes and the login screen comes back.
  void backToLogin();
  bool screenAlive() const;
  Run& owningRun() const;
  std::string text(const std::string& key) const;

  LoginSteps& login_;
  Run* run_ = nullptr;
  LoginRoadState* road_ = nullptr;
};
