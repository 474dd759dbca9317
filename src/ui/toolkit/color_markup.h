#pragma once
// Colour-markup text: localised texts carry "{#name}" placeholders and one-letter colour spans
// ("<g>50</g>"). Callers fill the placeholders, split the text into coloured segments and push them into a
// rich text (or join them into one plain label, dropping the colours).
//
// Span rules: an opening mark is exactly "<", a letter, ">"; a span ends at the first "<" followed by "/" and
// its closing mark is four characters long, whatever letter it names. Spans do not nest: an opening mark
// inside a span is span text. Text outside spans is white; an opening mark that no closing mark follows is
// plain text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/types.h"

struct ColorSegment {
  std::string str;
  engine::Color3 color;
  bool operator==(const ColorSegment&) const = default;
};

// The colours of the letters f, h and e change with the situation (the acting side in the battle log, the
// fast-fight state, the attribute popup's value colour); the screen sets them just before it parses.
// Unset, they are white.
struct MarkupPalette {
  engine::Color3 colorF = engine::kWhite;
  engine::Color3 colorH = engine::kWhite;
  engine::Color3 colorE = engine::kWhite;
};

// Placeholder key (the whole "{#name}") -> the text that replaces it. Applied in the order given; keys and
// values are literal text. Numbers are turned into texts by the caller.
using MarkupChanges = std::vector<std::pair<std::string, std::string>>;

// The colour of one span letter; letters outside the table are white.
engine::Color3 markupLetterColor(char letter, const MarkupPalette& palette = {});

// Replaces every occurrence of each key by its value (left to right, never rescanning an inserted value for
// the same key). Empty keys are ignored.
std::string fillPlaceholders(std::string text, const MarkupChanges& changes);

// Splits already-filled text into segments in text order.
std::vector<ColorSegment> parseColorMarkup(std::string_view text, const MarkupPalette& palette = {});

// Fills the placeholders, then splits the result.
std::vector<ColorSegment> CreateCommonColorLabel(std::string_view text, const MarkupChanges& changes = {},
                                                 const MarkupPalette& palette = {});

// Splits the text first, then fills each segment's placeholders in one pass: the values (a player's name, a
// guild's name) stay plain text, so markup or a placeholder inside them is shown as it stands.
std::vector<ColorSegment> CreatePlainValueColorLabel(std::string_view text, const MarkupChanges& changes = {},
                                                     const MarkupPalette& palette = {});

// The segments' texts joined: the plain-label form of a markup text.
std::string joinSegments(const std::vector<ColorSegment>& segments);
