#pragma once
// Compensation: what the server owes the player, an account compensation (premium currency and silver) and one
// payment compensation per recorded store payment. While the login data says something is owed the home tab
// keeps its marked compensation button; it fetches "indemnity/info" and opens this popup, which lists each entry
// with a claim button. A claim counts only when the reply's result code is 0 and its message "ok"; when nothing
// is left the popup closes and the home button goes for the rest of the login.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "login/mail/list_popup.h"
#include "ui/frame/frame_seams.h"

class MainFrame;
class Run;
class UserInfo;

inline constexpr float kCompensateCellWidth = 499;
inline constexpr float kCompensateCellHeight = 120;
// The most payment rows the popup builds: a player has a few payments to be made good; the rest of a longer list
// shows once these are claimed.
inline constexpr std::size_t kCompensatePaysMost = 100;

// A claim reply that counts: result code 0 and message "ok".
bool compensationGranted(const nlohmann::json& reply);
// The number of entries a record owes: 1 for `user` when present, plus the entries of `pays`.
size_t compensationCount(const nlohmann::json& info);
// A payment time as local "%Y-%m-%d %H:%M:%S".
std::string compensationPayTime(double payTime);

struct CompensationDeps : RunView {
  // Takes the home compensation button `lyHomeCompensateBtn` out of the home tab for the rest of the login.
  std::function<void()> removeHomeButton;
  // Takes the attention mark off that button once the record has been fetched.
  std::function<void()> removeHomeMark;
};

class GameCompensateLayer;

// `CompensateCell`: one row of the layout CompensateCell (499 x 120), its own layout owner.
class CompensateCell : public engine::LayoutOwner {
 public:
  CompensateCell(GameCompensateLayer& layer, int mytype, size_t tag);
  // `CompensateCell:create`: the row's root, which owns the row.
  static std::unique_ptr<engine::Node> create(GameCompensateLayer& layer, int mytype, size_t tag = 0);
  void fill();
  void onClickGetCompen(engine::Node& sender);

  engine::Label* lbDescTime = nullptr;
  engine::Label* lbDescCompen = nullptr;
  engine::Button* btGetCompen = nullptr;

  GameCompensateLayer& layer;
  int mytype;  // 1 account, 2 payment
  size_t tag;  // a payment row's position in `pays`
};

// `GameCompensateLayer`: the popup, of which at most one exists; a part of the run.
class GameCompensateLayer : public ListPopup {
 public:
  GameCompensateLayer();

  void configure(CompensationDeps deps) { deps_ = std::move(deps); }
  CompensationDeps& deps() { return deps_; }
  // `sendRefreshCash`, the payment refresh of the shops subsystem.
  FrameSeam<void()> sendRefreshCash{"sendRefreshCash"};

  // `onHomeCompensateClick`: fetches "indemnity/info", keeps it as `UserCompensateInfo`, opens the popup and takes
  // the home button's mark off.
  void onHomeCompensateClick();
  void GameCompensateLayerEnter(nlohmann::json info);
  void GameCompensateLayerRefresh();
  void GameCompensateLayerExit();
  void onGameCompensateLayerClose(engine::Node& sender);
  void onGameCompensateLayerHelp(engine::Node& sender);

  // The claims of the account row and of the payment at that position, and their replies.
  void claimAccount();
  void claimPayment(size_t tag);
  void accountReplied(const nlohmann::json& reply);
  void paymentReplied(const nlohmann::json& payment, const nlohmann::json& reply);

  nlohmann::json UserCompensateInfo = nlohmann::json::object();

  engine::NodeTable& GameCompensateLayerOwner = owner;
  engine::CallbackTable& GameCompensateLayerCallbacks = callbacks;
  // The home button once it has left the home tab (kept alive for the frame's owner table).
  std::unique_ptr<engine::Node> removedHomeButton;

 private:
  CompensationDeps deps_;
};

GameCompensateLayer* currentCompensateLayer();
