#pragma once
// The main frame: the in-game shell that `InitGameUi` builds once per login from the frame layout `QuorLayer` and
// the tab pages that have layouts of their own (the home page, `login/home/HomeLayer`).
// It puts the root layers on the scene, binds the frame's containers and tab layers, fills the tab table, opens
// the home tab and starts what runs for the whole login (guide, battle loop, chat connection, marquee); it stays
// hidden behind the entering screen until the bag tab has been built.
//
// All of the frame's state lives in one MainFrame, a part of the run (run().part<MainFrame>()): the layout's
// owner and callback tables, the root-layer and tab-layer pointers, the tab table, the navigation records, the
// login notice and the marquee. The subsystems above the frame reach it through seams (frame_seams.h), and it
// reaches them the same way.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/layout/timeline_player.h"
#include "ui/frame/broadcast.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/frame_seams.h"
#include "ui/frame/login_notice.h"
#include "ui/frame/tab_switch.h"

class GameConfig;
class GameData;
class MultiLanTables;
class UserAttr;
class UserInfo;
class Run;

// What the frame reads of the run. Each is asked at the moment of use, since the player document and the
// attributes are built after the screens.
class TimeDown;

struct FrameDeps : RunView {
  // The scene the frame goes into (the running scene when empty).
  std::function<engine::Node*()> scene;
  // SDK_PLATFORM (the native platform's channel id when empty).
  std::function<std::string()> sdkPlatform;
  // The run everything the frame starts belongs to; unset outside a run (tests): the frame's own lifetime.
  std::optional<engine::LifetimeToken> runToken;
  // The channel's game id in the role report of "SDK_OPPO_ANDROID", a build setting of that channel.
  std::string oppoGameId;
  // The marquee's draw of its static order (a whole number below n); device-seeded when empty.
  std::function<size_t(size_t n)> random;
  // The countdown registry whose server clock the home tab shows (none: the clock label stays empty).
  std::function<TimeDown*()> timeDown;
  // What the frame's own fetches (the login notice) go over: the run's transport; the engine's client when null.
  engine::HttpTransport* transport = nullptr;
};
// The deps of the current run.
FrameDeps frameDepsOfRun(Run& run);
// The current run's frame, or null outside a run or before the frame's builder ran.
class MainFrame;
MainFrame* currentMainFrame();

// `refreshHeroInfoTable` entries: the companions in static order.
struct HeroInfoEntry {
  const nlohmann::json* staticData = nullptr;  // static hero row (htype 2)
  nlohmann::json* dynamicData = nullptr;       // the companion's HeroRecord, or null
  nlohmann::json* equip = nullptr;             // its worn list in the player document
  bool bChange = false;
  engine::WeakHandle<engine::Node> button;
};

// The frame's tab layers and containers by their global names (plain pointers into the frame's subtree).
struct FrameLayers {
  engine::Node* CommonHomeLayer = nullptr;
  engine::Node* CommonMapLayer = nullptr;
  engine::Node* CommonBattleLayer = nullptr;
  engine::Node* CommonEquipLayer = nullptr;
  engine::Node* CommonBagLayer = nullptr;
  engine::Node* CommonSkillLayer = nullptr;
  engine::Node* CommonHeroLayer = nullptr;
  engine::Node* CommonArenaLayer = nullptr;
  engine::Node* CommonPvpLayer = nullptr;
  engine::Node* CommonFamilyLayer = nullptr;
  engine::Node* CommonShopLayer = nullptr;
  engine::Node* CommonActLayer = nullptr;
  engine::Node* CommonGroupLayer = nullptr;
  engine::Node* CommonTeamLayer = nullptr;
  engine::Node* CommonTasksLayer = nullptr;
  engine::Node* CommonMarketLayer = nullptr;
  engine::Node* BroadcastLayer = nullptr;
  engine::Node* CommonTitleLayer = nullptr;
};

// The frame layout's tab layers in tab order, and the layout node of each global above.
extern const std::array<const char*, kMainTabCount> kTabLayerNodes;

class MainFrame {
 public:
  MainFrame();
  ~MainFrame();
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // Module load: takes the deps and binds the frame's own callbacks into `QuorLayer`.
  void configure(FrameDeps deps);

  // Builds the frame (once per login).
  void InitGameUi();
  bool built() const { return static_cast<bool>(root_); }
  // The entering screen's end: shows UI_LAYER.
  void showFrame();

  void ShowNew(const engine::Node& node) { tabs.ShowNew(node); }
  void ShowNew(int tab) { tabs.ShowNew(tab); }

  static bool IsFenraPlartform(const std::string& plat);
  bool IsFenraPlartform() const;
  // Store-review display mode: only with FENRA_IN_EXAMINE, on a FENRA/BRISKO channel or "SDK_WEIBO_IOS".
  bool IsInExamine() const;
  // Runs fn once, seconds later, as a delayed action on node (dropped with the node); nothing without either.
  static void DelayTimeCallfunc(engine::Node* node, float seconds, std::function<void()> fn);
  // The bag step of the start-up.
  void GameBagInfoInit();
  // Rebuilds `HeroInfoTable` from the static hero table and the player document.
  void refreshHeroInfoTable();

  FrameSeams seams;
  // `QuorLayerOwner` and `QuorLayer`: the layout's named nodes, and the handlers its controls call by name.
  // Screens that live in the frame add their handlers before the frame is built.
  engine::NodeTable QuorLayerOwner;
  engine::CallbackTable QuorLayer;
  TabSwitch tabs;
  FrameNav nav;
  BroadcastMarquee marquee;
  LoginNotice notice;

  // The root layers (also handed to the UI context, where popups and notes find them).
  engine::Node* UI_LAYER = nullptr;
  engine::Layer* POPUP_LAYER = nullptr;
  engine::Layer* POPUP_CHAT_LAYER = nullptr;
  engine::Layer* POPUP_LAYER_S = nullptr;
  engine::Layer* NOTE_LAYER = nullptr;
  engine::Layer* GUILD_LAYER = nullptr;
  FrameLayers layers;

  // `UserSelfInfo` and `UserActiveInfo`: the player document's own `info` and `activity` records.
  nlohmann::json* UserSelfInfo = nullptr;
  nlohmann::json* UserActiveInfo = nullptr;
  std::optional<std::vector<HeroInfoEntry>> HeroInfoTable;
  // A build constant; nothing changes it at run time.
  bool FENRA_IN_EXAMINE = false;

  engine::TimelinePlayer* timelines() const { return timelines_.get(); }
  engine::Node* node(const std::string& name) const { return QuorLayerOwner.node(name); }
  engine::Node* scene() const;
  const FrameDeps& deps() const { return deps_; }
  // Dies with the frame, so the screens that read its nodes never reach a frame that is gone.
  engine::LifetimeToken token() const { return life_.token(); }

 private:
  void bindCallbacks();
  void makeRootLayers(engine::Node& scene);
  void bindLayers();
  void setLabelTexts();
  void fillTabTable();
  void moveLabelsUnderButtons();
  void addParticles();
  void addUserCentreButton();
  void channelRoleReport();
  void listenNativeEvents();
  void bagStep();
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  std::string sdkPlatform() const;
  engine::LifetimeToken ownerToken() const;

  FrameDeps deps_;
  std::unique_ptr<engine::TimelinePlayer> timelines_;
  engine::WeakHandle<engine::Node> root_;
  // The compensation entry leaves the frame but stays alive, so the owner table never names a destroyed node.
  std::unique_ptr<engine::Node> removedCompensateEntry_;
  engine::Lifetime life_;
};
