// The comparison behind every screenshot test: which pixels count as different, where the first one is, and
// what the difference picture shows.
#include "support/reference_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using testing_support::compareImages;

// Appends four bytes per pixel, so the buffer ends up w * h * 4 long, the row by row layout that
// setPixel indexes into.
engine::Image filled(int w, int h, engine::Color4 c) {
  engine::Image img;
  img.width = w;
  img.height = h;
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, c.a});
  return img;
}

void setPixel(engine::Image& img, int x, int y, engine::Color4 c) {
  // Four bytes per pixel, rows from the top: (2, 1) in a picture 4 wide starts at byte (1 * 4 + 2)
  // * 4 = 24. The caller keeps x and y inside the picture, as nothing here checks them.
  uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

TEST(ReferenceComparison, CountsThePixelsBeyondTheToleranceInAnyChannel) {
  struct Case {
    const char* what;
    engine::Color4 changed;  // pixel (2, 1) of a 4x3 picture of {100, 100, 100, 255}
    long differing;
    // The largest gap in one channel, reported even when it is within the tolerance and no pixel
    // counts as different.
    int largest;
  };
  // With a tolerance of 2, a gap of exactly 2 still matches and a gap of 3 does not. The second
  // case moves all four channels by 2, 2, 1 and 1: the gaps are not added up, so nothing differs
  // and the largest is 2.
  const Case cases[] = {
      {"the same", {100, 100, 100, 255}, 0, 0},
      {"within the tolerance", {102, 98, 101, 254}, 0, 2},
      {"red beyond it", {103, 100, 100, 255}, 1, 3},
      {"blue far beyond it", {100, 100, 0, 255}, 1, 100},
      {"only the alpha", {100, 100, 100, 0}, 1, 255},
  };
  const engine::Image reference = filled(4, 3, {100, 100, 100, 255});
  for (const Case& c : cases) {
    engine::Image drawn = reference;
    setPixel(drawn, 2, 1, c.changed);
    const auto d = compareImages(drawn, reference, 2);
    EXPECT_EQ(d.differing, c.differing) << c.what;
    EXPECT_EQ(d.largest, c.largest) << c.what;
    // A position and a red mark are expected only where a pixel counts as different.
    if (c.differing > 0) {
      EXPECT_EQ(d.x, 2) << c.what;
      EXPECT_EQ(d.y, 1) << c.what;
      EXPECT_EQ(d.picture.pixel(2, 1), (engine::Color4{255, 0, 0, 255})) << c.what;
      // Pixel (0, 0) is never changed, so it shows how a match is drawn; its red must stay below
      // 255 to stand apart from the mark.
      const engine::Color4 same = d.picture.pixel(0, 0);
      EXPECT_EQ(same.r, same.g) << c.what << ": matching pixels are grey";
      EXPECT_NE(same.r, 255) << c.what;
    }
  }
}

TEST(ReferenceComparison, TheFirstDifferenceIsTheTopmostThenLeftmost) {
  const engine::Image reference = filled(5, 4, {0, 0, 0, 255});
  engine::Image drawn = reference;
  setPixel(drawn, 4, 3, {255, 255, 255, 255});
  setPixel(drawn, 1, 2, {255, 255, 255, 255});
  setPixel(drawn, 3, 2, {255, 255, 255, 255});
  const auto d = compareImages(drawn, reference, 2);
  EXPECT_EQ(d.differing, 3);
  EXPECT_EQ(d.x, 1);
  EXPECT_EQ(d.y, 2);
}

TEST(ReferenceComparison, PicturesOfDifferentSizesNeverMatch) {
  // Both pictures hold 12 pixels and equally long buffers, so only comparing width and height
  // tells them apart. The count is -1 because 0 would read as a match.
  const auto d = compareImages(filled(4, 3, {0, 0, 0, 255}), filled(3, 4, {0, 0, 0, 255}), 2);
  EXPECT_EQ(d.differing, -1);
  EXPECT_TRUE(d.picture.empty());
}

// A whole comparison in a tree of its own: no reference yet, the rewrite on request, then a changed picture.
class ReferenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's trees; the
    // removal that follows clears what an earlier process with the same id may have left.
    root = fs::temp_directory_path() / ("reference_files_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src");
    fs::create_directories(root / "build");
    ::setenv("CLIENT_SOURCE_DIR", (root / "src").c_str(), 1);
    ::setenv("CLIENT_BINARY_DIR", (root / "build").c_str(), 1);
    ::unsetenv("CLIENT_UPDATE_REFERENCES");
  }
  // The variables belong to the whole process, so they are unset here lest later tests look into
  // the removed tree.
  void TearDown() override {
    ::unsetenv("CLIENT_SOURCE_DIR");
    ::unsetenv("CLIENT_BINARY_DIR");
    ::unsetenv("CLIENT_UPDATE_REFERENCES");
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(ReferenceFiles, AMismatchWritesTheDifferenceAndTheRewriteIsOnRequestOnly) {
  // References live in the source tree, drawn and difference pictures in the build tree. SetUp
  // makes only the two roots, so the nested folders have to come from the comparison itself.
  const fs::path reference = root / "src/tests/reference/sub/group/screen.png";
  const fs::path drawnFile = root / "build/render/sub/group/screen.png";
  const fs::path diffFile = root / "build/render/diff/sub/group/screen.png";
  engine::Image drawn = filled(8, 6, {20, 40, 60, 255});

  // Without a reference the check fails but still saves the drawn picture, and it does not create
  // the reference by itself.
  auto missing = testing_support::matchesReference(drawn, "sub/group/screen");
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("scripts/update-references"), std::string::npos) << missing.message();
  EXPECT_TRUE(fs::exists(drawnFile));
  EXPECT_FALSE(fs::exists(reference));

  ::setenv("CLIENT_UPDATE_REFERENCES", "1", 1);
  EXPECT_TRUE(testing_support::matchesReference(drawn, "sub/group/screen"));
  ASSERT_TRUE(fs::exists(reference));
  ::setenv("CLIENT_UPDATE_REFERENCES", "0", 1);
  EXPECT_TRUE(testing_support::matchesReference(drawn, "sub/group/screen"));
  EXPECT_FALSE(fs::exists(diffFile));

  // Red goes from 20 to 200 in one pixel, far beyond a small tolerance. The update variable is
  // still "0" here, so the failure below also shows that "0" does not ask for a rewrite.
  setPixel(drawn, 5, 4, {200, 40, 60, 255});
  auto changed = testing_support::matchesReference(drawn, "sub/group/screen");
  EXPECT_FALSE(changed);
  const std::string message = changed.message();
  EXPECT_NE(message.find("1 pixels"), std::string::npos) << message;
  EXPECT_NE(message.find(diffFile.string()), std::string::npos) << message;
  EXPECT_NE(message.find(reference.string()), std::string::npos) << message;
  ASSERT_TRUE(fs::exists(diffFile));

  // The reference is left alone until a rewrite is asked for.
  EXPECT_FALSE(testing_support::matchesReference(drawn, "sub/group/screen"));
  ::setenv("CLIENT_UPDATE_REFERENCES", "1", 1);
  EXPECT_TRUE(testing_support::matchesReference(drawn, "sub/group/screen"));
  ::unsetenv("CLIENT_UPDATE_REFERENCES");
  // With the variable gone, this passes only if the call before really stored the changed picture
  // as the reference.
  EXPECT_TRUE(testing_support::matchesReference(drawn, "sub/group/screen"));
}

}  // namespace
