#pragma once
// The activity centre, main tab 11: a list page with one row per entry of the activity registry and, above it,
// one panel at a time. The tab always opens on the list; a row's tap hides the list and runs the entry's filler,
// which shows and fills its panel; every panel's back button resets the centre to the list. `GameActShowTag` is
// the position of the entry whose panel is on show, 0 for the list.
//
// The page (events/tab/ActLayer) goes into the frame's activity layer when the registry is built. Panels with
// layouts of their own add their top nodes to the same layer and register them by name (`addPanelNode`), so the
// reset hides them and the help button finds them.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "events/registry/activity_registry.h"

class TimeDown;

struct ActLayerDeps : RunView {
  // The frame's nodes: the activity layer `mActLayer`, the home layer `mHomeLayer`, the money bar
  // `mCommonMoneyLayer`, the merchant's panel `mActShop` and its money labels.
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<ActivityRegistry*()> registry;
  std::function<TimeDown*()> timeDown;
  // The guide's attention mark on a node; the mark, or null.
  std::function<engine::Node*(engine::Node& on, engine::Vec2 pos, float scale)> setButtonNote;
  // The analytics hook (empty: setSDKEvent) and the help popup (empty: HelpPopup).
  std::function<void(const std::string& eventName)> sdkEvent;
  std::function<void(const std::string& key)> showHelp;
  // The recharge store opened in first-charge mode (the triple first-charge row).
  std::function<void(const nlohmann::json& flag)> onMainPay;
};

class ActLayer : public engine::LayoutOwner {
 public:
  ActLayer();

  void configure(ActLayerDeps deps) { deps_ = std::move(deps); }
  ActLayerDeps& deps() { return deps_; }

  // Puts the page into the frame's activity layer, once per frame.
  void ensurePage();
  // `ActEnter`: with no position the list, rebuilt; with a position whose slot holds an entry its filler only.
  void ActEnter(std::optional<int> position = std::nullopt);
  void ActExit();
  void ActLayerInit();
  void ActSetMain();
  void resetActLayer();
  void JumpToActInit();
  // The list's tap operation.
  void openPosition(int position);
  void onActHelpClick(engine::Node& sender);
  void onActHelpClick();

  // A panel's top node under its name ("mActLevel"), for the reset and the help button.
  void addPanelNode(const std::string& name, engine::Node* node);
  engine::Node* panelNode(const std::string& name) const;
  // The panel of an entry that has nothing of its own yet: its row picture and title, its time left and a way
  // back, so every row opens something.
  ActivityPanel makeStandInPanel(const ActivityPanelContext& context);

  int GameActShowTag = 0;
  bool actLayerInited = false;
  engine::Node* mActMain = nullptr;
  engine::Node* mActMainScroll = nullptr;

 private:
  ActivityRegistry* registry() const { return deps_.registry ? deps_.registry() : nullptr; }
  engine::Node* frameNode(const std::string& name) const { return deps_.frameNode ? deps_.frameNode(name) : nullptr; }
  void sdkEvent(const std::string& name) const;

  ActLayerDeps deps_;
  engine::WeakHandle<engine::Node> page_;
  std::map<std::string, engine::NodeHandle> panelNodes_;
  engine::Lifetime life_;
};

// The built-in panel nodes that the reset hides, in the order the help button reads them.
inline constexpr const char* kActPanelNodes[] = {"mActCon", "mActNew", "mActVip", "mActPay",
                                                 "mActExc", "mActLevel", "mActShop", "mActZhuan"};
