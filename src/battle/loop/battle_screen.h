#pragma once
// What the idle battle loop and the playback write on the battle view: the lines of the battle log, the rest
// countdown, the statistics panel, the stage title and the next-fight line, the short labels in the middle of
// the fight area. The battle view implements it; the loop's tests record it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/types.h"

// One coloured piece of a battle-log entry; a piece with `lineBreak` ends the line instead.
struct LogPiece {
  std::string text;
  engine::Color3 color = engine::kWhite;
  bool lineBreak = false;
  float size = 0;  // 0: the entry's font size (a report's text may mix sizes)
  bool operator==(const LogPiece&) const = default;
};

// One entry of the battle log: a rich text of fixed width in one font size.
struct LogEntry {
  float fontSize = 30;
  std::vector<LogPiece> pieces;
  void add(std::string text, engine::Color3 color, float size = 0) {
    pieces.push_back({std::move(text), color, false, size});
  }
  void br() { pieces.push_back({{}, engine::kWhite, true, 0}); }
  // The entry's text with its line breaks as '\n' (what a reader of the log sees, without colours).
  std::string plain() const;
};

namespace engine {
class RichText;
}

// The entry drawn as a rich text wrapped at width, each piece in its size (or the entry's) and its colour in a
// variant of the same hue that reads on background.
std::unique_ptr<engine::RichText> drawLogEntry(const LogEntry& entry, float width, engine::Color3 background);

// Rewrites one countdown label; empty when the label has gone.
using CountLabel = std::function<void(const std::string& text)>;

// The six values of the statistics panel: fights per hour, seconds per fight, win rate, the second rate,
// experience per hour, silver per hour.
using FightData = std::array<double, 6>;

class BattleScreen {
 public:
  virtual ~BattleScreen() = default;
  // The fight area, parent of the fighter widgets and of the labels in its middle.
  virtual engine::Node& fightLayer() = 0;
  // The background picture of the fight area (`fight_map`).
  virtual void setFightBackground(const std::string& frame) = 0;
  virtual void AddDescContent(const LogEntry& entry) = 0;
  // A plain label appended to the log as an entry of its own; the returned writer redraws it.
  virtual CountLabel addLogCountLabel(const std::string& text, float fontSize) = 0;
  // The rest countdown in the fight area (a number and the searching line); the writer redraws the number.
  virtual CountLabel showRestCountdown(int seconds) = 0;
  virtual void removeRestCountdown() = 0;
  // Absent: every value reads "--".
  virtual void SetFightData(const std::optional<FightData>& values) = 0;
  virtual void hideNextFightLabel() = 0;
  virtual void setMapTitle(int passId) = 0;
};
