/*
 * Builds the in-game shell for one login and wires it to the rest of the game. `configure` stores
 * the deps and registers the named handlers, and it has to run before `InitGameUi`, which loads
 * the layouts, makes the root layers, fills texts and the tab table and opens the home tab, with
 * later steps using nodes and pointers set by earlier ones. The start then goes on through short
 * delayed actions on the scene, ending when the hidden frame is shown. Other subsystems are called
 * through `seams`, and the handlers, delayed steps and native event listeners check a lifetime
 * token before they touch the frame.
 */
#include "ui/frame/main_frame.h"

#include <stdexcept>

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/run.h"
#include "core/start/start_up.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/widgets/label.h"
#include "engine/scene/log.h"
#include "engine/widgets/particle_system.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "native/native_part.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

// The index is the tab number, so the order must stay the one of the kTab constants. The array
// size is fixed by kMainTabCount: an extra name does not compile, but a missing one leaves a null
// pointer at the end. The `extern` declaration in the header is what makes this const array
// visible outside this file.
const std::array<const char*, kMainTabCount> kTabLayerNodes = {
    "mHomeLayer", "mMapLayer", "mEquipLayer", "mBagLayer", "mSkillLayer", "mHeroLayer", "mArenaLayer",
    "mPvpLayer", "mFamilyLayer", "mShopLayer", "mActLayer", "mGroupLayer", "mTeamLayer", "mTasksLayer"};

namespace {

// Labels that take the secondary-table text of their own name.
constexpr const char* kSelfNamedLabels[] = {
    "lb_menu_main", "lb_menu_battle", "lb_menu_equip", "lb_menu_bag", "lb_menu_skill", "lb_menu_keeper",
    "lbActShopTitle", "lbActZhuanTitle", "lbActLevelTitle", "lbActLevelSubTitle", "lbActExcTitle", "lbActConTitle",
    "lbActNewTitle", "lbActNewDesc", "lbLiveMainTitle", "lbPvpMainTitle", "lbMainBtnGiftTtitle",
    "lbMainBtnMailTtitle", "lbMainBtnRankTtitle", "lbMainBtnChatTtitle", "lbMainBtnMoreTtitle",
    "lbMainBtnArenaTtitle", "lbMainBtnFamilyTtitle", "lbMainBtnGroupTtitle", "lbMainBtnShopTtitle",
    "lbMainBtnMeltTtitle", "lbMainBtnSignTtitle", "lbMainBtnTaskTtitle", "lbMainBtnActTtitle", "lbMainBtnPayTtitle",
    "lbBtnGuildSign", "lbBtnGuildExchange", "lbBtnGuildMember", "lbBtnGuildRank", "lbBtnGuildRefresh",
    "lbBtnGuildSearch", "lbBtnGuildCreate", "lbBtnGuildList", "lbBtnGuildWar", "lbInfoGuildWarTitle",
    "lbMainCompensateTtitle"};

// For labels whose text key differs from their name, or whose text comes from the primary table.
// The three "lbBtnTiaoZhan1" to "lbBtnTiaoZhan3" labels, for example, share one key, while
// "lbMainBtnHeroTokenTtitle" keeps its own name as key and is listed only because `secondary` is
// false.
struct KeyedLabel {
  const char* label;
  const char* key;
  bool secondary;  // KHMultiLan, else MultiLan
};
constexpr KeyedLabel kKeyedLabels[] = {
    {"lbBtnTiaoZhan1", "lbBtnTiaoZhan", true},
    {"lbBtnTiaoZhan2", "lbBtnTiaoZhan", true},
    {"lbBtnTiaoZhan3", "lbBtnTiaoZhan", true},
    {"mEquipBattleValueTitle", "equip_battle_value_title", true},
    {"mMainBattleValueTitle", "equip_battle_value_title", true},
    {"lbMainBtnHelpTtitle", "lbBtnMoreHelp", true},
    {"lbMainBtnNoticeTtitle", "lbBtnMoreNotice", true},
    {"lbActLevelMore", "lbMainBtnMoreTtitle", true},
    {"lbTitleBattleFilghtData", "title_subTitle_tongji", true},
    {"lb_guild_go_boss", "guild_lb_go_boss", true},
    {"lb_guild_home_Guildwar", "lbTitleGuildWar", true},
    {"lbMainBtnHeroTokenTtitle", "lbMainBtnHeroTokenTtitle", false},
    {"mHomeLayerServeTimeDesc", "mHomeLayerServeTimeDesc", false},
    {"lb_guild_home_guildwar_desc", "lb_guild_home_guildwar_desc", false},
    {"lbMainBtnFeedbackTtitle", "playerinfo_button6", false},
};

// Kept in button order: entry 0 belongs to "mMainButton1", entry 5 to "mMainButton6".
// `moveLabelsUnderButtons` indexes it by button number, so it needs at least kBottomBarTabs
// entries.
constexpr const char* kBottomLabels[] = {"lb_menu_main", "lb_menu_battle", "lb_menu_equip",
                                         "lb_menu_bag",  "lb_menu_skill",  "lb_menu_keeper"};

// These get the same dark outline as the bottom bar. A name that the layout lacks is skipped
// without a log line here, unlike in `setLabelTexts`.
constexpr const char* kOutlinedHomeLabels[] = {"lbMainBtnRankTtitle", "lbMainBtnChatTtitle",   "lbMainBtnActTtitle",
                                               "lbMainBtnMoreTtitle", "lbMainCompensateTtitle", "lbMainBtnGiftTtitle",
                                               "lbMainBtnHeroTokenTtitle"};

// Pairs handled by `moveLabelsUnderButtons` without an explicit z. The bottom bar is not listed,
// since its names follow from the button number and its captions and icons need set z values.
struct LabelUnder {
  const char* label;
  const char* button;
};
constexpr LabelUnder kLabelsUnderButtons[] = {
    {"lbMainBtnHeroTokenTtitle", "mHomeHeroTokenButton"}, {"lbMainBtnGiftTtitle", "mHomeGiftButton"},
    {"lbMainBtnRankTtitle", "mHomeRankButton"},           {"lbMainBtnChatTtitle", "mHomeTalkButton"},
    {"lbMainBtnActTtitle", "mHomeActButton"},             {"lbMainCompensateTtitle", "mHomeCompensateButton"},
    {"lbActLevelMore", "btnActLevelMore"},                {"lbBtnGuildRefresh", "mFamilyButton1"},
    {"lbBtnGuildSearch", "mFamilyButton2"},               {"lbBtnGuildCreate", "mFamilyButton3"},
    {"lbBtnGuildList", "mFamilyButton4"},                 {"lbBtnGuildSign", "mFamilyButton5"},
    {"lbBtnGuildExchange", "mFamilyButton6"},             {"lbBtnGuildMember", "mFamilyButton7"},
    {"lbBtnGuildRank", "mFamilyButton8"},                 {"lbBtnGuildWar", "mBtnGuildAct1"},
};

// Compared as whole strings, so a new channel id needs its own entry even when it shares a prefix
// with one of these.
constexpr const char* kFenraChannels[] = {
    "SDK_FENRA_IOS",    "SDK_FENRA_ANDROID",    "SDK_FENRA_VN_IOS",  "SDK_FENRA_VN_ANDROID", "SDK_FENRA_TH_IOS",
    "SDK_FENRA_TH_ANDROID", "SDK_FENRA_XMT_IOS", "SDK_FENRA_XMT_ANDROID", "SDK_BRISKO_ANDROID", "SDK_BRISKO_THIRD"};

// The tabs whose page is a layout of its own, kept under the subsystem that serves the tab. It goes into the tab's
// layer of the frame layout, and its named nodes and handlers join the frame's tables, so every screen finds them
// as frame nodes. The pages of the tabs whose subsystems are not built yet still stand in the frame layout.
struct TabPage {
  // `layer` must name a node of the frame layout, which is loaded first; the page's root becomes a
  // child of that node.
  const char* layer;
  const char* layout;
};
constexpr TabPage kTabPages[] = {{"mHomeLayer", "login/home/HomeLayer"}};

// The sheet of the frame's own pictures.
constexpr const char* kFrameSheet = "MainFrame";

// The game's title in the FENRA role report.
constexpr const char* kGameTitle = "Orrindel";

// Folds two kinds of absence into one null: the getter was never set, or it has nothing to give
// yet. Callers therefore test a single pointer, and ask again at each use rather than keeping the
// result.
template <typename T>
T* tryComponent(const std::function<T*()>& get) {
  return get ? get() : nullptr;
}

}  // namespace

// ---- the run's frame

FrameDeps frameDepsOfRun(Run& run) {
  // The getters hold a plain pointer to the run, so these deps must not outlive it. `sdkPlatform`,
  // `random` and `oppoGameId` stay unset here, which leaves the first two to their defaults.
  FrameDeps d;
  d.setView(RunView::of(run));
  Run* r = &run;
  d.scene = [r]() -> engine::Node* {
    // The run's own scene goes first; the director's running scene only stands in while the run
    // has none.
    if (engine::Scene* s = r->scene.get()) return s;
    return engine::director().getRunningScene();
  };
  d.runToken = run.token();
  // Resolved on each call, not while the deps are put together.
  d.timeDown = [r] { return &r->part<TimeDown>(); };
  d.transport = &run.transport();
  return d;
}

// The `hasRun` test must come first, because `run()` is only asked for when there is a run.
MainFrame* currentMainFrame() { return hasRun() ? run().findPart<MainFrame>() : nullptr; }

// ---- MainFrame

MainFrame::MainFrame() = default;
// Ends the lifetime before any member is destroyed, so a callback that still holds a token finds
// it dead instead of reaching into a half-destroyed frame.
MainFrame::~MainFrame() { life_.end(); }

// Hands each helper its own deps. `deps_` is filled first because the lambdas below read it
// through `this` when they are called, while values such as `runToken` and `transport` are copied
// right away. Nothing here needs the layout, so it can run well before the frame is built.
void MainFrame::configure(FrameDeps deps) {
  deps_ = std::move(deps);
  BroadcastDeps b;
  b.text = [this](const std::string& key) { return text(key); };
  // Asked anew on each use: it gives null until the static data has loaded, and the table's
  // "notice" member afterwards.
  b.noticeTable = [this]() -> const json* {
    const GameData* data = tryComponent(deps_.gameData);
    if (!data || !data->loaded()) return nullptr;
    return jsonx::member(data->getGameDataTable(), "notice");
  };
  b.runToken = deps_.runToken;
  b.random = deps_.random;
  marquee.setDeps(std::move(b));

  LoginNoticeDeps n;
  n.transport = deps_.transport;
  n.runToken = deps_.runToken;
  n.isInExamine = [this] { return IsInExamine(); };
  notice.setDeps(std::move(n));

  FrameNavDeps nd;
  // The navigation keeps plain pointers to its sibling members. They stay valid because the frame
  // is neither copied nor moved.
  nd.seams = &seams;
  nd.tabs = &tabs;
  nd.notice = &notice;
  nd.sdkPlatform = [this] { return sdkPlatform(); };
  // Prefers the record cached by `InitGameUi`, and falls back to the player document itself for
  // calls made before the cache is set.
  nd.userSelf = [this]() -> const json* {
    if (UserSelfInfo) return UserSelfInfo;
    UserInfo* info = tryComponent(deps_.userInfo);
    return info ? info->userSelfInfo() : nullptr;
  };
  // A getter rather than a pointer, since the timelines only exist once the layouts are loaded.
  nd.timelines = [this] { return timelines(); };
  nav.setDeps(std::move(nd));

  tabs.chrome.titleText = [this](const std::string& key) { return khText(key); };
  // Only takes effect if a UI context exists by now; `makeRootLayers` sets the same hook again for
  // one that came later.
  if (UiContext* ctx = currentUiContext()) ctx->onMainPay = [this] { nav.onMainPay(); };
  bindCallbacks();
}

// Fills the callback table by handler name, which is how the layout's controls find their
// handlers. Buttons that need more than one call, such as those of the "more" panel, get a small
// lambda that keeps the order of the calls.
void MainFrame::bindCallbacks() {
  engine::LifetimeToken alive = life_.token();
  // Wraps each handler with a copy of the token, so a click that arrives after the frame has ended
  // does nothing.
  auto bind = [this, alive](const char* name, std::function<void(engine::Node&)> fn) {
    QuorLayer.addHandler(name, [alive, fn = std::move(fn)](engine::Node& sender) {
      if (alive) fn(sender);
    });
  };
  // For handlers that ignore the sender. It borrows `bind` by reference, which is fine because it
  // is only used inside this method; the stored lambda owns `fn` and nothing else.
  auto plain = [&bind](const char* name, std::function<void()> fn) {
    bind(name, [fn = std::move(fn)](engine::Node&) { fn(); });
  };
  bind("ShowNew", [this](engine::Node& sender) { tabs.ShowNew(sender); });
  plain("onMainMelt", [this] { nav.onMainMelt(); });
  plain("onMainPay", [this] { nav.onMainPay(); });
  plain("onVipClick", [this] { seams.onVipClick(); });
  plain("onMainHelp", [this] { nav.onMainHelp(); });
  plain("onMainNotice", [this] { nav.onMainNotice(); });
  plain("onMainMail", [this] { nav.onMainMail(); });
  plain("onUpHelpClick", [this] { nav.onUpHelpClick(); });
  plain("mClickHomeTask", [this] { nav.mClickHomeTask(); });
  plain("onFightBoss", [this] { seams.onFightBoss(); });
  plain("onBattleQuick", [this] { seams.onBattleQuick(); });
  plain("onBattleMap", [this] { seams.onBattleMap(); });
  plain("onBattleCount", [this] { seams.onBattleCount(); });
  plain("onBattleSetting", [this] { seams.onBattleSetting(); });
  plain("onClickSeeMore", [this] { nav.onClickSeeMore(); });
  // The "more" panel's buttons: the panel goes in as what was picked opens, so it is not left out behind it.
  plain("onHomeHelpClick", [this] {
    nav.closeHomeMore();
    nav.onMainHelp();
  });
  plain("onHomeNoticeClick", [this] {
    nav.closeHomeMore();
    nav.onMainNotice();
  });
  plain("onHomeFeedbackClick", [this] {
    nav.closeHomeMore();
    seams.onFeedbackBtnClick();
  });
  plain("onArenaClick", [this] { nav.onArenaClick(); });
  plain("onShopClick", [this] { nav.onShopClick(); });
  plain("onHomeMarketClick", [this] { seams.onHomeMarketClick(); });
  plain("onMainHeroToken", [this] { seams.onMainHeroToken(); });
  plain("onFamilyClick", [this] { nav.onFamilyClick(); });
  plain("onHomeCompensateClick", [this] { seams.onHomeCompensateClick(); });
}

// Looks in the primary table, and uses the built-in `uiText` while no language tables are
// supplied.
std::string MainFrame::text(const std::string& key) const {
  const MultiLanTables* lan = tryComponent(deps_.lan);
  return lan ? lan->MultiLan(key) : uiText(key);
}

// The secondary-table counterpart of `text`, with `uiTitleText` as its fallback.
std::string MainFrame::khText(const std::string& key) const {
  const MultiLanTables* lan = tryComponent(deps_.lan);
  return lan ? lan->KHMultiLan(key) : uiTitleText(key);
}

// A supplied getter wins over the native platform, so a channel can be set without native code.
std::string MainFrame::sdkPlatform() const {
  return deps_.sdkPlatform ? deps_.sdkPlatform() : native::platform().getSdkPlatform();
}

// The lifetime for things registered outside the frame: the run's when there is one, otherwise the
// frame's own.
engine::LifetimeToken MainFrame::ownerToken() const { return deps_.runToken ? *deps_.runToken : life_.token(); }

// A supplied getter is final: if it returns null, the running scene is not tried.
engine::Node* MainFrame::scene() const {
  if (deps_.scene) return deps_.scene();
  return engine::director().getRunningScene();
}

bool MainFrame::IsFenraPlartform(const std::string& plat) {
  for (const char* c : kFenraChannels)
    if (plat == c) return true;
  return false;
}

bool MainFrame::IsFenraPlartform() const { return IsFenraPlartform(sdkPlatform()); }

// The flag is tested first, so with FENRA_IN_EXAMINE off the platform is not asked at all. With it
// on, the listed channels and "SDK_WEIBO_IOS" give true and others false.
bool MainFrame::IsInExamine() const {
  if (!FENRA_IN_EXAMINE) return false;
  const std::string plat = sdkPlatform();
  return IsFenraPlartform(plat) || plat == "SDK_WEIBO_IOS";
}

void MainFrame::DelayTimeCallfunc(engine::Node* node, float seconds, std::function<void()> fn) {
  if (!node || !fn) return;
  node->runAction(engine::sequence(engine::delayTime(seconds), engine::callFunc(std::move(fn))));
}

// The numbered steps depend on each other: handlers must be in place before the layout loads,
// layers before the tab table, texts before positions taken from label widths, and the tab table
// before `ShowNew`. Without a scene it logs and returns with nothing built, so a later call can
// still succeed; once the frame stands, a second call only logs.
void MainFrame::InitGameUi() {
  engine::Node* sceneNode = scene();
  if (!sceneNode) {
    engine::logLine("InitGameUi: there is no scene to build the frame in");
    return;
  }
  if (root_) {
    engine::logLine("InitGameUi: the frame of this login is built already");
    return;
  }
  // Taken once and copied into the delayed step, which can fire after this frame is gone.
  engine::LifetimeToken alive = life_.token();
  // 1. A release build prints nothing from here on.
  if (const GameConfig* config = tryComponent(deps_.config); config && config->GetIsRelease()) silencePrint();
  // 2. The bag step, once this call has returned.
  DelayTimeCallfunc(sceneNode, 0.01f, [this, alive] {
    if (alive) GameBagInfoInit();
  });
  // 3. The frame layout; its root is UI_LAYER, hidden behind the entering screen. Its pictures come from the
  // frame's sheet, which must be there before the layout's sprites are made.
  engine::SpriteFrameCache::instance().loadSheet(kFrameSheet);
  // Fills the owner table with the named nodes; the `node` and `nodeAs` calls further down rely on
  // it. The root is still owned by `layout` until it is added to the scene.
  engine::LayoutResult layout = engine::loadLayout("ui/frame/QuorLayer", QuorLayerOwner, QuorLayer);
  timelines_ = std::move(layout.timelines);
  for (const TabPage& tabPage : kTabPages) {
    engine::LayoutResult page = engine::loadLayout(tabPage.layout, QuorLayerOwner, QuorLayer);
    if (engine::Node* tabLayer = QuorLayerOwner.node(tabPage.layer)) tabLayer->addChild(std::move(page.root));
    // The home page's timelines slide its "more" panel; the frame layout has none of its own.
    if (page.timelines) timelines_ = std::move(page.timelines);
  }
  // Hidden before it joins the scene, so the unfinished frame is not drawn. `showFrame` is the
  // counterpart.
  layout.root->setVisible(false);
  UI_LAYER = sceneNode->addChild(std::move(layout.root), 0);
  // The weak handle is what `built` and `showFrame` test. Unlike the plain `UI_LAYER` pointer, it
  // can tell that the node has gone.
  root_ = engine::WeakHandle<engine::Node>(UI_LAYER);
  tabs.chrome.frameRoot = root_;
  // The home tab's server clock: the registry writes it every second from now on.
  if (TimeDown* clock = tryComponent(deps_.timeDown))
    clock->setServerClockLabel(TimeDown::LabelRef(node("mHomeLayerServeTimeNum")));
  // 4. The five upper root layers.
  makeRootLayers(*sceneNode);
  // 5. Drifting clouds behind everything.
  if (engine::Node* back = node("mBackLayer")) AddCloudForBackground(*back);
  // 6. Containers and tab layers.
  bindLayers();
  // 7. The currency strip waits for the shop tab.
  if (engine::Node* money = node("mCommonMoneyLayer")) money->setVisible(false);
  // 8. Label texts.
  setLabelTexts();
  // 9. The fight number stands 5 units right of its title.
  auto* fightNum = node("mHomeUserFightnum");
  // Has to follow the texts, because the title's width depends on its string. With the title at x
  // 100 and 60 wide, the number goes to 100 + 60 + 5 = 165.
  auto* fightTitle = node("mMainBattleValueTitle");
  if (fightNum && fightTitle)
    fightNum->setPositionX(fightTitle->getPositionX() + fightTitle->getContentSize().width + 5);
  // 10.
  if (auto* boss = QuorLayerOwner.nodeAs<engine::Label>("lb_guild_go_boss")) boss->enableOutline({0, 0, 0, 255});
  // 11. Compensation entry: marked, and out of the frame for this login while nothing waits.
  UserInfo* userInfo = tryComponent(deps_.userInfo);
  // Null when there is no player document yet; the steps that use it then act as if the fields
  // were absent.
  json* data = userInfo ? userInfo->data() : nullptr;
  if (engine::Node* entry = node("lyHomeCompensateBtn")) {
    seams.setButtonNote(*entry, {74, 76}, 1);
    // A missing document or field counts as 0, so the entry is detached in those cases too.
    // `removedCompensateEntry_` takes ownership, and the entry can be put back or left there until
    // the frame ends.
    const double waiting = data ? jsonx::numberOr(*data, "needIndemnity", 0) : 0;
    if (waiting == 0) removedCompensateEntry_ = entry->detachFromParent();
  }
  // 12 and 13. The tab table, with every tab layer hidden.
  fillTabTable();
  // Comes after the table is filled, since the table holds the layers to hide, and before the home
  // tab is opened, which would otherwise be hidden again.
  tabs.hideAll();
  // 14. The player record and the activity records, as the document holds them; then the activity registry.
  UserSelfInfo = userInfo ? userInfo->userSelfInfo() : nullptr;
  // Points into the player document rather than copying it, so changes made there show here, and
  // the pointer is good only as long as that record exists.
  UserActiveInfo = data ? jsonx::member(*data, "activity") : nullptr;
  seams.InitActArr();
  // 15. Home.
  tabs.ShowNew(kTabHome);
  // 16 to 19.
  seams.initGuide();
  seams.initHandGuide();
  seams.BattleEnter();
  seams.ChatLayerEnter();
  seams.ChatLayerExit();
  seams.SetBagFullEffect();
  // 20. The bonus day of the 8-day cycle.
  const double day = seams.getActivityDay();
  auto* todayLabel = QuorLayerOwner.nodeAs<engine::Label>("lb_home_act_today");
  // Only whole days from 1 to 8 have a text: day 3 uses the key "GAL_act_today_3", while 0, 9 or
  // 2.5 hides the whole group.
  if (day >= 1 && day <= 8 && jsonx::wholeNumber(day)) {
    if (todayLabel) todayLabel->setString(text("GAL_act_today_" + jsonx::numberText(day)));
  } else if (engine::Node* group = node("ly_home_act_today")) {
    group->setVisible(false);
  }
  // 21.
  seams.freeMastry();
  // 22. Dark outlines on the bottom bar and the home captions.
  const engine::Color4 outline{25, 14, 8, 255};
  for (const char* name : kBottomLabels)
    if (auto* l = QuorLayerOwner.nodeAs<engine::Label>(name)) l->enableOutline(outline);
  for (const char* name : kOutlinedHomeLabels)
    if (auto* l = QuorLayerOwner.nodeAs<engine::Label>(name)) l->enableOutline(outline);
  // 23 and 24.
  moveLabelsUnderButtons();
  addParticles();
  // 25.
  marquee.setLayer(layers.BroadcastLayer);
  marquee.InitBroadcastStr();
  // 26.
  if (IsFenraPlartform() && !FENRA_IN_EXAMINE) addUserCentreButton();
  // 27. The task model takes the document's task record and builds the main list.
  seams.setMainTasks();
  seams.setTaskButtonNote();
  // 28. The sign-in mark while today's sign-in is open.
  if (engine::Node* sign = node("mHomeSignButton")) {
    const json* signDay = data ? jsonx::member(*data, "sign_day") : nullptr;
    const json* isSign = signDay ? jsonx::member(*signDay, "is_sign") : nullptr;
    // A missing "sign_day", a missing "is_sign" or one that is not a boolean all count as not
    // signed, so the mark is shown in doubt.
    const bool signed_ = isSign && isSign->is_boolean() && isSign->get<bool>();
    if (!signed_) {
      // The mark sits toward the far corner of the button: on one of 100 by 80 it goes to (85,
      // 68).
      engine::Size s = sign->getContentSize();
      seams.setButtonNote(*sign, {s.width * 0.85f, s.height * 0.85f}, 1);
    }
  }
  // 29 to 31.
  channelRoleReport();
  listenNativeEvents();
}

// Adds the layers straight to the scene, beside `UI_LAYER` and not inside it, so hiding the frame
// does not hide them.
void MainFrame::makeRootLayers(engine::Node& sceneNode) {
  const float scale = uiCommonScale();
  // With the anchor in the middle and the position at half of CommonSize, the scale works about
  // the centre of the design area instead of shifting the layer. The scene owns the layer; the
  // returned pointer is only borrowed.
  auto make = [&sceneNode](int z, int tag, float s) {
    auto layer = std::make_unique<engine::Layer>();
    layer->setContentSize(CommonSize);
    layer->setAnchorPoint({0.5f, 0.5f});
    layer->setPosition(CommonSize.width / 2, CommonSize.height / 2);
    layer->setScale(s);
    return sceneNode.addChild(std::move(layer), z, tag);
  };
  POPUP_LAYER = make(POPUP_TAG, POPUP_TAG, scale);
  // Shares z and tag with `POPUP_LAYER`, so the tag alone does not tell the two apart; use the
  // pointers.
  POPUP_CHAT_LAYER = make(POPUP_TAG, POPUP_TAG, scale);
  POPUP_LAYER_S = make(POPUP_S_TAG, POPUP_S_TAG, scale);
  NOTE_LAYER = make(NOTE_TAG, NOTE_TAG, 1);
  GUILD_LAYER = make(6, 6, 1);
  // The context gets weak handles, so it is not left with plain pointers once the scene drops the
  // layers.
  if (UiContext* ctx = currentUiContext()) {
    ctx->roots.UI_LAYER = engine::WeakHandle<engine::Node>(UI_LAYER);
    ctx->roots.POPUP_LAYER = engine::WeakHandle<engine::Layer>(POPUP_LAYER);
    ctx->roots.POPUP_CHAT_LAYER = engine::WeakHandle<engine::Layer>(POPUP_CHAT_LAYER);
    ctx->roots.POPUP_LAYER_S = engine::WeakHandle<engine::Layer>(POPUP_LAYER_S);
    ctx->roots.NOTE_LAYER = engine::WeakHandle<engine::Layer>(NOTE_LAYER);
    ctx->roots.GUILD_LAYER = engine::WeakHandle<engine::Layer>(GUILD_LAYER);
    ctx->onMainPay = [this] { nav.onMainPay(); };
  }
}

// Looks up the containers once so that later code need not search by name. It must run after the
// layouts are loaded and before `fillTabTable`, which copies these pointers. Users of the pointers
// in this file check them for null first.
void MainFrame::bindLayers() {
  FrameLayers& l = layers;
  l.CommonHomeLayer = node("mHomeLayer");
  l.CommonMapLayer = node("mMapLayer");
  l.CommonBattleLayer = node("mBattleLayer");
  l.CommonEquipLayer = node("mEquipLayer");
  l.CommonBagLayer = node("mBagLayer");
  l.CommonSkillLayer = node("mSkillLayer");
  l.CommonHeroLayer = node("mHeroLayer");
  l.CommonArenaLayer = node("mArenaLayer");
  l.CommonPvpLayer = node("mPvpLayer");
  l.CommonFamilyLayer = node("mFamilyLayer");
  l.CommonShopLayer = node("mShopLayer");
  l.CommonActLayer = node("mActLayer");
  l.CommonGroupLayer = node("mGroupLayer");
  l.CommonTeamLayer = node("mTeamLayer");
  l.CommonTasksLayer = node("mTasksLayer");
  l.CommonMarketLayer = node("mMarketLayer");
  l.BroadcastLayer = node("mBroadcastLayer");
  l.CommonTitleLayer = node("mBigTitleLayer");

  TabChrome& c = tabs.chrome;
  // The array counts from 0 and the layout from 1: slot 0 takes "mMainButton1".
  for (int i = 0; i < kBottomBarTabs; ++i) c.mainButtons[static_cast<size_t>(i)] = node("mMainButton" + std::to_string(i + 1));
  c.CommonTitleLayer = l.CommonTitleLayer;
  c.mTitleBigTitle = QuorLayerOwner.nodeAs<engine::Label>("mTitleBigTitle");
  c.mHelpIcon = node("mHelpIcon");

  // Completes the navigation deps in place, because `configure` handed them over before these
  // layers existed.
  nav.deps().helpLayers = {l.CommonSkillLayer, l.CommonFamilyLayer, l.CommonShopLayer,
                           l.CommonGroupLayer, l.CommonTeamLayer,   l.CommonMarketLayer};
}

// Applies both label tables through one setter. A label missing from the layout is logged and
// skipped, so one wrong name does not stop the rest.
void MainFrame::setLabelTexts() {
  auto set = [this](const char* name, const std::string& value) {
    if (auto* l = QuorLayerOwner.nodeAs<engine::Label>(name)) {
      l->setString(value);
    } else {
      engine::logLine(std::string("InitGameUi: the frame has no label ") + name);
    }
  };
  for (const char* name : kSelfNamedLabels) set(name, khText(name));
  for (const KeyedLabel& k : kKeyedLabels) set(k.label, k.secondary ? khText(k.key) : text(k.key));
}

// Gives each tab its layer, gate, not-open action, enter action and exit action, followed by an
// optional string and a flag; `{}` leaves a slot empty. The lambdas refer to the seams themselves,
// not to copies, so a seam filled after this call is still the one used. The seams must therefore
// live as long as the table, which holds as both are members of the frame.
void MainFrame::fillTabTable() {
  FrameLayers& l = layers;
  FrameSeams& s = seams;
  // An empty gate slot means the guide's module is not built: the tab is open.
  auto gate = [](FrameSeam<bool()>& check) {
    return std::function<bool()>([&check] { return !check || check(); });
  };
  auto call = [](FrameSeam<void()>& seam) { return std::function<void()>([&seam] { seam(); }); };
  // Sends the SDK event first and then enters the tab, on each entry and not just the first.
  auto withEvent = [](const char* event, FrameSeam<void()>& seam) {
    return std::function<void()>([event, &seam] {
      setSDKEvent(event);
      seam();
    });
  };
  MainTabTable& t = tabs.table;
  t.set(kTabHome, {l.CommonHomeLayer, {}, {}, call(s.HomeEnter), call(s.HomeExit), std::nullopt, false});
  t.set(kTabMap, {l.CommonMapLayer, {}, {}, call(s.MapEnter), {}, "map", false});
  t.set(kTabEquip, {l.CommonEquipLayer, {}, {}, withEvent("onClickHero", s.EquipLayerEnter), call(s.EquipLayerExit), "equip",
            false});
  t.set(kTabBag, {l.CommonBagLayer, {}, {}, withEvent("onClickBag", s.BagLayerEnter), {}, "bag", false});
  t.set(kTabSkill, {l.CommonSkillLayer, gate(s.CheckSkill), call(s.SkillNotOpen), withEvent("onClickSkills", s.SkillLayerEnter),
            {}, std::nullopt, true});
  t.set(kTabHero, {l.CommonHeroLayer, gate(s.CheckHero), call(s.HeroNotOpen), call(s.HeroEnter), {}, "mercenary", false});
  t.set(kTabArena, {l.CommonArenaLayer, gate(s.CheckArena), call(s.ArenaNotOpen), call(s.ArenaEnter), {}, "pvp", false});
  t.set(kTabPvp, {l.CommonPvpLayer, {}, {}, call(s.PvpEnter), call(s.PvpExit), std::nullopt, false});
  t.set(kTabFamily, {l.CommonFamilyLayer, gate(s.CheckFamily), call(s.FamilyNotOpen), call(s.FamilyEnter), call(s.FamilyExit),
            "guild", true});
  t.set(kTabShop, {l.CommonShopLayer, {}, {}, call(s.ShopEnter), call(s.ShopExit), "shopall", true});
  t.set(kTabAct, {l.CommonActLayer, {}, {}, call(s.ActEnter), call(s.ActExit), std::nullopt, false});
  t.set(kTabGroup, {l.CommonGroupLayer, gate(s.CheckGroup), call(s.GroupNotOpen), call(s.GroupEnter), call(s.GroupExit),
             "teamduobao", true});
  t.set(kTabTeam, {l.CommonTeamLayer, gate(s.CheckTeam), call(s.TeamNotOpen), call(s.TeamEnter), call(s.TeamExit), "hfqunp",
             true});
  // The tasks tab is built anew on every entry and emptied on every exit.
  engine::Node* tasksLayer = l.CommonTasksLayer;
  // The layer pointer is captured by value because the local is gone when the tab opens. A null
  // result from `createTasksLayer` leaves the tab empty, though the event has been sent.
  auto tasksEnter = [&s, tasksLayer] {
    setSDKEvent("onClickGift");
    std::unique_ptr<engine::Node> screen = s.createTasksLayer();
    if (screen && tasksLayer) tasksLayer->addChild(std::move(screen));
  };
  // Without this, each entry would add another screen on top of the last one.
  auto tasksExit = [tasksLayer] {
    if (tasksLayer) tasksLayer->removeAllChildren();
  };
  t.set(kTabTasks, {l.CommonTasksLayer, {}, {}, tasksEnter, tasksExit, std::nullopt, false});
}

// Moves a label only when both it and its button exist, so pages without one of them are left
// alone.
void MainFrame::moveLabelsUnderButtons() {
  auto move = [this](const std::string& label, const std::string& button, std::optional<int> z) {
    engine::Node* l = node(label);
    engine::Node* b = node(button);
    if (l && b) CommonMoveLabelUnderBtn(*b, *l, z);
  };
  // Counts from 1 to match the layout names, hence the `i - 1` for the label array: i = 1 pairs
  // "lb_menu_main" and "mMainicon1" with "mMainButton1". The caption gets z 3 and the icon z 2,
  // which keeps the text above the picture.
  for (int i = 1; i <= kBottomBarTabs; ++i) {
    const std::string button = "mMainButton" + std::to_string(i);
    move(kBottomLabels[i - 1], button, 3);
    move("mMainicon" + std::to_string(i), button, 2);
  }
  for (const LabelUnder& m : kLabelsUnderButtons) move(m.label, m.button, std::nullopt);
}

// Places each effect at half the holder's size, so a holder of 100 by 40 gets it at (50, 20). The
// effect becomes the holder's child and goes with it; a missing holder is skipped.
void MainFrame::addParticles() {
  auto add = [this](const char* anchor, const char* file, float sx, float sy) {
    engine::Node* holder = node(anchor);
    if (!holder) return;
    auto effect = std::make_unique<engine::ParticleSystem>(file);
    effect->setScale(sx, sy);
    effect->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
    holder->addChild(std::move(effect));
  };
  add("ly_part_aream_fire_1", "fire", 0.5f, 0.3f);
  add("ly_part_aream_fire_2", "fire", 0.5f, 0.3f);
  add("ly_part_smelt_smoke", "smoke", 0.3f, 0.3f);
  add("ly_part_shop_smoke", "smoke", 0.3f, 0.3f);
}

// Needs `bindLayers` to have run, since it places the button at 0.19 and 0.77 of the home layer's
// size and adds it there.
void MainFrame::addUserCentreButton() {
  engine::Node* home = layers.CommonHomeLayer;
  if (!home) return;
  auto button = CreateCommonButton("Event_btn_04.png", Pos(home->getContentSize(), 0.19, 0.77), {144, 50},
                                   [](engine::Button&) { native::platform().showCenter(); },
                                   ButtonTitle{text("fenra_showCenter"), FontSize1, std::nullopt});
  home->addChild(std::move(button));
}

// Builds the fields in the shape each channel takes and sends them once per frame build. It reads
// `UserSelfInfo`, so it has to follow the step that sets it. Channels without a branch here return
// before the native call.
void MainFrame::channelRoleReport() {
  const std::string plat = sdkPlatform();
  // Static so that the reference below has something lasting to bind to when there is no player
  // record.
  static const json kNoPlayer = json::object();
  const json& self = UserSelfInfo ? *UserSelfInfo : kNoPlayer;
  const std::string uid = jsonx::textOrNumber(self, "uid");
  const std::string name = jsonx::textOr(self, "name");
  const std::string level = jsonx::textOrNumber(self, "level");
  native::SdkFields fields;
  if (plat == "SDK_UC_ANDROID") {
    // The ordered type writes the keys in the order they are added, "roleId" first and "zoneName"
    // last; the plain json type would sort them by name.
    nlohmann::ordered_json role;
    role["roleId"] = uid;
    role["roleName"] = name;
    role["roleLevel"] = level;
    role["zoneId"] = seams.LOGIN_SERVER_ID();
    role["zoneName"] = seams.LOGIN_SERVER_NAME();
    fields.insert_or_assign("loginGameRole", std::string("loginGameRole"));
    // A name that is not valid text must not stop the frame's start: such bytes become replacement characters.
    fields.insert_or_assign("str", std::string(role.dump(-1, ' ', false, json::error_handler_t::replace)));
  } else if (plat == "SDK_OPPO_ANDROID") {
    fields.insert_or_assign("gameid", std::string(deps_.oppoGameId));
    fields.insert_or_assign("service", std::string(seams.LOGIN_SERVER_NAME()));
    fields.insert_or_assign("roleName", std::string(name));
    fields.insert_or_assign("roleLevel", std::string(level));
  } else if (plat == "SDK_FENRA_ANDROID" || plat == "SDK_FENRA_IOS") {
    fields.insert_or_assign("eventType", std::string("0"));
    fields.insert_or_assign("roleId", std::string(uid));
    fields.insert_or_assign("roleName", std::string(name));
    fields.insert_or_assign("serverId", std::string(seams.LOGIN_SERVER_ID()));
    fields.insert_or_assign("serverName", std::string(seams.LOGIN_SERVER_NAME()));
    fields.insert_or_assign("gameName", std::string(kGameTitle));
    fields.insert_or_assign("gameVersion", std::string(native::helper().getFinalVersion()));
  } else {
    return;
  }
  native::platform().sdkExtraFunction(fields);
}

// Two lifetimes work together here: the dispatcher is given the owner's token for the listener
// itself, while `alive` guards the frame that the callback uses. The second is needed because the
// owner may be the run, which can outlast the frame.
void MainFrame::listenNativeEvents() {
  engine::LifetimeToken alive = life_.token();
  engine::EventDispatcher& events = engine::director().events();
  events.addCustomListener(
      native::kNotificationDelayEnter,
      [this, alive](const json& event) {
        if (alive) seams.gameEntranceDelay(event);
      },
      ownerToken(), 1);
  native::platform().initGooglePay();
  events.addCustomListener(
      native::kNotificationGooglePayBuyFinish,
      [this, alive](const json& event) {
        if (alive) seams.googlePlayRefreshDiamond(event);
      },
      ownerToken(), 1);
  // Comes after the purchase listener is registered, so an event raised while receipts are sent
  // again already has someone to receive it.
  seams.resendKeptReceipts();
}

// Announces the bag stage and leaves the bag itself to a later action. The delays hang on the
// scene, so a scene that is torn down in between takes the remaining steps with it.
void MainFrame::GameBagInfoInit() {
  seams.enteringBagStage();
  engine::LifetimeToken alive = life_.token();
  DelayTimeCallfunc(scene(), 0.01f, [this, alive] {
    if (alive) bagStep();
  });
}

// Ends in one of three ways: the bag seam takes over, the entering screen's finish seam takes
// over, or the frame shows itself. The first seam that is filled wins, and the steps after it are
// not scheduled.
void MainFrame::bagStep() {
  if (seams.BagLayerEnter) {
    // The bag's first build hands over to the entering screen itself.
    seams.BagLayerEnter();
    return;
  }
  // Until the bag and the entering screen are built, the frame keeps their timing: the entering screen's end
  // 0.01 s after the bag, and the frame 0.6 s after that.
  engine::LifetimeToken alive = life_.token();
  DelayTimeCallfunc(scene(), 0.01f, [this, alive] {
    if (!alive) return;
    if (seams.GameEnteringFinish) {
      seams.GameEnteringFinish();
      return;
    }
    // Reached only when neither seam is filled. From `InitGameUi` the delays then add up to 0.01 +
    // 0.01 + 0.01 + 0.6 = 0.63 s, plus whatever the frame rate rounds on.
    DelayTimeCallfunc(scene(), 0.6f, [this, alive] {
      if (alive) showFrame();
    });
  });
}

void MainFrame::showFrame() {
  // `UI_LAYER` is a plain pointer, so the weak handle is tested before it is used. A call before
  // the build, or after the frame's node is gone, does nothing.
  if (!root_) return;
  UI_LAYER->setVisible(true);
  engine::screenShown("frame");
}

// Starts from nothing each time, so `bChange` flags and `button` handles set on the old entries
// are lost. The entries point into the static table and the player document, which means the table
// has to be rebuilt when either is replaced.
void MainFrame::refreshHeroInfoTable() {
  // Done before the data checks, so a return below leaves an empty table rather than no table or a
  // stale one.
  HeroInfoTable.emplace();
  const GameData* gameData = tryComponent(deps_.gameData);
  UserInfo* userInfo = tryComponent(deps_.userInfo);
  UserAttr* userAttr = tryComponent(deps_.userAttr);
  if (!gameData || !gameData->loaded()) return;
  json* data = userInfo ? userInfo->data() : nullptr;
  for (const json& row : jsonx::arrayOrEmpty(gameData->getGameDataTable(), "hero")) {
    // A row without "htype" reads as 0 and is skipped like the other types.
    if (jsonx::numberOr(row, "htype", 0) != 2) continue;
    const double id = jsonx::numberOr(row, "id", 0);
    HeroInfoEntry entry;
    entry.staticData = &row;
    entry.dynamicData = userInfo ? userInfo->getHero(id) : nullptr;
    if (data) {
      // The worked path for id 7 is "equip", then "hero_7". The document is passed as non-const
      // because the ensure helpers may add what is missing. Adding a key to a json object does not
      // move its other values, so the pointers in earlier entries stay good.
      if (json* equip = jsonx::ensureObject(*data, "equip"))
        entry.equip = jsonx::ensureArray(*equip, "hero_" + jsonx::numberText(id));
    }
    HeroInfoTable->push_back(entry);
    if (userAttr) {
      // An id that is fractional or does not fit an int still gets its table entry but no
      // attribute calculation, which takes an int id.
      if (auto whole = jsonx::wholeNumber(id) ? jsonx::integer<int>(id) : std::nullopt) userAttr->CalHeroFinalAttr(*whole);
    }
  }
}
