#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/render/text_render.h"
#include "engine/scene/log.h"
#include "widgets_fixture.h"

namespace engine {
namespace {

using testing_support::WidgetTest;

const FontSpec kFont{kDefaultFontName, 20};

TEST(TextMeasure, DisplayWidthCountsFullWidthCharactersTwice) {
  EXPECT_EQ(displayWidth("abc"), 3);
  EXPECT_EQ(displayWidth("装备"), 4);
  EXPECT_EQ(displayWidth("Lv，10！"), 8);  // full-width comma and exclamation mark
  EXPECT_EQ(displayWidth("é"), 1);
  EXPECT_EQ(decodeUtf8("\xff").size(), 1u);  // an invalid byte is one replacement character
}

TEST(TextMeasure, FullWidthCharactersMeasureOneEmEvenWithoutAGlyph) {
  EXPECT_FLOAT_EQ(textWidth("装备强化", kFont), 80);
  EXPECT_FLOAT_EQ(textWidth("，。", kFont), 40);
  float mixed = textWidth("Lv装", kFont);
  EXPECT_FLOAT_EQ(mixed, textWidth("Lv", kFont) + 20);
}

// The lit columns of a text's picture.
std::pair<int, int> litColumns(const Image& img) {
  int first = img.width, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.pixel(x, y).a > 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

TEST(TextDraw, AFullWidthFormWithoutAGlyphDrawsItsAsciiGlyphInItsEmBox) {
  // A full-width colon is a colon, never a box: drawn by the font of the chain that has it, or, where none has
  // it, by the colon's ASCII glyph in the middle of a 20 px em, where a missing glyph's box would span most of it.
  auto colon = textBlock(TextKey{"\xEF\xBC\x9A", kFont});
  auto [first, last] = litColumns(colon->fillPixels());
  ASSERT_GE(last, first);
  EXPECT_LE(last - first + 1, 6);
  if (!glyphAvailable(0xFF1A, kFont)) {
    EXPECT_NEAR((first + last) / 2.0, TextBlock::kPad + 10, 3);
  }
  // A wide letter that no font of the chain has keeps its box (a rare ideograph beyond the common plane).
  ASSERT_FALSE(glyphAvailable(0x2A6D6, kFont));
  auto missing = textBlock(TextKey{"\xF0\xAA\x9B\x96", kFont});
  auto [mFirst, mLast] = litColumns(missing->fillPixels());
  EXPECT_GE(mLast - mFirst + 1, 14);
}

// A server's text of any length: only its first kMaxLaidOutBytes bytes are laid out, cut before a letter, and
// the line says so in the log.
TEST(TextFromServer, OnlyTheFirstBytesOfALongTextAreLaidOut) {
  struct Case {
    const char* what;
    std::string text;
    std::string laidOut;  // what it lays out as
  };
  auto times = [](const std::string& unit, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
  };
  const Case cases[] = {
      {"short", "abc", "abc"},
      {"at the limit", std::string(kMaxLaidOutBytes, 'a'), std::string(kMaxLaidOutBytes, 'a')},
      {"a megabyte", std::string(1 << 20, 'a'), std::string(kMaxLaidOutBytes, 'a')},
      // 3 bytes a letter: the cut falls inside a letter, which is left out whole.
      {"wide letters", times("\xE8\xA3\x85", 10000), times("\xE8\xA3\x85", kMaxLaidOutBytes / 3)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    const float width = textWidth(c.text, kFont);
    const float advance = textAdvance(c.text, kFont);
    setLogSink({});
    EXPECT_FLOAT_EQ(width, textWidth(c.laidOut, kFont)) << c.what;
    EXPECT_FLOAT_EQ(advance, textAdvance(c.laidOut, kFont)) << c.what;
    EXPECT_EQ(logged.empty(), c.text == c.laidOut) << c.what;
  }
}

// A text's image stops at kMaxTextImageSide on either side, however wide or tall its layout, and still draws
// what it holds.
TEST(TextFromServer, ATextImageIsNeverLargerThanItsLimit) {
  std::string tall;
  for (int i = 0; i < 2000; ++i) tall += "a\n";
  const std::string wide(kMaxLaidOutBytes, 'W');
  for (const std::string& text : {wide, tall}) {
    auto block = textBlock(TextKey{text, kFont, 0, HAlign::Left, true});
    ASSERT_FALSE(block->empty());
    EXPECT_LE(block->width(), kMaxTextImageSide);
    EXPECT_LE(block->height(), kMaxTextImageSide);
    const Image& fill = block->fillPixels();
    EXPECT_EQ(fill.rgba.size(), static_cast<std::size_t>(block->width()) * block->height() * 4);
    EXPECT_EQ(block->outlinePixels().rgba.size(), fill.rgba.size());
    auto [first, last] = litColumns(fill);
    EXPECT_LE(first, TextBlock::kPad + 2);
    EXPECT_GT(last, first);
  }
}

// Fonts asked for over and over are found again quickly; each measurement still gets the font of its own name,
// size and outline, also when more fonts are in use than the quick lookup holds.
TEST(TextMeasure, EachTextGetsTheFontOfItsNameSizeAndOutline) {
  std::vector<float> widths;
  for (int pass = 0; pass < 2; ++pass)
    for (int size = 10; size < 30; ++size) {
      const float w = textWidth("Measured", FontSpec{kDefaultFontName, static_cast<float>(size)});
      if (pass == 0) {
        if (!widths.empty()) {
          EXPECT_GT(w, widths.back()) << size;
        }
        widths.push_back(w);
      } else {
        EXPECT_FLOAT_EQ(w, widths[static_cast<std::size_t>(size - 10)]) << size;
      }
    }
  EXPECT_NE(textWidth("Measured", FontSpec{"DejaVuSans-Bold", 20}), textWidth("Measured", FontSpec{"DejaVuSans", 20}));

  const auto lit = [](const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.pixel(x, y).a > 0;
    return n;
  };
  auto block = textBlock(TextKey{"Outlined", kFont, 0, HAlign::Left, true});
  EXPECT_GT(lit(block->outlinePixels()), lit(block->fillPixels()));  // the outline's glyphs are a pixel fatter
}

TEST(TextMeasure, LinesGrowWithTheTextAndSpacesAtALineEndDoNotCount) {
  float one = textWidth("word", kFont);
  EXPECT_GT(one, 0);
  EXPECT_GT(textWidth("word word", kFont), 2 * one);
  EXPECT_FLOAT_EQ(textWidth("word   ", kFont), one);
  TextLayout l = layoutText("a\nbb\n\nccc", kFont);
  ASSERT_EQ(l.lines.size(), 4u);
  EXPECT_EQ(l.lines[2].text, "");
  EXPECT_FLOAT_EQ(l.height, 4 * l.lineHeight);
  EXPECT_FLOAT_EQ(l.width, textWidth("ccc", kFont));
}

struct WrapCase {
  const char* text;
  float width;
  std::vector<std::string> lines;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksWhereALineMayBreak) {
  const WrapCase& c = GetParam();
  TextLayout l = layoutText(c.text, kFont, c.width);
  std::vector<std::string> got;
  for (const auto& line : l.lines) {
    got.push_back(line.text);
    EXPECT_LE(line.width, c.width) << line.text;
  }
  EXPECT_EQ(got, c.lines);
}

// At size 20 a CJK character is 20 wide, so 60 holds three.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(WrapCase{"one two three", 95, {"one two", "three"}},
                      WrapCase{"one two three", 1000, {"one two three"}},
                      WrapCase{"装备强化成功", 60, {"装备强", "化成功"}},
                      // A closing mark never starts a line; it takes the character before it along.
                      WrapCase{"装备强，化成", 60, {"装备", "强，化", "成"}},
                      // An opening mark never ends a line, a closing one never starts one.
                      WrapCase{"装备「强化」", 60, {"装备", "「强", "化」"}},
                      WrapCase{"line\nbreak", 1000, {"line", "break"}}));

TEST(TextMeasure, AWordLongerThanTheLineBreaksBetweenCharacters) {
  TextLayout l = layoutText("supercalifragilistic", kFont, 60);
  ASSERT_GE(l.lines.size(), 3u);
  std::string joined;
  for (const auto& line : l.lines) {
    joined += line.text;
    EXPECT_LE(line.width, 60);
  }
  EXPECT_EQ(joined, "supercalifragilistic");
}

class LabelTest : public WidgetTest {};

TEST_F(LabelTest, ContentSizeIsTheMeasuredTextOrTheBox) {
  Label l("Hello", 20);
  Size m = l.getMeasuredSize();
  EXPECT_FLOAT_EQ(m.width, textWidth("Hello", kFont));
  EXPECT_FLOAT_EQ(m.height, lineHeight(kFont));
  EXPECT_EQ(l.getContentSize(), m);
  EXPECT_EQ(l.getAnchorPoint(), Vec2(0.5f, 0.5f));

  l.setDimensions({300, 80});
  EXPECT_EQ(l.getContentSize(), Size(300, 80));
  l.setDimensions({300, 0});  // open height follows the text
  EXPECT_EQ(l.getContentSize(), Size(300, lineHeight(kFont)));
}

TEST_F(LabelTest, WrapsAtTheBoxWidthAndGrowsInHeight) {
  Label l("the quick brown fox jumps over the lazy dog", 20);
  float single = l.getContentSize().height;
  l.setDimensions({120, 0});
  EXPECT_GT(l.getStringNumLines(), 2);
  EXPECT_FLOAT_EQ(l.getContentSize().height, single * static_cast<float>(l.getStringNumLines()));
  EXPECT_LE(l.getMeasuredSize().width, 120);
  l.setString("");
  EXPECT_EQ(l.getStringNumLines(), 0);
}

TEST_F(LabelTest, TextImagesComeFromTheCacheAfterTheFirstDraw) {
  testing_support::RecordingRenderer r;
  auto* l = scene->makeChild<Label>("cached text", 22);
  l->setPosition(100, 100);
  director().setRenderer(&r);
  frame();
  uint64_t after = textRasterCount();
  frame();
  frame();
  EXPECT_EQ(textRasterCount(), after);
  l->setString("changed text");
  frame();
  EXPECT_EQ(textRasterCount(), after + 1);
  l->setString("cached text");  // back to a text the cache still holds
  frame();
  EXPECT_EQ(textRasterCount(), after + 1);
  director().setRenderer(nullptr);
}

// The image cache keeps what a label lays out, not its whole text: two texts of a megabyte that differ past
// their first kMaxLaidOutBytes bytes draw from one image.
TEST_F(LabelTest, ALongTextIsCachedAsWhatItLaysOut) {
  testing_support::RecordingRenderer r;
  const std::string text(1 << 20, 'a');
  auto* first = scene->makeChild<Label>(text, 22);
  director().setRenderer(&r);
  frame();
  const uint64_t once = textRasterCount();
  auto* second = scene->makeChild<Label>(text + "b", 22);
  frame();
  EXPECT_EQ(textRasterCount(), once);
  EXPECT_EQ(first->getString().size(), text.size());
  EXPECT_EQ(second->getString().size(), text.size() + 1);
  director().setRenderer(nullptr);
}

class RichTextTest : public WidgetTest {};

// A text piece of megabytes (a mail's or a chat line's body) made a label a line, tens of thousands of them: each
// piece lays out its first kMaxLaidOutBytes bytes, as a label does.
TEST_F(RichTextTest, APieceLaysOutOnlyTheFirstBytesOfALongText) {
  std::string words;
  while (words.size() < (1u << 20)) words += "word ";
  RichText whole, cut;
  for (RichText* rt : {&whole, &cut}) rt->setWrapWidth(200);
  whole.pushText(words, 20);
  cut.pushText(laidOutText(words), 20);
  whole.formatText();
  cut.formatText();
  EXPECT_LT(cut.getLineCount(), 2000);
  EXPECT_EQ(whole.getLineCount(), cut.getLineCount());
  EXPECT_EQ(whole.getContentSize(), cut.getContentSize());
}

TEST_F(RichTextTest, HeightIsTheSumOfItsLines) {
  RichText rt;
  rt.pushText("first", 20);
  rt.pushLineBreak();
  rt.pushText("second", 30, {255, 0, 0});
  float h20 = lineHeight({kDefaultFontName, 20}), h30 = lineHeight({kDefaultFontName, 30});
  EXPECT_EQ(rt.getLineCount(), 2);
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().height, h20 + h30);
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().width,
                  std::max(textWidth("first", {kDefaultFontName, 20}), textWidth("second", {kDefaultFontName, 30})));
  EXPECT_EQ(rt.getContentSize(), rt.getLaidOutSize());
}

TEST_F(RichTextTest, ADeferredLayoutComesOutAsTheImmediateOne) {
  RichText now, later;
  later.setLayoutDeferred(true);
  for (RichText* rt : {&now, &later}) {
    rt->setWrapWidth(150);
    for (int i = 0; i < 6; ++i) rt->pushText("word word ", 20);
    rt->pushLineBreak();
    rt->pushText("end", 30);
  }
  EXPECT_EQ(later.getLineCount(), 0);  // nothing laid out yet
  later.setLayoutDeferred(false);
  EXPECT_EQ(later.getLineCount(), now.getLineCount());
  EXPECT_EQ(later.getLaidOutSize(), now.getLaidOutSize());
}

TEST_F(RichTextTest, WrapsRunsAcrossLinesAtTheWrapWidth) {
  RichText rt;
  rt.setWrapWidth(150);
  for (int i = 0; i < 6; ++i) rt.pushText("word word ", 20);
  float h = lineHeight({kDefaultFontName, 20});
  EXPECT_GT(rt.getLineCount(), 2);
  EXPECT_LE(rt.getLaidOutSize().width, 150);
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().height, h * static_cast<float>(rt.getLineCount()));
}

TEST_F(RichTextTest, AnOutlinedRunOutlinesEveryPieceItWrapsInto) {
  RichText rt;
  rt.setWrapWidth(150);
  const Color4 halo{230, 230, 255, 255};
  rt.pushText("plain ", 20);
  for (int i = 0; i < 4; ++i) rt.pushText("word word ", 20, {0, 32, 255}, 255, kDefaultFontName, halo);
  std::vector<const Label*> labels;
  std::function<void(const Node&)> collect = [&](const Node& n) {
    if (const auto* label = dynamic_cast<const Label*>(&n)) labels.push_back(label);
    for (const auto& child : n.getChildren()) collect(*child);
  };
  collect(rt);
  ASSERT_GT(labels.size(), 2u);
  EXPECT_FALSE(labels.front()->hasOutline());  // "plain " and nothing of the outlined run
  for (size_t i = 1; i < labels.size(); ++i) EXPECT_EQ(labels[i]->getOutline(), halo) << labels[i]->getString();
}

TEST_F(RichTextTest, ImagesAndCustomNodesTakeTheirPlaceInTheLine) {
  SpriteFrameCache::instance().clear();
  res.write("sheets/placeholders.json", R"({"tall.png": [40, 60]})");
  RichText rt;
  rt.pushText("a", 20);
  rt.pushImage("tall.png");
  auto node = std::make_unique<Node>();
  node->setContentSize({30, 10});
  Node* raw = node.get();
  rt.pushCustomNode(std::move(node));
  EXPECT_EQ(rt.getLineCount(), 1);
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().height, 60);
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().width, textWidth("a", {kDefaultFontName, 20}) + 40 + 30);
  // Laying out again (a later element) keeps the custom node alive and in place.
  rt.pushText("b", 20);
  EXPECT_EQ(raw->getParent()->getParent(), &rt);
  EXPECT_FLOAT_EQ(raw->getPositionX(), textWidth("a", {kDefaultFontName, 20}) + 40);
}

TEST_F(RichTextTest, AFixedSizeRunsTheTextDownFromItsTop) {
  RichText rt;
  rt.setFixedSize({200, 300});
  rt.pushText("top line", 20);
  EXPECT_EQ(rt.getContentSize(), Size(200, 300));
  float h = lineHeight({kDefaultFontName, 20});
  EXPECT_FLOAT_EQ(rt.getLaidOutSize().height, h);
  // The first line's bottom edge is one line below the top.
  const Node* holder = rt.getChildren().back().get();
  ASSERT_FALSE(holder->getChildren().empty());
  EXPECT_FLOAT_EQ(holder->getChildren().front()->getPositionY(), 300 - h);
}

TEST(FontChain, EveryLetterOfTheShippedLanguagesHasAGlyph) {
  // The game ships English, French, German, Portuguese, Russian, traditional Chinese, Japanese and Korean.
  struct Case {
    std::string language;
    std::u32string letters;
  };
  std::u32string latin, russian, kana, hangul;
  for (char32_t c = U'a'; c <= U'z'; ++c) latin += {c, static_cast<char32_t>(c - 32)};
  for (char32_t c = 0x410; c <= 0x44F; ++c) russian += c;
  russian += U"ёЁ";
  for (char32_t c = 0x3041; c <= 0x3094; ++c) kana += c;  // the kana in use (not the archaic ゕゖヷヸヹヺ)
  for (char32_t c = 0x30A1; c <= 0x30F6; ++c) kana += c;
  for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) hangul += c;
  const std::vector<Case> cases = {
      {"English", latin},
      {"French", U"àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ«»€"},
      {"German", U"äöüßÄÖÜẞ„“"},
      {"Portuguese", U"ãõáâàçéêíóôúÃÕÁÂÀÇÉÊÍÓÔÚ"},
      {"Russian", russian},
      {"traditional Chinese", U"裝備強化戰鬥夥伴公會商店活動郵件任務簽到聊天競技場翅膀技能寶石"},
      {"Japanese", kana + U"装備強化戦闘仲間"},
      {"Korean", hangul},
  };
  for (const FontSpec& font : {FontSpec{kDefaultFontName, 24}, FontSpec{"DejaVuSans-Bold", 30}}) {
    for (const Case& c : cases) {
      std::string missing;
      for (char32_t letter : c.letters)
        if (!glyphAvailable(letter, font)) missing += encodeUtf8(letter);
      EXPECT_EQ(missing, "") << c.language << " in " << font.name;
    }
  }
}

TEST(FontChain, ALetterTheFontLacksIsDrawnNotBoxed) {
  // Korean from the fallback face: ink where the letter stands, and not the hollow box of a missing glyph.
  auto block = textBlock(TextKey{"\xED\x95\x9C", FontSpec{kDefaultFontName, 40}, 0, HAlign::Left, false});
  ASSERT_FALSE(block->empty());
  const Image& fill = block->fillPixels();
  int inked = 0, centre = 0;
  const int w = fill.width, h = fill.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (fill.pixel(x, y).a < 128) continue;
      ++inked;
      if (std::abs(x - w / 2) < w / 6 && std::abs(y - h / 2) < h / 6) ++centre;
    }
  }
  EXPECT_GT(inked, 40);
  EXPECT_GT(centre, 0) << "a box is hollow in its middle; the letter is not";
}

}  // namespace
}  // namespace engine
