#pragma once
// The companion page (main tab 6): one of the player's three companions at a time, with its name line, fight
// number, figure, HP and MP, eleven attribute values, four equipment slots (item icons whose taps open the wear
// picker or the item detail), four skill icons, the fight/rest switch and up to ten stars; three head buttons
// switch between the companions, which open at player levels 15, 20 and 25. The page keeps the index of the shown
// companion (`showedHeroTag`) and the places for which the bag holds a better item (`noteHeroEquipTable`).
//
// The head buttons and the fight/rest switch stand in the frame's own layout (the guide and the better-item marks
// find them there); the rest of the page is its own layout, loaded into the frame's tab-6 layer at the first
// set-up. Every redraw first cancels the stars still pending from the one before.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class BagItem;
class GameGuide;
class MainFrame;
struct HeroInfoEntry;

inline constexpr std::array<double, 3> heroOpenLimit = {15, 20, 25};
inline constexpr std::array<const char*, 11> attrKeyTable = {"str", "int",  "agi", "sta",   "damage", "armor",
                                                            "mr",  "hit", "crit", "dodge", "tough"};
inline constexpr std::array<double, 4> kHeroEquipPlaces = {1, 2, 6, 7};
inline constexpr int kHeroSelectedTag = 1;

// The shown value of attribute `key`: whole points (damage d as "ceil(d/2) - d"), as the equipment tab shows them.
std::string heroPanelValue(const std::string& key, double value);
// The moment after a redraw at which star i (1-based) of a row of `stars` appears.
double heroStarDelay(int stars, int i);

struct HeroPageDeps : RunView {
  std::function<MainFrame*()> frame;
  std::function<GameGuide*()> guide;
  // The companion screens of the page's buttons (training, skill refresh, auras, star-up), built elsewhere.
  std::function<void(int index)> openTrain;
  std::function<void(int index, int slot)> openSkill;
  std::function<void(int index, double star)> openAura;
  std::function<void(int index)> openStarup;
};

class HeroPage : public engine::LayoutOwner {
 public:
  HeroPage();
  HeroPage(const HeroPage&) = delete;
  HeroPage& operator=(const HeroPage&) = delete;
  void configure(HeroPageDeps deps) { deps_ = std::move(deps); }
  HeroPageDeps& deps() { return deps_; }

  void HeroEnter();
  void HeroLayerInit();
  void UpdateHeroInfo();
  void UpdateHeroEquip();
  void UpdateHeroSkill();
  void UpdateHeroState();
  void UpdateHeroStar();
  void updateHeroHead();
  void addHeroNote(int hero, double place);
  void deleteHeroNote(int hero, double place);

  void onHeroChoose(engine::Node& sender);
  void onHeroState(engine::Node& sender);
  void onHeroMoreProperty(engine::Node& sender);
  void onHeroTrain(engine::Node& sender);
  void onHeroSkill(engine::Node& sender);
  void onHeroAura(engine::Node& sender);
  void onHeroStarup(engine::Node& sender);
  // The "hire/status" reply.
  void heroStatusChanged(const nlohmann::json& reply);

  // The tab layer shows.
  bool shown() const;
  // The shown companion's entry, or null before the companion table is built.
  const HeroInfoEntry* shownEntry() const;
  // The id of the companion at index 1..3, or none.
  std::optional<int> companionId(int index) const;

  int showedHeroTag = 1;
  std::array<std::vector<double>, 4> noteHeroEquipTable{};  // index 1..3
  bool setUp = false;
  std::array<BagItem*, 5> equipIcons{};  // slot 1..4 of the last redraw

  std::array<engine::Label*, 12> mHeroProperty{};
  std::array<engine::Label*, 12> mHeroValue{};
  std::array<engine::Node*, 5> ally_gear_icon{};
  std::array<engine::Button*, 5> btHeroSkill{};
  std::array<engine::Sprite*, 5> iconHeroSkill{};
  std::array<engine::Node*, 11> im_start_bj{};
  engine::Label* mHeroName = nullptr;
  engine::Label* mHeroFightNum = nullptr;
  engine::Sprite* im_myally = nullptr;
  engine::Label* mHeroHp = nullptr;
  engine::Label* mHeroMp = nullptr;
  engine::Button* mHeroButtonTrain = nullptr;
  engine::Button* mHeroButtonAura = nullptr;
  engine::Button* mHeroButtonStarup = nullptr;
  engine::Button* mHeroMoreProperty = nullptr;
  engine::Label* mHeroStarLabel = nullptr;
  engine::Node* heroStatePlace = nullptr;

 private:
  void oneTimeSetUp();
  MainFrame* frame() const { return deps_.frame ? deps_.frame() : nullptr; }
  engine::Button* frameButton(const std::string& name) const;
  std::string text(const std::string& key) const;
  double playerLevel() const;
  void refreshNoteMarks();
  void cancelStars();

  HeroPageDeps deps_;
  engine::WeakHandle<engine::Node> rootHandle_;
  engine::WeakHandle<engine::Node> starRunner_;
  engine::Lifetime life_;
};
