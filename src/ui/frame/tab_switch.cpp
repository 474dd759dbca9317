/*
 * Switches between the main tabs by changing which tab layer is visible, and answers which tab is
 * shown by reading that visibility back. A switch must pass the range test, the already-shown test
 * and the tab's own check before anything changes. Then one walk over the table runs the exits and
 * the enter, and the button highlight and help icon follow.
 */
#include "ui/frame/tab_switch.h"

#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/sprite.h"

namespace {

bool inRange(int tab) { return tab >= 1 && tab <= kMainTabCount; }
// Tab 14 gives index 13. Tab 0 would wrap to a huge size_t, so the tab must have passed inRange
// first.
size_t slot(int tab) { return static_cast<size_t>(tab - 1); }

}  // namespace

std::string mainTabName(int tab) {
  static const std::array<const char*, kMainTabCount> names = {
      "home", "map", "equip", "bag", "skill", "hero", "arena", "pvp", "guild", "shop", "act", "group", "team", "tasks"};
  return inRange(tab) ? names[slot(tab)] : "";
}

void MainTabTable::set(int tab, MainTabEntry row) {
  if (!inRange(tab)) return;
  size_t i = slot(tab);
  UiChildArr[i] = row.layer;
  UiChildCheckArr[i] = std::move(row.check);
  UiChildNoteArr[i] = std::move(row.note);
  UiChildEnterArr[i] = std::move(row.enter);
  UiChildExitArr[i] = std::move(row.exit);
  UiChildTitleArr[i] = std::move(row.title);
  UiChildNeedHelp[i] = row.needHelp;
}

MainTabEntry MainTabTable::entry(int tab) const {
  if (!inRange(tab)) return {};
  size_t i = slot(tab);
  return {UiChildArr[i], UiChildCheckArr[i], UiChildNoteArr[i], UiChildEnterArr[i],
          UiChildExitArr[i], UiChildTitleArr[i], UiChildNeedHelp[i]};
}

bool TabSwitch::isShown(int tab) const {
  if (!inRange(tab)) return false;
  const engine::Node* layer = table.UiChildArr[slot(tab)];
  return layer && layer->isVisible();
}

int TabSwitch::shownTab() const {
  for (int t = 1; t <= kMainTabCount; ++t)
    if (isShown(t)) return t;
  return 0;
}

void TabSwitch::hideAll() {
  for (engine::Node* layer : table.UiChildArr)
    if (layer) layer->setVisible(false);
}

void TabSwitch::ShowNew(int t) {
  if (chrome.frameRoot && !chrome.frameRoot->alive()) return;
  if (!inRange(t)) {
    engine::logLine("ShowNew: no tab " + std::to_string(t));
    return;
  }
  // Tab 2 is switched to again while shown: its enter brings the battle view back over the stage map.
  if (isShown(t) && t != kTabMap) return;
  const size_t ts = slot(t);
  // A tab without a check is open. A refusal returns before any exit runs or any layer is hidden,
  // so the current tab stays as it is.
  if (table.UiChildCheckArr[ts] && !table.UiChildCheckArr[ts]()) {
    if (table.UiChildNoteArr[ts]) table.UiChildNoteArr[ts]();
    return;
  }
  // One walk in tab order, so the exits of lower tabs run before the enter and those of higher tabs after it.
  for (int i = 1; i <= kMainTabCount; ++i) {
    const size_t is = slot(i);
    engine::Node* layer = table.UiChildArr[is];
    if (i != t) {
      // Exit must come before the hiding below, because visibility is the only sign that the tab
      // was open.
      if (table.UiChildExitArr[is] && layer && layer->isVisible()) table.UiChildExitArr[is]();
      if (layer) layer->setVisible(false);
      continue;
    }
    if (layer) layer->setVisible(true);
    const auto& title = table.UiChildTitleArr[is];
    if (chrome.CommonTitleLayer) chrome.CommonTitleLayer->setVisible(title.has_value());
    if (title && chrome.mTitleBigTitle) {
      // A title "x" becomes the key "title_subTitle_x", which is itself displayed when titleText
      // is not set.
      const std::string key = "title_subTitle_" + *title;
      chrome.mTitleBigTitle->setString(chrome.titleText ? chrome.titleText(key) : key);
    }
    if (table.UiChildEnterArr[is]) table.UiChildEnterArr[is]();
  }
  // Tabs 7 to 14 would index past the six mainButtons, so for them the earlier highlight stays
  // where it was.
  if (t <= kBottomBarTabs) highlight(t);
  if (chrome.mHelpIcon) chrome.mHelpIcon->setVisible(table.UiChildNeedHelp[ts]);
  engine::screenShown("tab " + mainTabName(t));
}

void TabSwitch::highlight(int t) {
  for (engine::Node* button : chrome.mainButtons) {
    // Clearing the buttons first keeps a repeated switch to the map tab from stacking a second
    // glow on its button.
    if (button && button->getChildByTag(kHighlightTag)) button->removeChildByTag(kHighlightTag);
  }
  engine::Node* button = chrome.mainButtons[slot(t)];
  if (!button) return;
  auto glow = std::make_unique<engine::Sprite>(kHighlightFrame);
  glow->setPosition(button->getContentSize().width / 2, button->getContentSize().height / 2);
  button->addChild(std::move(glow), 1, kHighlightTag);
}
