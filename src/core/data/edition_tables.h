#pragma once
// Values that differ between the three editions (button sizes, effect frame counts, the figure's animations and
// placement, particle effects, popup title positions, board style, the language-switch flag, one colour), built
// once per run from the build configuration; and the analytics event table, whose 92 names are fixed here while
// their six-character tokens are configuration of the attribution account, read from a resource file.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/types.h"

class GameConfig;

// Figure index k = sect * 2 - sex + 1 (sect 1..3, sex 2 man, 1 woman): 1..6. Tables below are indexed k - 1.
int figureIndex(int sect, int sex);

struct SizeConfigs {
  engine::Size button_reward;   // claim button of a mail row
  engine::Size button_ybqzbox;  // chests of the companion clash
};

struct EffectFrames {
  int ally_aura = 0;
  int glyph_master = 0;
  int master = 0;
  int hiteffect = 0;
};

using PerFigure = std::array<double, 6>;
using PerFigureText = std::array<std::string, 6>;
using WingGrid = std::array<std::array<double, 5>, 6>;  // [k - 1][tier - 1]

// The figure's skeletal animations. VEX and ORR share one table; DUN has its own (userFiles, posLoginY, posX, posY
// and the wing files and grids). Fields an edition does not use stay empty.
struct SkeletonConfigs {
  PerFigureText userFiles;
  PerFigure userFilesScale{};
  PerFigure userFilesLoginScale{};
  PerFigureText userOrrFiles;
  PerFigureText userOrrWingsFiles;
  PerFigure userOrrFilesScale{};
  PerFigure userOrrFilesLoginScale{};
  PerFigure posLoginX{};
  PerFigure posLoginY{};
  PerFigure posOrrX{};
  PerFigure posOrrY{};
  PerFigure posX{};
  PerFigure posY{};
  std::array<std::string, 5> userWingsFiles;  // by wing tier 1..5
  WingGrid wingX{};
  WingGrid wingY{};
  WingGrid wingR{};  // rotation, degrees
};

struct ParticleConfigs {
  // Sect backgrounds of VEX: each name replaces one placeholder of the sect's background, in order.
  std::vector<std::string> fire;   // sect 1
  std::vector<std::string> water;  // sect 2
  std::vector<std::string> wind;   // sect 3
  PerFigureText orr1;
  PerFigureText orr2;
  PerFigure posOrrY{};  // y fraction of both ORR effects (x 0.5)
};

// Title points of the framed popups: (width * 0.5, height * y) of the popup size.
struct TitleConfigs {
  engine::Vec2 pop_max_configs;
  engine::Vec2 pop_big_configs;
  engine::Vec2 pop_mid_configs;
  engine::Vec2 pop_sml_configs;
};

struct ColorConfigs {
  engine::Color3 feedback;
};

// The analytics event names, in the table's order.
inline constexpr std::size_t kAdjustEventCount = 92;
extern const std::array<std::string_view, kAdjustEventCount> ADJUST_EVENT_NAMES;
inline constexpr const char* kAdjustTokenFile = "config/adjust_tokens.json";

// True for a well-formed token: six characters, each a lower-case letter or a digit.
bool isAdjustToken(std::string_view token);

class EditionTables {
 public:
  // What the module load does: every table for the configuration's edition code and build language, and the
  // analytics tokens from their resource file (loadAdjustTokens).
  explicit EditionTables(const GameConfig& config);
  // The tables alone, without tokens (tests, tools).
  EditionTables(std::string_view projectType, std::string_view buildLanguage);

  SizeConfigs SIZE_CONFIGS;
  EffectFrames EFFECT_FRAMES;
  SkeletonConfigs SKELETON_CONFIGS;
  ParticleConfigs PARTICLE_CONFIGS;
  TitleConfigs TITLE_CONFIGS;
  bool IS_9_SPRITE = true;
  bool IS_MORE_LANGUAGE = false;
  ColorConfigs COLOR_CONFIGS;

  // Reads the token file from the resources. A missing or broken file leaves every event without a token
  // (the analytics still see the name); a token of the wrong form or for a name outside the table is dropped.
  // Both are logged.
  void loadAdjustTokens();
  // Takes the tokens from a decoded {name: token} object, with the same checks.
  void setAdjustTokens(const nlohmann::json& tokens);
  // The token for an event name; none for a name the table lacks or one without a configured token.
  std::optional<std::string> adjustToken(std::string_view eventName) const;
  static bool isAdjustEventName(std::string_view eventName);

 private:
  std::unordered_map<std::string, std::string> ADJUST_EVENT_NAME_;
};
