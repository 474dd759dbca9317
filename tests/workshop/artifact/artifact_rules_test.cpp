// The rules of feeding and transfer apart from the screens: the experience a kind has taken in, the fed
// experience and the feed's silver, which items may be fed (the other bonus field absent, null or present), which
// items may receive a transfer, the transfer's silver, and the bonuses the target will carry.
#include "workshop/artifact/artifact_rules.h"

#include <gtest/gtest.h>

#include "core/data/game_data.h"

namespace {

using nlohmann::json;
using namespace artifact;

// A record that carries neither kind, is unlocked and holds no gem, so each case changes just the
// property it is about. Both bonus fields are present but null; without() makes the absent form.
json plain(double id) {
  return {{"id", id}, {"prop_id", 200100}, {"obj", 0}, {"stone", nullptr}, {"locked", 0}, {"master", nullptr},
          {"glyph", nullptr}};
}
// The record comes in by value, so the caller's copy stays as it was. The glyph field is left
// alone, which lets the helpers nest: glyph(master(plain(1))) carries both kinds, each with its
// own level and experience.
json master(json e, double level = 1, double exp = 0) {
  e["master"] = {{"damage", 0.05}};
  e["master_level"] = level;
  e["master_exp"] = exp;
  return e;
}
// One attribute is a fraction and the other a whole amount, so the bonus lines below have both a
// percentage and a flat figure to print.
json glyph(json e, double level = 1, double exp = 0) {
  e["glyph"] = {{"hp", 0.02}, {"arp", 3}};
  e["glyph_level"] = level;
  e["glyph_exp"] = exp;
  return e;
}
// Removes the key itself, where plain() leaves it null: the rules have to read both forms as "no
// bonus".
json without(json e, const char* field) {
  e.erase(field);
  return e;
}

// The needs 1, 3, 5... add up to squares, so the total at level n is (n - 1) squared plus the
// experience within the level. Level 4 with 6: 9 + 6 = 15 taken in, and 6 of the 7 needed is 600/7
// percent.
TEST(ArtifactExperience, LevelNNeedsTwoNMinusOneAndTheTotalSinceLevelOneFollows) {
  struct Case {
    double level, exp;
    double toRise, takenIn, percent;
  };
  const Case cases[] = {
      {1, 0, 1, 0, 0}, {2, 0, 3, 1, 0}, {2, 2, 3, 3, 200.0 / 3}, {3, 2, 5, 6, 40},
      {4, 6, 7, 15, 600.0 / 7}, {5, 0, 9, 16, 0}, {0, 0, 1, 0, 0},  // a level below 1 counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expToRise(c.level), c.toRise) << c.level;
    EXPECT_EQ(expTakenIn(c.level, c.exp), c.takenIn) << c.level << " " << c.exp;
    // Thirds and sevenths have no exact binary value, hence the tolerant comparison; the two
    // figures above are whole numbers and must match exactly.
    EXPECT_DOUBLE_EQ(expPercent(c.level, c.exp), c.percent) << c.level << " " << c.exp;
  }
}

TEST(ArtifactFeed, FedExperienceCountsEachSharedKindAndTheCostIsLSquaredXTimes100) {
  struct Case {
    const char* what;
    json main, fed;
    double x;
  };
  // A kind that both items carry brings what the fed item has taken in plus 1. Level 3 with 2
  // gives 4 + 2 + 1 = 7; in the third row the artifact gives 1 + 1 + 1 = 3 and the glyph 4 + 0 + 1
  // = 5.
  const Case cases[] = {
      {"artifact 3 exp 2 to an artifact", master(plain(1)), master(plain(2), 3, 2), 7},
      {"artifact 1 exp 0 adds exactly 1", master(plain(1)), master(plain(2)), 1},
      {"both kinds to both kinds add both totals", glyph(master(plain(1))), glyph(master(plain(2), 2, 1), 3, 0), 3 + 5},
      {"a glyph-only main item counts only the glyph", glyph(plain(1)), glyph(master(plain(2), 4), 2, 2), 4},
      {"no shared kind brings nothing", master(plain(1)), glyph(plain(2), 5), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fedExperience(c.main, c.fed), c.x) << c.what;
  // The first argument is the level that gets squared: at 50 the cost is 2500 * 7 * 100 = 1750000.
  // With no experience to gain the cost is 0 even at a higher level.
  EXPECT_EQ(feedCost(1, 7), 700);
  EXPECT_EQ(feedCost(50, 7), 700 * 2500);
  EXPECT_EQ(feedCost(10, 0), 0);
}

TEST(ArtifactFeed, KindsMatchWhetherTheOtherFieldIsAbsentNullOrPresent) {
  // The main item in its possible shapes: the missing kind as null, as an absent key, and both
  // kinds present.
  const json artifactNull = master(plain(1));
  const json artifactAbsent = without(master(plain(1)), "glyph");
  const json glyphAbsent = without(glyph(plain(1)), "master");
  const json both = glyph(master(plain(1)));
  struct Case {
    const char* what;
    json main, item;
    bool feeds;
  };
  // One shared kind is enough, even if the item carries another one as well. From the main item's
  // own row on, each refused item does share the artifact, so the refusal comes from its id, its
  // lock or its gem alone.
  const Case cases[] = {
      {"artifact main, glyph null: an artifact", artifactNull, master(plain(2)), true},
      {"artifact main, glyph absent: an artifact", artifactAbsent, master(plain(2)), true},
      {"artifact main, glyph absent: an artifact whose glyph is absent too", artifactAbsent,
       without(master(plain(2)), "glyph"), true},
      {"artifact main, glyph absent: both kinds", artifactAbsent, glyph(master(plain(2))), true},
      {"artifact main, glyph absent: a glyph only", artifactAbsent, glyph(plain(2)), false},
      {"glyph main, artifact absent: a glyph", glyphAbsent, glyph(plain(2)), true},
      {"glyph main, artifact absent: an artifact only", glyphAbsent, master(plain(2)), false},
      {"both kinds: an artifact only", both, master(plain(2)), true},
      {"both kinds: a glyph only", both, glyph(plain(2)), true},
      {"both kinds: a plain item", both, plain(2), false},
      {"the main item itself", artifactNull, master(plain(1)), false},
      {"a locked item", artifactNull, [] { json e = master(plain(2)); e["locked"] = 1; return e; }(), false},
      {"an item with a gem", artifactNull, [] { json e = master(plain(2)); e["stone"] = {101101}; return e; }(), false},
      {"an item with an empty gem list", artifactNull, [] { json e = master(plain(2)); e["stone"] = json::array(); return e; }(), true},
      {"an item with the gem field absent", artifactNull, without(master(plain(2)), "stone"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(canFeed(c.main, c.item), c.feeds) << c.what;
}

TEST(ArtifactTransfer, TheCostFollowsTheLevelsOfBothItemsAndEachKindThatMoves) {
  struct Case {
    const char* what;
    json source, target;
    double lv1, lv2, cost;
  };
  // The 85 is 40 + 45, the source's static level plus the a that the rows below name, so part is
  // 42500 + 2500 = 45000.
  const double part = 1000 * 85 / 2.0 + 2500;
  // Each moving kind is charged by the square of its level on the source. The first row is (45000
  // * 9 + 10000) * 2 = 830000 for the artifact and (45000 * 4 + 10000) * 2 = 380000 for the glyph.
  // When the target's static level is not above the source's, only the flat 10000 is left, so
  // levels 9 and 7 make no difference there.
  const Case cases[] = {
      {"40 -> 50, artifact 3 and glyph 2", glyph(master(plain(1), 3), 2), plain(2), 40, 50,
       (part * 9 + 10000) * 2 + (part * 4 + 10000) * 2},
      {"40 -> 41, artifact 1: a = 36", master(plain(1)), plain(2), 40, 41, (1000 * 76 / 2.0 + 2500) * 1 + 10000},
      {"1 -> 5, artifact 1: a = 1", master(plain(1)), plain(2), 1, 5, (1000 * 2 / 2.0 + 2500) + 10000},
      {"a target not above the source: 10000 a kind", glyph(master(plain(1), 9), 7), plain(2), 50, 40, 20000},
      {"equal static levels", master(plain(1), 4), plain(2), 30, 30, 10000},
      {"a target with an artifact: only the glyph is charged", glyph(master(plain(1), 3), 2), master(plain(2)), 40, 50,
       (part * 4 + 10000) * 2},
      {"nothing moves", master(plain(1), 3), master(plain(2)), 40, 50, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(transferCost(c.source, c.target, c.lv1, c.lv2), c.cost) << c.what;
}

TEST(ArtifactTransfer, ATargetLiesInTheSourcesPlaceAndLacksAKindItCarries) {
  const json source = glyph(master(plain(1)));
  // The last two arguments are the places of source and target; they must be equal before a
  // missing kind counts.
  EXPECT_TRUE(canReceive(source, plain(2), 1, 1));
  EXPECT_TRUE(canReceive(source, master(plain(2)), 1, 1)) << "it lacks the glyph";
  EXPECT_FALSE(canReceive(source, glyph(master(plain(2))), 1, 1)) << "it lacks nothing";
  EXPECT_FALSE(canReceive(source, plain(2), 1, 2)) << "another place";
  EXPECT_FALSE(canReceive(source, source, 1, 1)) << "the source itself";
  EXPECT_TRUE(canReceive(without(master(plain(1)), "glyph"), without(plain(2), "master"), 1, 1))
      << "an absent field is no bonus";
}

TEST(ArtifactTransfer, TheResultShowsPerKindTheSourcesLinesWhereItMovesAndTheTargetsOwnElse) {
  const RunView none;  // no texts: a key shows as itself
  const json source = glyph(master(plain(1), 3), 2);
  const std::vector<std::string> sourceLines = {"attr_artifact_damage +15%", "attr_artifact_hp +4%",
                                                "attr_artifact_arp +6"};
  // Each line is the base value times the kind's level: 0.05 * 3, 0.02 * 2 and 3 * 2.
  EXPECT_EQ(bonusLines(none, source), sourceLines) << "0.05 at level 3 prints as 15; penetration is flat";
  // Without a target the result is simply the source's own lines.
  EXPECT_EQ(transferResultLines(none, source, nullptr), sourceLines);
  // This target keeps its own artifact, 0.05 * 2 = 10%, although the source's is higher; only the
  // glyph lines come from the source.
  const json target = master(plain(2), 2);
  EXPECT_EQ(transferResultLines(none, source, &target),
            (std::vector<std::string>{"attr_artifact_damage +10%", "attr_artifact_hp +4%", "attr_artifact_arp +6"}));
  const json neither = plain(3);
  EXPECT_TRUE(transferResultLines(none, neither, &target).size() == 1) << "the target's own artifact only";
}

TEST(ArtifactPicker, TheSelectionKeepsItsOrderUpToItsLimit) {
  PickerSelection feed;
  feed.reset(EATEQUIP_MAX, {plain(9)});  // a starting record that has no row stays chosen
  // Record 9 holds the first position, so 1 to 5 fill the rest and 6 is turned away.
  // checkHasSelect gives the position counted from 1, or 0 for a record that is not chosen.
  for (double id = 1; id <= 6; ++id) feed.toggle(plain(id));
  EXPECT_EQ(feed.records().size(), 6u) << "the sixth candidate found the limit";
  EXPECT_EQ(feed.checkHasSelect(plain(9)), 1);
  EXPECT_EQ(feed.checkHasSelect(plain(5)), 6);
  EXPECT_EQ(feed.checkHasSelect(plain(6)), 0);
  feed.toggle(plain(7));
  EXPECT_EQ(feed.checkHasSelect(plain(7)), 0) << "a tap at the limit does nothing";
  // Toggling a chosen record takes it out, which leaves 9, 1, 3, 4, 5 and frees the last position
  // for 7.
  feed.toggle(plain(2));
  EXPECT_EQ(feed.checkHasSelect(plain(3)), 3) << "the records after it move up (it stood fourth)";
  feed.toggle(plain(7));
  EXPECT_EQ(feed.checkHasSelect(plain(7)), 6);

  PickerSelection target;
  // With a limit of 1 a new record pushes the old one out, where the larger limit refuses it.
  target.reset(1, {plain(9)});
  target.toggle(plain(1));
  EXPECT_EQ(target.records(), std::vector<json>{plain(1)}) << "another row replaces the choice";
  target.toggle(plain(2));
  EXPECT_EQ(target.records(), std::vector<json>{plain(2)});
  target.toggle(plain(2));
  EXPECT_TRUE(target.records().empty()) << "the ticked row again leaves no target";
}

TEST(ArtifactPicker, TransferCandidatesComeFromTheBagAndEveryWearerBestFirst) {
  GameData data;
  // The place comes from this table through prop_id: 200100 and 200102 share place 1, while 201100
  // lies in place 2.
  data.setGameDataTable({{"prop",
                          json::array({{{"id", 200100}, {"level", 1}, {"place", 1}, {"ptype", 7}},
                                       {{"id", 200102}, {"level", 20}, {"place", 1}, {"ptype", 7}},
                                       {{"id", 201100}, {"level", 1}, {"place", 2}, {"ptype", 7}}})}});
  const json source = master(plain(1));
  // The grade is the same throughout, so the score alone decides the expected order.
  auto scored = [](json e, double score, int propId = 200100) {
    e["score"] = score;
    e["grade"] = 1;
    e["prop_id"] = propId;
    return e;
  };
  // A lock or a gem bars an item from being fed, but not from receiving a transfer.
  json locked = scored(plain(3), 20);
  locked["locked"] = 1;
  json gemmed = scored(plain(4), 40);
  gemmed["stone"] = {101101};
  // The records to be left out score 99, 70 and 50, above every valid candidate, so one that
  // slipped through would head the list. Two heroes wear something, which shows that more than one
  // wearer's list is read.
  const json document = {
      {"bag_equip", json::array({scored(source, 99), scored(plain(2), 10), locked, scored(plain(5), 50, 201100),
                                 scored(master(plain(6)), 70)})},
      {"equip", {{"hero_1", json::array({scored(plain(7), 30, 200102)})}, {"hero_11", json::array({gemmed})}}}};
  // The order matters as much as the content: scores 40, 30, 20 and 10 give 4, 7, 3, 2, with worn
  // and bag items mixed.
  std::vector<double> ids;
  for (const json& e : transferCandidates(data, document, source, 1)) ids.push_back(e["id"].get<double>());
  // Never the source, another place (5) or one that carries the kind already (6); locked, gemmed and worn ones too.
  EXPECT_EQ(ids, (std::vector<double>{4, 7, 3, 2}));
}

}  // namespace
