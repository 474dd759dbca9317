/*
 * Turns text with one-letter colour spans into a list of coloured segments. The parser finds an
 * opening mark, then the nearest closing one, and goes on behind it. Placeholders are filled
 * either before parsing, so a value can bring its own spans, or afterwards within each segment, so
 * a value stays literal.
 */
#include "ui/toolkit/color_markup.h"

namespace {

struct LetterColor {
  char letter;
  engine::Color3 color;
};

// Fixed letters; f, h and e come from the palette.
constexpr LetterColor kLetters[] = {
    {'w', {255, 255, 255}}, {'r', {220, 0, 0}},   {'g', {0, 255, 0}},     {'c', {0, 234, 255}}, {'b', {5, 64, 152}},
    {'p', {42, 0, 255}},    {'o', {255, 198, 0}}, {'y', {239, 255, 101}}, {'d', {0, 234, 255}}, {'B', {0, 0, 0}},
};

// Position of the first opening mark ("<" and, two characters later, ">") at or after from.
size_t findOpening(std::string_view s, size_t from) {
  for (size_t i = s.find('<', from); i != std::string_view::npos; i = s.find('<', i + 1)) {
    // The character between the brackets is not checked, so an unknown letter still opens a span,
    // which comes out white. In "<<g>" position 0 fails and position 1 matches.
    if (i + 2 < s.size() && s[i + 2] == '>') return i;
  }
  return std::string_view::npos;
}

// Position of the first "</" at or after from.
size_t findClosing(std::string_view s, size_t from) {
  for (size_t j = s.find('<', from); j != std::string_view::npos; j = s.find('<', j + 1)) {
    if (j + 1 < s.size() && s[j + 1] == '/') return j;
  }
  return std::string_view::npos;
}

}  // namespace

engine::Color3 markupLetterColor(char letter, const MarkupPalette& palette) {
  switch (letter) {
    case 'f':
      return palette.colorF;
    case 'h':
      return palette.colorH;
    case 'e':
      return palette.colorE;
    default:
      break;
  }
  // The match is case-sensitive: b is {5, 64, 152} while B is black.
  for (const auto& lc : kLetters) {
    if (lc.letter == letter) return lc.color;
  }
  return engine::kWhite;
}

std::string fillPlaceholders(std::string text, const MarkupChanges& changes) {
  // Each later key also searches the values inserted before it: with a -> b, then b -> c, the text
  // "a" ends as "c".
  for (const auto& [key, value] : changes) {
    if (key.empty()) continue;
    std::string out;
    size_t pos = 0;
    for (size_t hit = text.find(key); hit != std::string::npos; hit = text.find(key, pos)) {
      out.append(text, pos, hit - pos);
      out += value;
      pos = hit + key.size();
    }
    // Keys are not empty here, so any hit moves pos above 0.
    if (pos == 0) continue;  // key absent: the text stays as it is
    out.append(text, pos, std::string::npos);
    text = std::move(out);
  }
  return text;
}

std::vector<ColorSegment> parseColorMarkup(std::string_view s, const MarkupPalette& palette) {
  std::vector<ColorSegment> out;
  // Each pass consumes one span; the rest of the text is parsed again from its start.
  while (true) {
    size_t i = findOpening(s, 0);
    if (i == std::string_view::npos) {
      out.push_back({std::string(s), engine::kWhite});
      return out;
    }
    // Pushed even when empty: "<g>50</g>" yields an empty white segment, then "50" in green.
    out.push_back({std::string(s.substr(0, i)), engine::kWhite});
    engine::Color3 color = markupLetterColor(s[i + 1], palette);
    size_t j = findClosing(s, i + 3);
    if (j == std::string_view::npos) {
      // Unclosed: the mark and everything after it show as plain text.
      out.push_back({std::string(s.substr(i)), engine::kWhite});
      return out;
    }
    out.push_back({std::string(s.substr(i + 3, j - (i + 3))), color});
    // In "<g>50</g>!" j is 5, so rest is 9 and parsing resumes at "!". A closing mark cut short by
    // the end of the text puts rest at or past the size, which ends the parse.
    size_t rest = j + 4;
    if (rest >= s.size()) return out;
    s = s.substr(rest);
  }
}

std::vector<ColorSegment> CreateCommonColorLabel(std::string_view text, const MarkupChanges& changes,
                                                 const MarkupPalette& palette) {
  return parseColorMarkup(fillPlaceholders(std::string(text), changes), palette);
}

std::string joinSegments(const std::vector<ColorSegment>& segments) {
  std::string out;
  for (const auto& seg : segments) out += seg.str;
  return out;
}

std::vector<ColorSegment> CreatePlainValueColorLabel(std::string_view text, const MarkupChanges& changes,
                                                     const MarkupPalette& palette) {
  std::vector<ColorSegment> pieces = parseColorMarkup(text, palette);
  for (ColorSegment& piece : pieces) {
    std::string out;
    const std::string& in = piece.str;
    for (size_t i = 0; i < in.size();) {
      bool replaced = false;
      for (const auto& [key, value] : changes) {
        // The first listed key that matches at this position wins, even if a later one is longer.
        // compare stops at the end of the segment, so a key longer than what is left simply does
        // not match.
        if (!key.empty() && in.compare(i, key.size(), key) == 0) {
          out += value;
          i += key.size();
          replaced = true;
          break;
        }
      }
      if (!replaced) out += in[i++];
    }
    piece.str = std::move(out);
  }
  return pieces;
}
