/*
 * Checks the small colour markup in which `<r>text</r>` colours a span. fillPlaceholders() puts
 * values into a text, parseColorMarkup() cuts the result into coloured segments, and
 * joinSegments() turns segments back into bare text. CreateCommonColorLabel() runs the first two
 * in that order, so marks inside a value take effect. Text that does not form a complete mark is
 * kept as written.
 */
#include "ui/toolkit/color_markup.h"

#include <gtest/gtest.h>

namespace {

// White is the colour of text outside a span and of letters without a colour.
constexpr engine::Color3 kW{255, 255, 255};
constexpr engine::Color3 kR{220, 0, 0};
constexpr engine::Color3 kG{0, 255, 0};

// `name` labels a failure and also becomes part of the test's name.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<ColorSegment> expected;
};

class MarkupParse : public ::testing::TestWithParam<ParseCase> {};

// The table fixes where segments begin. The text before a span is stored even when it is empty, so
// `<r>a</r><g>b</g>c` gives "", a, "", b, c, while nothing is added after a span that ends the
// text. The first `</` closes a span whatever letter follows, which is why spans cannot nest. An
// unclosed mark still splits the text, but stays visible in the white rest.
TEST_P(MarkupParse, Segments) {
  const auto& c = GetParam();
  EXPECT_EQ(parseColorMarkup(c.text), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarkupParse,
    ::testing::Values(ParseCase{"plain", "just text", {{"just text", kW}}}, ParseCase{"empty", "", {{"", kW}}},
                      ParseCase{"middle span", "a <g>50</g> b", {{"a ", kW}, {"50", kG}, {" b", kW}}},
                      ParseCase{"leading span ends text", "<r>red</r>", {{"", kW}, {"red", kR}}},
                      ParseCase{"closing letter plays no part", "<r>x</q>y", {{"", kW}, {"x", kR}, {"y", kW}}},
                      ParseCase{"empty span", "a<g></g>", {{"a", kW}, {"", kG}}},
                      ParseCase{"no nesting: inner mark is span text",
                                "<r>one <g>two</g> three</r>",
                                {{"", kW}, {"one <g>two", kR}, {" three</r>", kW}}},
                      ParseCase{"unclosed span", "before <g>after", {{"before ", kW}, {"<g>after", kW}}},
                      ParseCase{"lone < is plain text", "a < b > c", {{"a < b > c", kW}}},
                      ParseCase{"< without > two later", "x<ab>y", {{"x<ab>y", kW}}},
                      ParseCase{"unknown letter is white", "<z>q</z>", {{"", kW}, {"q", kW}}},
                      ParseCase{
                          "two spans", "<r>a</r><g>b</g>c", {{"", kW}, {"a", kR}, {"", kW}, {"b", kG}, {"c", kW}}},
                      ParseCase{"closing mark cut short at the end", "<g>a</", {{"", kW}, {"a", kG}}},
                      ParseCase{"closing before opening is plain", "a</r>b<g>c</g>", {{"a</r>b", kW}, {"c", kG}}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "lone < is
      // plain text" becomes "lone___is_plain_text". Names must still differ after the change.
      std::string n = info.param.name;
      for (auto& ch : n) {
        // isalnum() is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// A capital is not folded to its small letter: `B` is black while `b` is blue, and `R` has no
// entry and falls back to white.
TEST(MarkupLetters, FixedTableAndCaseMatters) {
  struct {
    char letter;
    engine::Color3 color;
  } cases[] = {
      {'w', {255, 255, 255}}, {'r', {220, 0, 0}},     {'g', {0, 255, 0}},     {'c', {0, 234, 255}}, {'b', {5, 64, 152}},
      {'p', {42, 0, 255}},    {'o', {255, 198, 0}},   {'y', {239, 255, 101}}, {'d', {0, 234, 255}}, {'B', {0, 0, 0}},
      {'R', {255, 255, 255}}, {'x', {255, 255, 255}}, {'<', {255, 255, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(markupLetterColor(c.letter), c.color) << c.letter;
}

TEST(MarkupLetters, SituationalLettersComeFromThePalette) {
  MarkupPalette palette{{0, 100, 192}, {0, 255, 0}, {210, 0, 255}};
  auto segs = parseColorMarkup("<f>me</f><e>you</e><h>3</h>", palette);
  // Each of the three spans has an empty white segment in front of it, so the coloured ones sit at
  // 1, 3 and 5.
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(segs[1].color, palette.colorF);
  EXPECT_EQ(segs[3].color, palette.colorE);
  EXPECT_EQ(segs[5].color, palette.colorH);
  // Unset, they are white.
  EXPECT_EQ(parseColorMarkup("<f>x</f>")[1].color, kW);
}

TEST(MarkupPlaceholders, FillThenParse) {
  auto segs = CreateCommonColorLabel("Level <g>{#level}</g> reached", {{"{#level}", "50"}});
  EXPECT_EQ(segs, (std::vector<ColorSegment>{{"Level ", kW}, {"50", kG}, {" reached", kW}}));
}

struct FillCase {
  const char* name;
  std::string text;
  MarkupChanges changes;
  std::string expected;
};

// Replacement is literal in both key and value. The search goes on behind the inserted text; with
// `{#a}` replaced by `{#a}{#a}`, a rescan would never end. An empty key would match at every
// position, so it is skipped.
TEST(MarkupPlaceholders, Table) {
  const FillCase cases[] = {
      {"every occurrence", "{#a}+{#a}", {{"{#a}", "1"}}, "1+1"},
      {"missing from the table stays", "{#a} and {#b}", {{"{#a}", "x"}}, "x and {#b}"},
      {"percent and punctuation unchanged", "rate {#p}", {{"{#p}", "50%s%d<g>"}}, "rate 50%s%d<g>"},
      {"keys are literal, not patterns", "a.c abc", {{"a.c", "!"}}, "! abc"},
      {"inserted value not rescanned for its key", "{#a}", {{"{#a}", "{#a}{#a}"}}, "{#a}{#a}"},
      {"empty key ignored", "abc", {{"", "x"}}, "abc"},
      {"several keys in order", "{#x}-{#y}", {{"{#x}", "1"}, {"{#y}", "2"}}, "1-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.text, c.changes), c.expected) << c.name;
}

TEST(MarkupPlaceholders, ValueWithMarksBecomesMarkup) {
  // Values are inserted before parsing, so a value's marks colour the text; joining drops the colours.
  auto segs = CreateCommonColorLabel("{#n}", {{"{#n}", "<r>hot</r>"}});
  EXPECT_EQ(segs, (std::vector<ColorSegment>{{"", kW}, {"hot", kR}}));
  EXPECT_EQ(joinSegments(segs), "hot");
}

// The parser returns "before " and "<g>after" here, and joining them must neither lose nor repeat
// a part.
TEST(MarkupJoin, UnclosedShowsTextOnce) {
  EXPECT_EQ(joinSegments(parseColorMarkup("before <g>after")), "before <g>after");
}

}  // namespace
