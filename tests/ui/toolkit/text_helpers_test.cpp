/*
 * Pins down the text, table, portrait, logging, exit and colour helpers by comparing their results
 * with literal expectations. Many tests walk a local array of cases and stream the case's name or
 * input into the failure message, so a broken row identifies itself. Lists are edited in place by
 * the removal helpers, which is why later assertions in those tests depend on the calls before
 * them. The log sink, the silence flags and the engine's exit request are shared by the whole
 * process; the log fixture and the exit test put them back so that one test does not colour the
 * next.
 */
#include "ui/toolkit/text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/device.h"
#include "engine/scene/log.h"
#include "engine/scene/node.h"
#include "native/fake_native.h"

using nlohmann::json;

namespace {

// ---- the safe formatter ----

struct FormatCase {
  const char* name;
  std::string format;
  // A braced list becomes an array unless each of its elements is a pair starting with a string;
  // nlohmann then builds an object. Rows without arguments say json::array(), because empty braces
  // would give null.
  json args;  // array
  std::string expected;
};

TEST(SafeFormat, Table) {
  // Two rows fix rounding of ties: 20.75 and 2.25 are exact in binary, so one decimal goes to the
  // even digit, 20.8 and 2.2. Integer conversions cut towards zero, so -3.9 gives -3. A conversion
  // the formatter does not accept is copied as written and uses up no argument: "%q%s" with "z"
  // gives "%qz".
  const FormatCase cases[] = {
      {"plain", "no conversions", json::array(), "no conversions"},
      {"string", "hello %s!", {"bob"}, "hello bob!"},
      {"integer", "lv %d", {12}, "lv 12"},
      {"integer truncates", "%d|%d", {3.9, -3.9}, "3|-3"},
      {"i and u", "%i %u", {7, 8}, "7 8"},
      {"number through %s", "%s", {0.1 + 0.2}, "0.3"},
      {"whole number through %s", "%s", {6.0}, "6"},
      {"fixed", "%.1f%%", {20.75}, "20.8%"},
      {"fixed default precision", "%f", {1.5}, "1.500000"},
      {"two decimals", "%.2f", {3}, "3.00"},
      {"width and zero pad", "[%5d][%-5d][%05d]", {42, 42, -42}, "[   42][42   ][-0042]"},
      {"plus flag", "%+d %+.1f", {5, 2.0}, "+5 +2.0"},
      {"string width and precision", "[%6s][%-6s][%.2s]", {"ab", "ab", "abcdef"}, "[    ab][ab    ][ab]"},
      {"scientific and general", "%e %g %G", {12345.678, 0.0001, 1e20}, "1.234568e+04 0.0001 1E+20"},
      {"percent literal", "100%%", json::array(), "100%"},
      {"missing argument stays as written", "%s and %d and %.1f", {"one"}, "one and %d and %.1f"},
      {"no arguments at all", "%s %d", json::array(), "%s %d"},
      {"extra arguments ignored", "%s", {"a", "b", "c"}, "a"},
      {"numeric text for %d", "%d", {"15"}, "15"},
      {"numeric text with blanks for %.1f", "%.1f", {" 2.25 "}, "2.2"},
      {"non-numeric text for %d written as text", "%d!", {"abc"}, "abc!"},
      {"null for %d written as nothing", "[%d]", {nullptr}, "[]"},
      {"bool for %s", "%s/%s", {true, false}, "true/false"},
      {"list for %s", "%s", {json::array({1, 2})}, "[1,2]"},
      {"record for %d as json", "%d", {json{{"a", 1}}}, "{\"a\":1}"},
      {"%n is plain text", "x%ny", {1}, "x%ny"},
      {"unknown letter is plain text", "%q%s", {"z"}, "%qz"},
      {"star width is plain text", "%*d", {3, 4}, "%*d"},
      {"positional is plain text", "%1$s", {"a"}, "%1$s"},
      {"lone percent at the end", "50%", {1}, "50%"},
      {"three-digit width refused", "%100d", {1}, "%100d"},
      {"huge number as integer", "%d", {1e20}, "100000000000000000000"},
      {"infinity",
       "%d %f",
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
       "inf -inf"},
      {"text passes through untouched", "%s", {"%s%d%n"}, "%s%d%n"},
      {"invalid utf-8 in a list does not throw", "%s", {json::array({"\xff"})}, "[\"\xef\xbf\xbd\"]"},
  };
  for (const auto& c : cases) {
    // formatText takes a vector, so the array is copied into one. An empty array becomes an empty
    // vector, which leaves "%s %d" as it stands.
    std::vector<json> args(c.args.begin(), c.args.end());
    EXPECT_EQ(formatText(c.format, args), c.expected) << c.name;
  }
}

TEST(SafeFormat, VariadicForm) { EXPECT_EQ(formatTextOf("%s has %d", "bag", 3), "bag has 3"); }

TEST(NumberText, FourteenSignificantDigits) {
  // 0.05 * 3 * 100 is slightly more than 15 in binary; fourteen digits hide that error where
  // seventeen would show it. Negative zero has to lose its sign.
  const std::pair<double, const char*> cases[] = {
      {6, "6"},
      {4.2, "4.2"},
      {1.8, "1.8"},
      {0.05 * 3 * 100, "15"},
      {-0.0, "0"},
      {1.0 / 3, "0.33333333333333"},
      {123456789012, "123456789012"},
      {-7.5, "-7.5"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(numberText(v), text) << v;
}

// ---- display length ----

TEST(Utf8Width, Table) {
  // An ASCII letter counts 1 and any other lead byte 2, whatever its length: "a" plus a cut-off
  // sequence gives 1 + 2 = 3. A stray continuation byte counts 2 and moves on by one byte, so two
  // of them and a letter give 5. Some literals are split in two because a hex escape would
  // otherwise take the following "a" as another digit.
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"ab", 2},
      {"\xe4\xb8\xad"
       "a",
       3},                              // one CJK character, one letter
      {"\xe4\xb8\xad\xe6\x96\x87", 4},  // two CJK characters
      {"\xef\xbc\x8c\xe3\x80\x82", 4},  // full-width comma and ideographic full stop
      {"\xc3\xa9", 2},                  // two-byte letter
      {"\xf0\x9f\x98\x80", 2},          // four-byte character
      {"\x80", 2},                      // stray continuation byte
      {"\x80\x80"
       "a",
       5},               // two stray bytes, one letter
      {"a\xe4\xb8", 3},  // sequence cut off at the end
      {"\xe4"
       "ab",
       2},          // lead byte swallows what its length claims
      {"\xff", 2},  // eight leading ones
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(GetUTF8LogicStrLen(text), width) << text.size();
}

TEST(LabelWidth, MeasuresARealLabel) {
  // Only relations are asserted, since real glyph widths depend on the font. Empty text is the
  // exception and must measure exactly 0.
  double abc = GetWidth("abc", 20);
  EXPECT_GT(abc, 0);
  EXPECT_GT(GetWidth("abcabc", 20), abc);
  EXPECT_GT(GetWidth("abc", 40), abc);
  EXPECT_EQ(GetWidth("", 20), 0);
}

TEST(LabelWidth, UsesTheMeasure) {
  // The stub returns 3 characters * 20 / 2 = 30, which shows that both the text and the font size
  // reach it. An empty function must give 0; calling it would throw.
  EXPECT_EQ(GetWidthWith("abc", 20, [](const std::string& t, double fs) { return t.size() * fs / 2; }), 30);
  EXPECT_EQ(GetWidthWith("abc", 20, nullptr), 0);
}

// ---- portraits ----

TEST(Portraits, Table) {
  struct Case {
    int role, sex, kind;
    std::optional<std::string> name;
  };
  // Sex 0 means the helper picks one from the role: role 1 gets 2, roles 2 and 3 get 1. Kind 1
  // selects the head icon, while the other kinds tried here, 0, 2 and 7, select the actor icon.
  // Roles 0 and 4 with no sex given have no picture, so the result is empty instead of a made-up
  // file name.
  const Case cases[] = {
      {1, 1, 1, "head_icon_1_1.png"},  {2, 2, 1, "head_icon_2_2.png"},  {1, 0, 1, "head_icon_1_2.png"},
      {2, 0, 1, "head_icon_2_1.png"},  {3, 0, 1, "head_icon_3_1.png"},  {3, 2, 2, "actor_icon_3_2.png"},
      {1, 0, 2, "actor_icon_1_2.png"}, {2, 0, 7, "actor_icon_2_1.png"}, {3, 0, 0, "actor_icon_3_1.png"},
      {4, 0, 1, std::nullopt},         {0, 0, 2, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SetMyHead(c.role, c.sex, c.kind), c.name) << c.role << c.sex << c.kind;
}

// ---- lists and tables ----

class ListHelpers : public ::testing::Test {
 protected:
  // Id 3 occurs twice so that the tests can tell the first match from a later one. googletest
  // builds a new fixture object for each test, so edits do not carry over.
  json list = json::parse(R"([{"id":1,"n":"a"},{"id":3,"n":"b"},{"id":3,"n":"c"},{"id":5,"n":"d"}])");
};

TEST_F(ListHelpers, SearchFindsFirstInOrder) {
  ASSERT_NE(searchArrayById(list, 3), nullptr);
  EXPECT_EQ((*searchArrayById(list, 3))["n"], "b");
  // Equal pointers show that both calls found the very same element, not just an equal one.
  EXPECT_EQ(searchArrayById(list, 3.0), searchArrayById(list, 3));  // numbers compare by value
  EXPECT_EQ(searchArrayById(list, "3"), nullptr);                   // a text is not a number
  EXPECT_EQ(searchArrayById(list, 4), nullptr);
  EXPECT_EQ(searchArrayById(json(nullptr), 1), nullptr);
}

TEST_F(ListHelpers, RemoveByIdClosesTheGapRemoveByKeyLeavesIt) {
  // Taking out "b" moves "c" to index 1 and "d" to index 2. The record is handed back and stays
  // readable after it has left the list.
  auto removed = removeArrayById(list, 3);
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["n"], "b");
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]["n"], "c");
  EXPECT_FALSE(removeArrayById(list, 9));

  // The remaining id 3 is now "c" at index 1. Its place becomes null, so size() stays 3 while the
  // count of entries drops to 2 and "d" keeps its index.
  RemoveFirstByKey(list, "id", 3);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[1].is_null());
  EXPECT_EQ(list[2]["n"], "d");
  EXPECT_EQ(GetTableMenberCount(list), 2);
  EXPECT_EQ(searchArrayById(list, 5), &list[2]);  // searches step over the cleared place
}

TEST(TableHelpers, RemoveByKeyInObjectAndNonTables) {
  json obj = {{"x", {{"kind", 1}}}, {"y", {{"kind", 2}}}};
  // In an object the member is erased outright, so the size really drops from 2 to 1; only a list
  // place is left behind as null.
  RemoveFirstByKey(obj, "kind", 2);
  EXPECT_EQ(obj.size(), 1u);
  json scalar = 5;
  RemoveFirstByKey(scalar, "kind", 2);  // nothing happens
  EXPECT_EQ(scalar, 5);
}

TEST(TableHelpers, BinarySearch) {
  // Binary search needs the ids in ascending order. An even number of records makes the two halves
  // unequal, which exercises both ends.
  json list = json::parse(R"([{"id":1},{"id":3},{"id":5},{"id":7}])");
  for (int id : {1, 3, 5, 7}) {
    ASSERT_NE(searchBinById(list, id), nullptr) << id;
    EXPECT_EQ((*searchBinById(list, id))["id"], id);
  }
  // The absent ids lie below, between and above the stored ones. NaN compares false with
  // everything, so it must neither match nor keep the search going.
  for (double id : {0.0, 2.0, 4.0, 6.0, 8.0, std::nan("")}) EXPECT_EQ(searchBinById(list, id), nullptr) << id;
  EXPECT_EQ(searchBinById(json::array(), 1), nullptr);
  // Id 1 is less than 2, so whichever record is probed first, the search arrives at the one that
  // has no id to compare.
  EXPECT_EQ(searchBinById(json::parse(R"([{"id":1},{"x":2}])"), 2), nullptr);  // a record without id
  json one = json::parse(R"([{"id":4}])");
  EXPECT_NE(searchBinById(one, 4), nullptr);
}

TEST(TableHelpers, FindValueFamily) {
  json list = {1, "two", nullptr, 3.5};
  json obj = {{"a", 1}, {"b", "x"}};
  struct Case {
    const char* name;
    // Held by reference, so the documents named in the test must outlive the array of cases.
    const json& table;
    json value;
    bool found;
  };
  const json nul = nullptr;
  const json num = 1;
  // The last two rows look for a value equal to the table itself. Null has no elements and a
  // scalar is not its own element, so neither counts as found.
  const Case cases[] = {
      {"list number", list, 1, true},      {"list text", list, "two", true},
      {"list float", list, 3.5, true},     {"list missing", list, 9, false},
      {"object value", obj, "x", true},    {"object key is no value", obj, "a", false},
      {"null table", nul, nullptr, false}, {"scalar table", num, 1, false},
  };
  for (const auto& c : cases) {
    // The three lookups must agree on each row; the last returns a pointer, so finding is compared
    // as not null.
    EXPECT_EQ(FindValue(c.table, c.value), c.found) << c.name;
    EXPECT_EQ(findValueFromTable(c.table, c.value), c.found) << c.name;
    EXPECT_EQ(FindFirstByValue(c.table, c.value) != nullptr, c.found) << c.name;
  }
}

TEST(TableHelpers, FindFirstByKey) {
  json obj = {{"k1", {{"type", 2}, {"n", 1}}}, {"k2", {{"type", 2}, {"n", 2}}}};
  ASSERT_NE(FindFirstByKey(obj, "type", 2), nullptr);
  // A number and a null come before the record, and the search has to step over them. The result
  // is read within the same expression, while the temporary list still exists.
  EXPECT_EQ(FindFirstByKey(json::array({1, nullptr, {{"type", 2}}}), "type", 2)->at("type"), 2);
  EXPECT_EQ(FindFirstByKey(obj, "type", 3), nullptr);
  EXPECT_EQ(FindFirstByKey(json("text"), "type", 2), nullptr);
}

TEST(TableHelpers, CountsAndEmptiness) {
  EXPECT_TRUE(table_is_empty(json::array()));
  EXPECT_TRUE(table_is_empty(json::object()));
  EXPECT_TRUE(table_is_empty(json(nullptr)));
  // A null place in a list counts as cleared, in line with what RemoveFirstByKey leaves behind.
  EXPECT_TRUE(table_is_empty(json::array({nullptr})));
  EXPECT_FALSE(table_is_empty(json{{"a", nullptr}}));  // a member holding null is an entry
  EXPECT_EQ(GetTableMenberCount(json{{"a", 1}, {"b", 2}}), 2);
  EXPECT_EQ(GetTableMenberCount(json::array({1, 2, 3})), 3);
  EXPECT_EQ(GetTableMenberCount(json(7)), 0);
}

TEST(TableHelpers, RemoveFromTableFirstEqualElement) {
  json list = {1, 2, 1, 3};
  // Only the first 1 goes and the gap closes, giving 2, 1, 3. Removing the absent 9 afterwards
  // changes nothing.
  removeFromTable(list, 1);
  EXPECT_EQ(list, json({2, 1, 3}));
  removeFromTable(list, 9);
  EXPECT_EQ(list, json({2, 1, 3}));
}

TEST(TableHelpers, SortById) {
  json list = json::parse(R"([{"id":2,"prop_id":1},{"id":1,"prop_id":9},{"id":2,"prop_id":0},{"x":1}])");
  std::vector<json> v(list.begin(), list.end());
  // The order is by id and then by prop_id, and a record with no id comes first. The two records
  // with id 2 therefore end up as prop_id 0 before prop_id 1.
  std::sort(v.begin(), v.end(), SortTableById);
  EXPECT_EQ(v[0], json::parse(R"({"x":1})"));
  EXPECT_EQ(v[1]["id"], 1);
  EXPECT_EQ(v[2]["prop_id"], 0);
  EXPECT_EQ(v[3]["prop_id"], 1);
  // std::sort requires a strict order: a comparison that calls an element less than itself makes
  // its behaviour undefined.
  EXPECT_FALSE(SortTableById(v[2], v[2]));
}

// ---- logging ----

class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    engine::setLogSink([this](const std::string& l) { lines.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink({});
    // Both flags are reset even where a test did not set them, since TearDown also runs after a
    // failed assertion.
    engine::setLogSilenced(false);
    setCclogSilenced(false);
  }
  std::vector<std::string> lines;
};

TEST_F(LogCapture, CclogFormatsSafelyAndReleaseSilencesIt) {
  cclog("prop not found %d", 1234);
  cclog("%s %s", "only one");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "prop not found 1234");
  EXPECT_EQ(lines[1], "only one %s");
  // The flag stops cclog alone: the hidden line is missing and gamePrint still adds the third one.
  setCclogSilenced(true);
  cclog("hidden %d", 1);
  gamePrint("printing still works");
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "printing still works");
}

TEST_F(LogCapture, SilencePrintSilencesTheEngineLog) {
  silencePrint();
  EXPECT_TRUE(engine::logSilenced());
}

TEST_F(LogCapture, PrintNodeOneLine) {
  engine::Node node;
  node.setContentSize({100, 50});
  node.setScaleX(2);
  node.setScaleY(-1);
  node.setPosition({10, 20.5f});
  node.setAnchorPoint({0.5f, 1});
  printNode(&node, "panel");
  // A null node must not be dereferenced but still logs a line, which is why two are expected; its
  // text is left open here.
  printNode(nullptr, "none");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "panel width 100 height 50 scaleX 2 scaleY -1 x 10 y 20.5 anchor 0.5, 1");
}

TEST(Dump, TreeFormat) {
  // A list is printed like a record, with positions counted from 1, so [true] shows as "1 = true".
  // Each level adds four blanks after the dash, and texts are quoted.
  json v = json::parse(R"({"a":1,"b":{"c":"x","d":[true]}})");
  std::vector<std::string> expected = {
      "- root = {",  "-     a = 1", "-     b = {", "-         c = \"x\"", "-         d = {", "-             1 = true",
      "-         }", "-     }",     "- }",
  };
  EXPECT_EQ(dumpLines(v, "root"), expected);
  EXPECT_EQ(dumpLines(5, "n"), std::vector<std::string>{"- n = 5"});
}

TEST(Dump, MaxNesting) {
  json v = json::parse(R"({"a":{"b":{"c":1}}})");
  std::vector<std::string> expected = {
      "- v = {", "-     a = {", "-         b = *MAX NESTING*", "-     }", "- }",
  };
  // With a limit of 2, the root is level 1 and "a" level 2. "b" would open level 3, so its
  // contents are replaced by the marker.
  EXPECT_EQ(dumpLines(v, "v", 2), expected);
}

// ---- leaving the game ----

TEST(Exit, ChannelExitOnlyOnThatChannel) {
  for (const char* channel : {"SDK_BAIDU_ANDROID", "SDK_NONE", "SDK_UC_ANDROID"}) {
    std::vector<std::string> calls;
    // Both actions write to the same vector, so the comparison also fixes their order: the
    // channel's own exit has to come before the end of the game.
    ExitSeam seam{[&] { return std::string(channel); }, [&] { calls.push_back("exitSdk"); },
                  [&] { calls.push_back("end"); }};
    ExitGameWith(seam);
    std::vector<std::string> expected = std::string(channel) == "SDK_BAIDU_ANDROID"
                                            ? std::vector<std::string>{"exitSdk", "end"}
                                            : std::vector<std::string>{"end"};
    EXPECT_EQ(calls, expected) << channel;
  }
}

TEST(Exit, ThroughTheNativePartAndTheEngine) {
  for (const char* channel : {"SDK_BAIDU_ANDROID", "SDK_NONE"}) {
    native::FakeNative fake;
    fake.sdkPlatform = channel;
    // The request is a process-wide flag. Without clearing it, the second pass would succeed on
    // the first pass's request.
    engine::clearExitRequest();
    ExitGame();
    EXPECT_TRUE(engine::exitRequested()) << channel;
    EXPECT_EQ(fake.count("exitSdk"), std::string(channel) == "SDK_BAIDU_ANDROID" ? 1 : 0) << channel;
  }
  engine::clearExitRequest();
}

}  // namespace

TEST(ReadableColours, ContrastRatioAndTheLiftTowardsWhite) {
  struct Ratio {
    engine::Color3 a, b;
    double ratio;
  };
  // Black on white is the upper limit, (1 + 0.05) / (0 + 0.05) = 21, and a colour on itself is the
  // lower one, 1. The ratio must not depend on which colour is passed first.
  const Ratio ratios[] = {{{0, 0, 0}, {255, 255, 255}, 21.0}, {{30, 32, 62}, {30, 32, 62}, 1.0},
                          {{255, 255, 255}, {119, 119, 119}, 4.48}, {{0, 32, 255}, {30, 32, 62}, 2.0}};
  for (const Ratio& r : ratios) {
    EXPECT_NEAR(contrastRatio(r.a, r.b), r.ratio, 0.05);
    EXPECT_DOUBLE_EQ(contrastRatio(r.a, r.b), contrastRatio(r.b, r.a));
  }
  const engine::Color3 navy{30, 32, 62};
  struct Lift {
    engine::Color3 colour;
    bool unchanged;
  };
  const Lift lifts[] = {{{255, 206, 122}, true}, {{210, 210, 210}, true}, {{0, 32, 255}, false},
                        {{175, 14, 150}, false}, {{42, 25, 0}, false}};
  for (const Lift& l : lifts) {
    // A colour that already reaches 4.5 against the background has to come back exactly as it was;
    // the others must change until they reach it.
    const engine::Color3 out = readableOn(l.colour, navy);
    EXPECT_GE(contrastRatio(out, navy), 4.5);
    EXPECT_EQ(out == l.colour, l.unchanged);
    // Lifting keeps the order of the channels, so a blue stays blue.
    EXPECT_EQ(out.b >= out.r, l.colour.b >= l.colour.r);
  }
  // On a light parchment the same colours are lowered towards black instead, hue kept.
  const engine::Color3 parchment{172, 150, 116};
  const Lift lowers[] = {{{255, 206, 122}, false}, {{210, 210, 210}, false}, {{0, 32, 255}, false},
                         {{175, 14, 150}, false}, {{42, 25, 0}, true}};
  for (const Lift& l : lowers) {
    const engine::Color3 out = readableOn(l.colour, parchment);
    EXPECT_GE(contrastRatio(out, parchment), 4.5);
    EXPECT_EQ(out == l.colour, l.unchanged);
    // No channel may rise, so darkening cannot be done by adding another colour to reach the
    // contrast.
    EXPECT_LE(out.r, l.colour.r);
    EXPECT_LE(out.g, l.colour.g);
    EXPECT_LE(out.b, l.colour.b);
    EXPECT_EQ(out.b >= out.r, l.colour.b >= l.colour.r);
    EXPECT_EQ(out.g >= out.b, l.colour.g >= l.colour.b);
  }
}
