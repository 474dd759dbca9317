#include "ui/frame/frame_seams.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A seam records the builder that filled it; a second builder's fill is a wiring fault and throws, naming both,
// while a test's stand-in (plain assignment) may go over either.
TEST(FrameSeam, ASecondFillThrowsAndNamesBothFillers) {
  struct Row {
    const char* first;
    const char* second;
  };
  for (const Row& r : {Row{"login", "login"}, Row{"ui", "login"}}) {
    FrameSeam<int()> seam{"Probe"};
    EXPECT_TRUE(seam.filledBy().empty());
    seam.fill(r.first, [] { return 1; });
    EXPECT_EQ(seam.filledBy(), r.first);
    try {
      seam.fill(r.second, [] { return 2; });
      ADD_FAILURE() << "a second fill must throw";
    } catch (const std::logic_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Probe"), std::string::npos) << what;
      EXPECT_NE(what.find(std::string("filled by ") + r.first + " and again by " + r.second), std::string::npos)
          << what;
    }
    EXPECT_EQ(seam(), 1) << "the first fill stays";
  }
}

TEST(FrameSeam, ATestStandInNeitherCountsAsAFillNorIsRefused) {
  FrameSeam<int()> seam{"Probe"};
  seam = [] { return 5; };
  EXPECT_TRUE(seam.filledBy().empty());
  seam.fill("login", [] { return 6; });
  EXPECT_EQ(seam(), 6);
  seam = [] { return 7; };
  EXPECT_EQ(seam(), 7);
  EXPECT_EQ(seam.filledBy(), "login");
}

TEST(FrameSeam, AnEmptySeamAnswersItsDefault) {
  FrameSeam<int()> seam{"Probe"};
  EXPECT_FALSE(seam);
  EXPECT_EQ(seam(), 0);
}

}  // namespace
