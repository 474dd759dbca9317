/*
 * Checks the shared constants against small language tables: which note a shortage shows, how
 * texts and amounts are filled in, and how scale, colours and numbers come out. The note tests
 * share a fixture that collects shown texts through the note function, while the others build what
 * they need or call free functions. The language tables must be filled before the constants are
 * built, because the fixture's name arrays are checked without any later refresh.
 */
#include "core/data/constants.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/data/multi_lan.h"

using nlohmann::json;

namespace {

class ShortageNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    json main;
    // Numbered texts make a wrong key visible, as "note5" can only come from key 5. The two lines
    // after the loop replace texts 1 and 2 with ones that take an amount.
    for (int i = 1; i <= 8; ++i) main["CD_propIsNotEnough_" + std::to_string(i)] = "note" + std::to_string(i);
    main["CD_propIsNotEnough_1"] = "need %s contribution";
    main["CD_propIsNotEnough_2"] = "need %s honor, %d %s";  // only the first "%s" takes the amount
    main["CD_equipColor_3"] = "Blue";
    main["prop_name_100010"] = "Purple Key";
    lan.setTables("EN", main, json::object(), json::object());
    // Built after setTables so that the name arrays can pick up the texts set above.
    constants = std::make_unique<SharedConstants>(lan, engine::Size{640, 960});
    constants->setNoteFn([this](const std::string& t) { notes.push_back(t); });
  }
  MultiLanTables lan;
  std::unique_ptr<SharedConstants> constants;
  std::vector<std::string> notes;
};

// Contribution and honor have two texts: one with the amount when it is given, and a general one
// without it. Leaving the argument out is not the same as passing 0, which still shows "need 0
// contribution".
TEST_F(ShortageNotes, EachShowsOneNote) {
  struct Case {
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*call)(const SharedConstants&);
    const char* expected;
  };
  const Case cases[] = {
      {[](const SharedConstants& c) { c.CommonContributionNeed(35); }, "need 35 contribution"},
      {[](const SharedConstants& c) { c.CommonContributionNeed(); }, "note7"},
      {[](const SharedConstants& c) { c.CommonContributionNeed(0); }, "need 0 contribution"},
      {[](const SharedConstants& c) { c.CommonHonorNeed(120); }, "need 120 honor, %d %s"},
      {[](const SharedConstants& c) { c.CommonHonorNeed(2.5); }, "need 2.5 honor, %d %s"},
      {[](const SharedConstants& c) { c.CommonHonorNeed(); }, "note8"},
      {[](const SharedConstants& c) { c.CommonGoldNeed(); }, "note3"},
      {[](const SharedConstants& c) { c.CommonCashNeed(); }, "note4"},
      {[](const SharedConstants& c) { c.CommonMeltpointNeed(); }, "note5"},
      {[](const SharedConstants& c) { c.CommonPrestigeNeed(); }, "note6"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the size check proves exactly one note per call.
    notes.clear();
    c.call(*constants);
    ASSERT_EQ(notes.size(), 1u) << c.expected;
    EXPECT_EQ(notes[0], c.expected);
  }
}

// This object has no note function set. The calls must return quietly, and the empty list also
// shows that the slot of the fixture's object is not shared with it.
TEST_F(ShortageNotes, WithoutTheUiSlotNothingHappens) {
  SharedConstants bare(lan, engine::Size{640, 960});
  bare.CommonCashNeed();
  bare.CommonHonorNeed(3);
  EXPECT_TRUE(notes.empty());
}

TEST_F(ShortageNotes, NameTablesHoldTheTextsOfTheRunsLanguage) {
  // The arrays count from 0 and the text keys from 1, so index 2 holds CD_equipColor_3.
  EXPECT_EQ(constants->EQUIP_NAME_ARR[2], "Blue");
  EXPECT_EQ(constants->EQUIP_NAME_ARR[0], "CD_equipColor_1");  // a text the tables lack shows its key
  EXPECT_EQ(constants->KEY_NAME_ARR[1], "Purple Key");
  EXPECT_EQ(constants->BOX_NAME_ARR[2], "CD_treasureBox_3");
}

// The ratios are taken against 640 by 960. For 960x960 they are 1.5 and 1, giving 1; for 320x960
// they are 0.5 and 1, giving 0.5.
TEST(SharedConstants, CommonScaleIsTheSmallerRatio) {
  MultiLanTables lan;
  struct Case {
    engine::Size win;
    double scale;
  };
  for (const Case& c :
       {Case{{640, 960}, 1}, Case{{1280, 1920}, 2}, Case{{640, 1136}, 1}, Case{{960, 960}, 1}, Case{{320, 960}, 0.5}}) {
    SharedConstants k(lan, c.win);
    EXPECT_DOUBLE_EQ(k.COMMON_SCALE, c.scale) << c.win.width << "x" << c.win.height;
    EXPECT_EQ(k.WinSize, c.win);
  }
}

// Qualities 5 and 6 share one frame picture. Titles 100 and 113 lie just outside the tested titles
// 101 to 112 and give quality 0.
TEST(SharedConstants, QualityAndTitleTables) {
  EXPECT_STREQ(frameIconForQuality(6), "frame_yellow.png");
  EXPECT_STREQ(frameIconForQuality(5), "frame_yellow.png");
  EXPECT_STREQ(frameIconForQuality(1), "frame_grey.png");
  EXPECT_STREQ(frameIconForQuality(4), "frame_violet.png");
  EXPECT_EQ(equipColorForQuality(2), (engine::Color3{42, 25, 0}));
  EXPECT_EQ(equipColorForQuality(6), (engine::Color3{255, 215, 179}));
  struct Case {
    int title;
    int quality;
  };
  for (const Case& c : {Case{104, 4}, Case{101, 5}, Case{102, 3}, Case{112, 5}, Case{100, 0}, Case{113, 0}})
    EXPECT_EQ(titleColorQuality(c.title), c.quality) << c.title;
  EXPECT_EQ(COLOR_GRAY, COLOR_WHITE);
  EXPECT_EQ(COLOR_FNT_CommonGlowRed.r, 230);
  EXPECT_EQ(COLOR_FNT_CommonGlowRed.b, 87);
}

TEST(SharedConstants, NullMarkerIsDistinctFromAnAbsentMember) {
  json reply = json::parse(R"({"stone": null})");
  EXPECT_TRUE(reply.contains("stone"));
  EXPECT_EQ(reply["stone"], JSON_NULL);
  // contains is used because operator[] on a non-const object would insert a null member, and an
  // absent key would then look like the marker.
  EXPECT_FALSE(reply.contains("extra"));
  EXPECT_NE(json(0), JSON_NULL);
  EXPECT_NE(json::array(), JSON_NULL);
}

// The table fits 14 significant digits: 12345678901234 is written out in full, while 1e14 needs 15
// digits and takes the exponent form. Rounding noise disappears, so 0.1 + 0.2 reads "0.3", and
// minus zero loses its sign.
TEST(SharedConstants, GameNumbersInTexts) {
  struct Case {
    double v;
    const char* text;
  };
  for (const Case& c : {Case{120, "120"}, Case{0.1 + 0.2, "0.3"}, Case{2.5, "2.5"}, Case{-0.0, "0"},
                        Case{1e14, "1e+14"}, Case{12345678901234, "12345678901234"}, Case{0.05 * 3 * 100, "15"}})
    EXPECT_EQ(formatGameNumber(c.v), c.text) << c.v;
}

}  // namespace
