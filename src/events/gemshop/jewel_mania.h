#pragma once
// The gem workshop, kind 5 (`ACT_TYPE_JEWEL`, present while the activity block carries `stone_maker`): the player
// picks a bag gem of level 4 to 9, then a material gem of the same level in one of the four colours, and pays
// premium currency (the price of the level in the record's `config`: `s` for a material of the gem's own colour,
// `ns` for another) for a gem of the picked gem's colour one level higher, which the server makes.
//
// The reply both gives and takes: the picked gem and the material leave the bag first, each starting with its
// own stack and taking the rest across the other stacks of its prop, and then the new gem is added, so a stack
// that the reply also gives to is not taken twice.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "events/tab/event_panel.h"

// A gem colour: its `place`, the stem of its nodes (`im<Stem>Frame`, `im<Stem>Jewel`, `lb<Stem>Num`) and frame.
struct GemColour {
  int place;
  const char* stem;
  const char* frame;
};
// In the order the empty colours are filled: green, red, blue, yellow.
extern const std::array<GemColour, 4> kGemColours;
const GemColour* gemColourOf(int place);

inline constexpr int kGemLowestLevel = 4;
inline constexpr int kGemHighestLevel = 9;
inline constexpr int kGemPickerColumns = 5;
inline constexpr float kGemPickerRow = 120;
inline constexpr double kGemType = 6;

// The price of crafting a gem of that level with a material of the same colour or not; none when `config` lacks
// the level.
std::optional<double> gemCraftPrice(const nlohmann::json& config, int level, bool sameColour);

class JewelManiaLayer final : public EventPanel {
 public:
  JewelManiaLayer();
  static ActivityPanel make(const ActivityPanelContext& context, EventPanelDeps deps);
  void initUI();

  // `setJeweMania`: shows the panel with no pick.
  void setJeweMania();
  // A picker icon's tap, with its bag stack.
  void onClickChoseJewel(const nlohmann::json& stack);
  void onClickBtChose(engine::Node&);
  void onClickBtChoseRed(engine::Node&) { choseMaterial(2); }
  void onClickBtChoseYellow(engine::Node&) { choseMaterial(4); }
  void onClickBtChoseGreen(engine::Node&) { choseMaterial(1); }
  void onClickBtChoseBlue(engine::Node&) { choseMaterial(3); }
  void onClickBtCraft(engine::Node&);
  void onClickCancel(engine::Node&);
  void onActPayBack(engine::Node&) { back(); }
  void onActHelpClick(engine::Node&) { showHelp("actijewelmania"); }

  // The picks (bag stacks; null: none) and the material found for each colour (by `place`).
  nlohmann::json Original;
  nlohmann::json Cailiao;
  std::array<nlohmann::json, 5> CailiaoTable{};
  double craft_cash = 0;

  engine::Node* tanLayer = nullptr;
  engine::Node* scrollLayer = nullptr;

 private:
  void choseMaterial(int place);
  void clearPicks();
  void hideFrames();
  // A made gem: the two gems the request named leave their stacks, the new one joins the bag.
  void crafted(const nlohmann::json& payload, const nlohmann::json& used);
  const nlohmann::json* stoneMaker() const;
  const nlohmann::json* gemRow(const nlohmann::json& stack) const;
  std::string staticGemPicture(int place, int level) const;
  void showGem(const std::string& stem, const std::string& frame, const std::string& picture, const std::string& label);
};
