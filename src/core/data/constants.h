#pragma once
// Named values that screens of every subsystem share: geometry, fonts, colours, layer tags, popup sizes, quality
// and box tables, special item ids, item types and maxima; the null marker of decoded replies; and the six
// shortage notes. Fixed values are constants; the few that come from the window or the run's language live in
// SharedConstants, which the reset builds after the localisation.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/scene/types.h"

class MultiLanTables;

// Decoded replies hold this where the server sent null; it is distinct from an absent member.
inline const nlohmann::json JSON_NULL = nullptr;

inline constexpr engine::Size CommonSize{640, 960};

inline constexpr const char* DefaultFontName = "Helvetica";
inline constexpr int FontSize1 = 18;
inline constexpr int FontSize2 = 22;
inline constexpr int FontSize3 = 30;
inline constexpr int FontSize4 = 26;
inline constexpr int FontSize5 = 24;  // titles
inline constexpr int FontSize6 = 22;  // buttons

// The sheet of item pictures ("prop_<id>.png"), frames, pore marks and the artifact and glyph effects: the one
// owner of every item picture, loaded by each screen that draws one.
inline constexpr const char* kItemIconSheet = "ItemIcon";

inline constexpr engine::Color3 COLOR_BLACK{0, 0, 0};
inline constexpr engine::Color3 COLOR_WHITE{255, 255, 255};
inline constexpr engine::Color3 COLOR_RED{220, 0, 0};
inline constexpr engine::Color3 COLOR_GREEN{0, 255, 0};
inline constexpr engine::Color3 COLOR_CYAN{0, 234, 255};
inline constexpr engine::Color3 COLOR_BLUE{5, 64, 152};
inline constexpr engine::Color3 COLOR_PURPLE{42, 0, 255};
inline constexpr engine::Color3 COLOR_ORANGE{255, 198, 0};
inline constexpr engine::Color3 COLOR_GRAY{255, 255, 255};  // white, like COLOR_WHITE
inline constexpr engine::Color3 COLOR_YELLOW{239, 255, 101};
inline constexpr engine::Color3 COLOR_DIANQING{0, 234, 255};
inline constexpr engine::Color3 COCOR_BROWN{120, 45, 0};
inline constexpr engine::Color3 COLOR_FNT_UserTilte{254, 212, 12};  // popup titles
inline constexpr engine::Color3 COLOR_FNT_CommonDisableGray{171, 171, 171};
inline constexpr engine::Color3 COLOR_FNT_CommonYellow{254, 217, 4};
// The green channel is given as 320, beyond a byte; an 8-bit channel keeps 320 - 256 = 64, which leaves the
// colour the glowing red its name promises.
inline constexpr engine::Color3 COLOR_FNT_CommonGlowRed{230, 64, 87};

// Tags and depths of the root layers.
inline constexpr int POPUP_TAG = 3;
inline constexpr int POPUP_S_TAG = 4;
inline constexpr int NOTE_TAG = 5;
inline constexpr int COMMON_SWALLOW_OPACITY = 180;  // the black veil behind popups

inline constexpr engine::Size POPUP_SIZE_MAX{640, 835};
inline constexpr engine::Size POPUP_SIZE_BIG{560, 840};
inline constexpr engine::Size POPUP_SIZE_MID{560, 660};
inline constexpr engine::Size POPUP_SIZE_SML{560, 340};

// Quality tables; the game indexes them from 1, so use the accessors below with a quality number.
inline constexpr std::array<const char*, 6> FRAME_ICON_ARR = {
    "frame_grey.png", "frame_green.png", "frame_blue.png", "frame_violet.png", "frame_yellow.png", "frame_yellow.png"};
inline constexpr std::array<engine::Color3, 6> EQUIP_COLOR_ARR = {
    engine::Color3{210, 210, 210}, engine::Color3{42, 25, 0},     engine::Color3{0, 32, 255},
    engine::Color3{175, 14, 150},  engine::Color3{255, 206, 122}, engine::Color3{255, 215, 179}};
inline constexpr std::array<engine::Color3, 3> BOX_COLOR_ARR = {
    engine::Color3{18, 108, 191}, engine::Color3{163, 26, 192}, engine::Color3{255, 120, 0}};
inline constexpr std::array<int, 3> KEY_ID_ARR = {100009, 100010, 100011};
inline constexpr std::array<int, 4> PILL_ID_ARR = {100304, 100303, 100302, 100301};
inline constexpr std::array<int, 4> SKILL_COUNT_LIMIT_LEVEL = {5, 15, 25, 35};
// Quality whose colour title 101..112 is drawn in (title t uses entry t - 100).
inline constexpr std::array<int, 12> TITLE_COLOR_TAG = {5, 3, 5, 4, 5, 3, 4, 4, 3, 4, 4, 5};

// Icon frame and text colour of a quality 1..6; out of range falls back to the first entry.
const char* frameIconForQuality(int quality);
engine::Color3 equipColorForQuality(int quality);
// Quality whose colour title 101..112 is drawn in; 0 for any other title.
int titleColorQuality(int titleId);

inline constexpr int PROP_ID_CASH = 100001;      // premium currency
inline constexpr int PROP_ID_GOLD = 100002;      // silver
inline constexpr int PROP_ID_JINGHUA = 100003;   // strengthen essence
inline constexpr int PROP_ID_BOSS_NUM = 100012;  // boss ticket
inline constexpr int PROP_ID_PILL = 100300;      // companion pill
inline constexpr int PROP_ID_BOOK = 100600;      // skill book
inline constexpr int PROP_ID_HONOR = 110001;     // arena honour
inline constexpr int PROP_ID_FUSION = 110002;    // melt points
inline constexpr int PROP_ID_PRESTIGE = 110003;  // prestige
inline constexpr int PROP_ID_COUPON = 110004;    // coupons

// Item types: the `ptype` of a static prop row.
inline constexpr int PROP_TYPE_MONEY = 1;      // special currency
inline constexpr int PROP_TYPE_DRILL = 2;      // pore drill
inline constexpr int PROP_TYPE_KEY = 3;        // box key
inline constexpr int PROP_TYPE_CHALLENGE = 4;  // boss ticket
inline constexpr int PROP_TYPE_GEMBAG = 5;     // gem bag
inline constexpr int PROP_TYPE_GEM = 6;        // gem
inline constexpr int PROP_TYPE_EQUIP = 7;      // equipment
inline constexpr int PROP_TYPE_JINHUA = 8;     // strengthen essence
inline constexpr int PROP_TYPE_SUIPIAN = 9;    // artifact fragment

inline constexpr int EQUIP_PLACE_MAX = 10;
inline constexpr int VIP_LEVEL_MAX = 15;
inline constexpr int STONE_LEVEL_MAX = 15;
inline constexpr int EQUIP_STRENGTHEN_MAX = 15;
inline constexpr int HERO_STAR_MAX = 10;

// The floating note that the UI toolkit supplies (`CommonNote` in the default colour).
using NoteFn = std::function<void(const std::string& text)>;

// Writes a game number as texts show it: at most 14 significant digits, no trailing zeros or decimal point.
std::string formatGameNumber(double value);

// The part of the shared values that a run builds: the window geometry and the three name tables, whose texts
// are looked up in the run's language when it is built.
class SharedConstants {
 public:
  SharedConstants(const MultiLanTables& lan, engine::Size winSize);

  engine::Size WinSize;
  double COMMON_SCALE;                        // the smaller of window width / 640 and window height / 960
  std::array<std::string, 5> EQUIP_NAME_ARR;  // qualities 1..5
  std::array<std::string, 3> BOX_NAME_ARR;    // boxes 1..3
  std::array<std::string, 3> KEY_NAME_ARR;    // the keys of boxes 1..3

  // The slot that the UI toolkit fills with its floating note; until then the notes go nowhere.
  void setNoteFn(NoteFn fn) { note_ = std::move(fn); }

  // Shortage notes: each shows one floating note and does nothing else; callers test the amount themselves.
  void CommonContributionNeed(std::optional<double> amount = std::nullopt) const;
  void CommonHonorNeed(std::optional<double> amount = std::nullopt) const;
  void CommonGoldNeed() const;
  void CommonCashNeed() const;
  void CommonMeltpointNeed() const;
  void CommonPrestigeNeed() const;

 private:
  void show(const std::string& text) const;

  // The note texts "CD_propIsNotEnough_1".."_8" of the run's language, taken when built like the name tables.
  std::array<std::string, 8> shortageTexts_;
  NoteFn note_;
};
