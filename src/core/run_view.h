#pragma once
// One view of the run for the screens: the components that many screens read (the player document, the final
// attributes, the texts, the configuration, the game data and the edition tables). Each getter is asked at the
// moment of use, since the player document and the attributes are built after the screens, and answers null
// while its component is not built. A screen's deps extend this view with the hooks of its own, so the run's
// getters are written once (`RunView::of`) and a test fills the same few slots with its own objects.
#include <functional>
#include <string>

class EditionTables;
class GameConfig;
class GameData;
class MultiLanTables;
class Run;
class UserAttr;
class UserInfo;

struct RunView {
  std::function<UserInfo*()> userInfo;
  std::function<UserAttr*()> userAttr;
  std::function<const MultiLanTables*()> lan;
  std::function<const GameConfig*()> config;
  std::function<const GameData*()> gameData;
  std::function<const EditionTables*()> editionTables;

  // The view of that run; the run outlives every screen that holds it.
  static RunView of(Run& run);
  // The text of a key in the run's text tables (the KH table for khText); the key itself while there are none.
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  // Points these deps' view at what another view (another screen's deps, or the run's) reads.
  void setView(const RunView& other) { *this = other; }
};
