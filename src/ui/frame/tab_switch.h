#pragma once
// The main frame's 14 tabs and `ShowNew`, the one switch between them. The tab table says per tab which layer it
// owns, which gate guards it, which functions run on entry and exit, which title the title strip shows and
// whether the help icon is offered. A tab counts as shown while its layer is visible; the switch keeps no other
// record of it.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/widgets/label.h"
#include "engine/scene/node.h"

inline constexpr int kMainTabCount = 14;
// The tabs by number, as the bottom bar's controls carry them in their tags.
inline constexpr int kTabHome = 1;
inline constexpr int kTabMap = 2;
inline constexpr int kTabEquip = 3;
inline constexpr int kTabBag = 4;
inline constexpr int kTabSkill = 5;
inline constexpr int kTabHero = 6;
inline constexpr int kTabArena = 7;
inline constexpr int kTabPvp = 8;
inline constexpr int kTabFamily = 9;
inline constexpr int kTabShop = 10;
inline constexpr int kTabAct = 11;
inline constexpr int kTabGroup = 12;
inline constexpr int kTabTeam = 13;
inline constexpr int kTabTasks = 14;
// The bottom bar holds the buttons of tabs 1 to 6.
inline constexpr int kBottomBarTabs = 6;
// The tab indices the PvP hub switches to.
inline constexpr int GroupLayerTag = kTabGroup;
inline constexpr int TeamLayerTag = kTabTeam;

// The short name each tab announces as "screen: tab NAME": home, map, equip, bag, skill, hero, arena, pvp,
// guild, shop, act, group, team, tasks; empty outside 1..14.
std::string mainTabName(int tab);

// One row of the tab table; an empty item means the tab has none.
struct MainTabEntry {
  engine::Node* layer = nullptr;
  std::function<bool()> check;  // true when the feature is open
  std::function<void()> note;   // the refusal run when the check says no
  std::function<void()> enter;
  std::function<void()> exit;
  std::optional<std::string> title;  // suffix of "title_subTitle_"
  bool needHelp = false;
};

// The table as seven columns of 14 slots, tab t at index t - 1.
struct MainTabTable {
  std::array<engine::Node*, kMainTabCount> UiChildArr{};
  std::array<std::function<bool()>, kMainTabCount> UiChildCheckArr;
  std::array<std::function<void()>, kMainTabCount> UiChildNoteArr;
  std::array<std::function<void()>, kMainTabCount> UiChildEnterArr;
  std::array<std::function<void()>, kMainTabCount> UiChildExitArr;
  std::array<std::optional<std::string>, kMainTabCount> UiChildTitleArr;
  std::array<bool, kMainTabCount> UiChildNeedHelp{};

  void set(int tab, MainTabEntry row);
  MainTabEntry entry(int tab) const;
};

// The frame nodes the switch changes besides the tab layers. Plain pointers into the frame's own subtree; the
// switch does nothing once frameRoot, when set, has gone.
struct TabChrome {
  std::array<engine::Node*, kBottomBarTabs> mainButtons{};  // mMainButton1 .. mMainButton6
  engine::Node* CommonTitleLayer = nullptr;     // mBigTitleLayer
  engine::Label* mTitleBigTitle = nullptr;
  engine::Node* mHelpIcon = nullptr;
  std::function<std::string(const std::string&)> titleText;  // KHMultiLan
  std::optional<engine::WeakHandle<engine::Node>> frameRoot;
};

class TabSwitch {
 public:
  static constexpr const char* kHighlightFrame = "eff_btn_zhuye.png";
  static constexpr int kHighlightTag = 1;

  MainTabTable table;
  TabChrome chrome;

  // The layout callback "ShowNew": the tab is the control's tag.
  void ShowNew(const engine::Node& node) { ShowNew(node.getTag()); }
  void ShowNew(int tab);
  // The first tab whose layer is visible, 0 when none is.
  int shownTab() const;
  bool isShown(int tab) const;
  // Hides every tab layer (the frame does this before it opens the home tab).
  void hideAll();

 private:
  void highlight(int tab);
};
