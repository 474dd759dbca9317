#pragma once
// Character creation, for a player without a character on the chosen server: six portraits (three sects, each
// as man and woman), a typed or drawn name, and "user/rolesex"; on success the main frame is built and the
// entering screen's end removes this screen. One LoginRegisterLayer per run (a part of the run).
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"
#include "login/road/road_state.h"

class Run;

// ---- the slots and names as pure steps (tests)

inline constexpr int kRoleSlotCount = 6;
// Sect of a slot 1..6: slot / 2 rounded up.
int slotSect(int slot);
// `selectedSex` of a slot: slot modulo 2 (1 for the man slots, 0 for the woman slots).
int slotSelectedSex(int slot);
// The next and previous arrows: 1, 2, 5, 6, 3, 4 and back to 1, and the reverse.
int nextRoleSlot(int slot);
int prevRoleSlot(int slot);

inline constexpr int MAX_XING = 8;
inline constexpr int MAX_MING_MAN = 639;
inline constexpr int MAX_MING_WOMAN = 373;
// The longest given name (with its digits) a draw makes, in bytes.
inline constexpr std::size_t kGivenNameBytes = 12;

// The text cut to at most maxBytes bytes, never inside a character.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);
// The text cut on whole characters to at most maxWidth display width (1 per one-byte, 2 per longer character).
std::string cutUtf8ToWidth(std::string_view text, int maxWidth);

// The bounds of the name test on a channel: 4..13, or 1..35 on the Thai and Vietnamese builds.
struct NameWidthBounds {
  int min = 4;
  int max = 13;
};
NameWidthBounds nameWidthBounds(std::string_view sdkPlatform);
bool nameWidthOk(std::string_view name, std::string_view sdkPlatform);

// One random name: family name, given name with a number appended (cut to 12 bytes), in the build's order, and
// kept within the build's name width. Each call of draw gives one random whole number.
using NameLookup = std::function<std::string(const std::string& key)>;
using RandomDraw = std::function<std::uint64_t()>;
std::string randomRoleName(const NameLookup& names, int selectedSex, std::string_view sdkPlatform,
                           const RandomDraw& draw);

class LoginRegisterLayer : public engine::LayoutOwner {
 public:
  LoginRegisterLayer();
  LoginRegisterLayer(const LoginRegisterLayer&) = delete;
  LoginRegisterLayer& operator=(const LoginRegisterLayer&) = delete;

  // Module load: the run, and the road's state (the channel id for names and the chosen server for the report).
  void attach(Run& run, LoginRoadState& road);

  // `LoginRegisterLayer:LoginRegisterLayerEnter`: opens the screen.
  void LoginRegisterLayerEnter();
  // `LoginRegisterLayer:LoginRegisterLayerExit`: nothing; the entering screen's end removes the root.
  void LoginRegisterLayerExit() {}
  // `SetChooseUI`: redraws the screen for CHOOSE_SHOW_TAG.
  void SetChooseUI();
  // Chooses a slot (a slot button or an arrow); the slot already chosen changes nothing.
  void chooseSlot(int slot);

  // ---- handlers bound by name from the layout
  void onLoginRegisterRandom(engine::Node& sender);
  void onClickLoginRegisterBtnAdd(engine::Node& sender);
  void onClickLoginRegisterBtnJian(engine::Node& sender);
  void onCLickLoginRegister(engine::Node& sender);
  void onLoginRegisterCreateActor(engine::Node& sender);

  // One random draw: a whole number from 1 to the processor time used so far, in microseconds (a fixed top when the
  // seeds are fixed: engine::drawTopMicros). Tests replace it.
  RandomDraw draw;

  engine::WeakHandle<engine::Node> topNode;
  engine::EditBox* editbox = nullptr;
  int selectedIndex = 0;
  int selectedSex = 0;
  std::string name;
  // The chosen slot, 3 at load.
  int CHOOSE_SHOW_TAG = 3;

  engine::Label* mLoginName = nullptr;
  engine::Label* mTitleChooseRole = nullptr;
  engine::Node* mRegisterSwallow = nullptr;
  engine::Node* mLoginRegisterNameLayer = nullptr;
  engine::Node* lbInputYourNameHere = nullptr;
  engine::Button* mCreateActor = nullptr;
  engine::Label* lbBtnCreateActor = nullptr;
  engine::Node* lyUserBg = nullptr;
  engine::Node* ly_fire = nullptr;
  engine::Label* mLoginRegisterLabel = nullptr;
  engine::Sprite* imIcon = nullptr;

  bool shown() const { return topNode.alive(); }
  engine::Button* slotButton(int slot) const;
  engine::Node* slotEffectHolder(int slot) const;

 private:
  std::string text(const std::string& key) const;
  void addFigure(int slot);

  Run* run_ = nullptr;
  LoginRoadState* road_ = nullptr;
  std::mt19937_64 random_;
};

// The current run's character creation, or null.
LoginRegisterLayer* currentRegisterLayer();
