#pragma once
// The PvP hub, main tab 8: a list of four tiles from which the player reaches the group raid (tab 12) and the
// companion clash (tab 13); the last two tiles are coming-soon placeholders. Each mode's tile loads the mode's
// record from the server before it asks the frame for the mode's tab.
//
// Tab 8's layer `mPvpLayer` is one layer with three panels: the hub's tile list `mPvpMain` (scroll host
// `mPvpMainScroll`), the raid view (the frame's `mGroupLayer`, tab 12) and the clash view (`mTeamLayer`, tab
// 13); the hub moves the two mode layers into tab 8's layer the first time it sees them. While a mode view
// shows, tab 8's layer is visible, so the frame's switch ignores a request for tab 8: a mode view goes back to
// the hub through its own close control (`backToHub`).
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"

inline constexpr int PVP_MAIN_COUNT = 4;
inline constexpr float kPvpTileSpacing = 170;
inline constexpr float kPvpContentLeast = PVP_MAIN_COUNT * kPvpTileSpacing;  // 680

// Centre height of tile i (1..4) in a content of the given height.
float pvpTileY(float contentHeight, int i);
// The content height for a scroll host of height h, and the initial offset that shows tile 1 at the top.
float pvpContentHeight(float hostHeight);
float pvpInitialOffset(float hostHeight);

// The texts of the PvP screens through their run view: the main table and the secondary one (the key itself
// while there are no tables).
std::string pvpText(const RunView& view, const std::string& key);
std::string pvpKhText(const RunView& view, const std::string& key);

struct PvpHubDeps : RunView {
  // The frame's nodes by name (`mPvpLayer`, `mPvpMain`, `mGroupLayer`, `mTeamLayer`).
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<void(int tab)> ShowNew;
  // The clash's level gate and its refusal note.
  std::function<bool()> CheckTeam;
  std::function<void()> TeamNotOpen;
  // Whether the group tile carries the attention mark (`IsNeedGroupNote`).
  std::function<bool()> IsNeedGroupNote;
  std::function<engine::Node*(engine::Node& button, engine::Vec2 pos, float scale)> setButtonNote;
  // The frame's title strip shown or hidden.
  std::function<void(bool shown)> showTitleStrip;
  // The records the tiles load, handed to their modes: `data.info` of "group/info", `data` of "herogroup/info".
  std::function<void(const nlohmann::json& info)> setGroupInfo;
  std::function<void(const nlohmann::json& data)> setTeamInfo;
};

class PvpHub : public engine::LayoutOwner {
 public:
  PvpHub();
  void configure(PvpHubDeps deps) { deps_ = std::move(deps); }
  PvpHubDeps& deps() { return deps_; }

  // The enter function of tab 8: the analytics event, and without an argument the tile list anew.
  void PvpEnter(bool withArgument = false);
  void PvpExit() {}
  void PvpLayerInit();
  void PvpSetMain();
  void resetPvpLayer();
  // What the mode views' close controls run: the hub's tiles again, the title strip hidden.
  void backToHub();
  // A mode view's entry: tab 8's layer shown again (the switch hid it), the tile list hidden.
  void showModePanel();

  void onGroupClick();
  void onTeamClick();
  void ShowWait();

  bool bPvpInited = false;
  engine::Node* mPvpMainScroll = nullptr;
  // The group tile's button (tile 1), for the attention mark; null before the tiles are built.
  engine::Node* groupTile() const;

 private:
  void ensurePage();
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;

  PvpHubDeps deps_;
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};
