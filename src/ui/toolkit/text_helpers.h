#pragma once
// Stateless text helpers shared by many screens: the safe printf-style formatter for texts filled with server
// data, the display length of UTF-8 text, label widths, player portrait names, searches and small operations
// on lists and tables, logging with the release silence, and leaving the game.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/types.h"

namespace engine {
class Node;
}

// ---- Numbers and the safe formatter ----

// A number as it becomes part of a text: at most 14 significant digits, no trailing zeros, no trailing point.
std::string numberText(double v);

// Fills a printf-style format (a localised text, a log format) with values that may come from a server. It never
// hands anything to printf and never reads past args; its rules are:
//  - conversions: %d %i %u (integer: the value truncated toward zero), %f %F %e %E %g %G, %s, and %% for a
//    percent sign; flags "-+ 0#", a width and a precision of at most two digits each;
//  - a numeric conversion given a text that reads wholly as a number uses that number; given anything else
//    (a non-numeric text, true/false, null, a list) it writes the argument as %s would;
//  - %s writes a text as it stands, a number by numberText, true/false as such, null as nothing and a list or
//    record as compact JSON;
//  - a conversion with no argument left stays in the text as written; extra arguments are ignored;
//  - anything else after "%" (unknown letters, "*", "$" positions, "%n", a lone "%" at the end) is plain text.
std::string formatText(std::string_view format, std::span<const nlohmann::json> args);

template <typename... Args>
std::string formatTextOf(std::string_view format, Args&&... args) {
  const std::array<nlohmann::json, sizeof...(Args)> values{nlohmann::json(std::forward<Args>(args))...};
  return formatText(format, values);
}

// ---- Text measures ----

// Display length: 1 for each one-byte character, 2 for each character of two or more bytes; a stray
// continuation byte counts 2.
int GetUTF8LogicStrLen(std::string_view text);

// Measures a label of text at fontSize without showing it (the width of its measured size).
using TextMeasure = std::function<double(const std::string& text, double fontSize)>;
double GetWidthWith(const std::string& text, double fontSize, const TextMeasure& measure);
// The width of a label of text in the default font at fontSize.
double GetWidth(const std::string& text, double fontSize);

// ---- Portraits ----

// Sprite-frame name of a player portrait: kind 1 the head picture, any other kind the actor picture; sex 0
// picks the sect's default picture. No name for sex 0 with a role outside 1 to 3.
std::optional<std::string> SetMyHead(int role, int sex, int kind);

// ---- Lists and tables ----
// A list is a JSON array (a null entry is a cleared place, as RemoveFirstByKey leaves it); a table is an array
// or an object; records are objects with named fields. Lookups hand back pointers into the table, nullptr for
// nothing.

const nlohmann::json* searchArrayById(const nlohmann::json& list, const nlohmann::json& id);
nlohmann::json* searchArrayById(nlohmann::json& list, const nlohmann::json& id);
// Removes the first record whose id equals id; the records behind it move up one place.
std::optional<nlohmann::json> removeArrayById(nlohmann::json& list, const nlohmann::json& id);
// Binary search in a list sorted by ascending numeric id.
const nlohmann::json* searchBinById(const nlohmann::json& list, double id);
// False for the null value or a non-table; else whether some entry's value equals value.
bool FindValue(const nlohmann::json& table, const nlohmann::json& value);
bool findValueFromTable(const nlohmann::json& table, const nlohmann::json& value);
// The first entry (lists in index order) whose field equals value.
const nlohmann::json* FindFirstByKey(const nlohmann::json& table, const std::string& field,
                                     const nlohmann::json& value);
// The entry equal to value, when there is one.
const nlohmann::json* FindFirstByValue(const nlohmann::json& table, const nlohmann::json& value);
// Clears the first entry whose field equals value: in a list its place stays, holding null; in an object the
// member goes.
void RemoveFirstByKey(nlohmann::json& table, const std::string& field, const nlohmann::json& value);
// Entries are the non-null places of a list and every member of an object; a non-table has none.
bool table_is_empty(const nlohmann::json& table);
int GetTableMenberCount(const nlohmann::json& table);
// Removes the first element equal to element; the ones behind it move up one place.
void removeFromTable(nlohmann::json& list, const nlohmann::json& element);
// Sort order: id ascending, equal ids by prop_id ascending (missing numbers count as 0).
bool SortTableById(const nlohmann::json& a, const nlohmann::json& b);

// ---- Logging ----

// Release builds call setCclogSilenced(true) when the game modules load (buildUiContext); from then on cclog
// writes nothing.
// A process-wide log switch like the engine's own, not game state.
void setCclogSilenced(bool silenced);
bool cclogSilenced();
void cclogText(std::string_view format, std::span<const nlohmann::json> args);
template <typename... Args>
void cclog(std::string_view format, Args&&... args) {
  if (cclogSilenced()) return;
  const std::array<nlohmann::json, sizeof...(Args)> values{nlohmann::json(std::forward<Args>(args))...};
  cclogText(format, values);
}

// The plain print function; silenced for good in a release build once the main frame is built
// (silencePrint, which silences the engine's log).
void gamePrint(const std::string& text);
void silencePrint();

// Writes value as an indented tree, one log line per entry: "- " then four blanks per level, label " = " value;
// a table opens with "{" and closes with "}" on a line of its own; tables deeper than depth levels are written as
// "*MAX NESTING*". (A JSON value is a tree, so no table is ever met twice.)
void ccdump(const nlohmann::json& value, const std::string& label = "var", int depth = 99);
// The lines ccdump writes.
std::vector<std::string> dumpLines(const nlohmann::json& value, const std::string& label = "var", int depth = 99);

// One log line: name, then the node's width, height, horizontal and vertical scale, position and anchor point.
void printNode(const engine::Node* node, const std::string& name);

// ---- Leaving the game ----

// What ExitGame needs of the platform: the channel id, the channel's exit and the end of the engine.
struct ExitSeam {
  std::function<std::string()> sdkPlatform;
  std::function<void()> exitSdk;
  std::function<void()> endEngine;
};
// On the channel "SDK_BAIDU_ANDROID" first the channel's exit, then the end of the engine.
void ExitGameWith(const ExitSeam& seam);
void ExitGame();

// ---- Readable colours ----

// The contrast ratio of two colours by their relative luminance (sRGB), from 1 (the same) to 21 (black on white).
double contrastRatio(engine::Color3 a, engine::Color3 b);
// The colour moved, as little as needed, until it has at least `ratio` against `background`: lifted towards
// white on a dark background, lowered towards black (same hue, less light) on a light one. A colour that
// already has it comes back unchanged.
engine::Color3 readableOn(engine::Color3 colour, engine::Color3 background, double ratio = 4.5);
