#include "support/reference_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "support/layout_check.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// An unset variable, an empty value and "0" all mean no rewriting; any other value turns it on.
bool updating() {
  const char* env = std::getenv("CLIENT_UPDATE_REFERENCES");
  return env && *env && std::string(env) != "0";
}

fs::path referencePath(const std::string& name) { return sourceDir() / "tests" / "reference" / (name + ".png"); }

std::optional<engine::Image> readPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return engine::decodeImage(bytes);
}

// Names may hold slashes ("login/road/screen"), so the folders in between are created first.
bool writePng(const engine::Image& image, const fs::path& path) {
  fs::create_directories(path.parent_path());
  return engine::savePng(image, path.string());
}

::testing::AssertionResult rewrite(const engine::Image& drawn, const fs::path& reference, const std::string& why) {
  if (!writePng(drawn, reference)) return ::testing::AssertionFailure() << "cannot write " << reference.string();
  std::printf("reference rewritten (%s): %s\n", why.c_str(), reference.string().c_str());
  return ::testing::AssertionSuccess();
}

}  // namespace

ImageDifference compareImages(const engine::Image& drawn, const engine::Image& reference, int tolerance) {
  ImageDifference d;
  if (drawn.width != reference.width || drawn.height != reference.height) {
    d.differing = -1;
    return d;
  }
  // Copying the drawing gives the picture its size; the loop then overwrites each pixel.
  d.picture = drawn;
  const size_t pixels = static_cast<size_t>(drawn.width) * drawn.height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* a = &drawn.rgba[i * 4];
    const uint8_t* b = &reference.rgba[i * 4];
    int worst = 0;
    // The channel furthest off decides for the pixel, alpha included. With a tolerance of 2, a
    // difference of 2 passes and 3 counts.
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    d.largest = std::max(d.largest, worst);
    uint8_t* out = &d.picture.rgba[i * 4];
    if (worst > tolerance) {
      // Only the first hit sets x and y, because the count is still 0 then. In a picture 640 wide,
      // pixel 1285 gives x 5, y 2.
      if (d.differing++ == 0) {
        d.x = static_cast<int>(i % drawn.width);
        d.y = static_cast<int>(i / drawn.width);
      }
      out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
    } else {
      // Squeezes the colour sum into a pale band: black gives 160, white 160 + 765 / 12 = 223, so
      // the value fits a byte and red stands out.
      const auto grey = static_cast<uint8_t>(160 + (int(a[0]) + a[1] + a[2]) / 12);
      out[0] = out[1] = out[2] = grey, out[3] = 255;
    }
  }
  return d;
}

::testing::AssertionResult matchesReference(engine::Renderer& renderer, const std::string& name,
                                            const std::set<std::string>& placeholdersAllowed) {
  // This check and the layout check return before any picture is written, so update mode cannot
  // store a screen that fails them.
  const std::string standIns = engine::standInsDrawn(placeholdersAllowed);
  if (!standIns.empty()) return ::testing::AssertionFailure() << name << " draws " << standIns;
  if (const engine::Scene* scene = engine::director().getRunningScene()) {
    std::string faults;
    for (const std::string& fault : layoutFaults(*scene)) faults += "\n  " + fault;
    // An exempt screen has its faults printed and still goes on to the picture comparison.
    if (const char* why = layoutCheckExemption(name); why && !faults.empty()) {
      std::printf("layout faults of %s, not failed (%s):%s\n", name.c_str(), why, faults.c_str());
    } else if (!faults.empty()) {
      return ::testing::AssertionFailure() << name << " has layout faults:" << faults;
    }
  }
  auto drawn = renderer.readPixels();
  if (!drawn || drawn->empty()) return ::testing::AssertionFailure() << "the target of " << name << " has no pixels";
  return matchesReference(*drawn, name);
}

::testing::AssertionResult matchesReference(const engine::Image& drawn, const std::string& name) {
  const fs::path out = binaryDir() / "render" / (name + ".png");
  // Saved before the reference is looked up, so the drawing is there to look at even when the
  // comparison fails.
  if (!writePng(drawn, out)) return ::testing::AssertionFailure() << "cannot write " << out.string();
  const fs::path reference = referencePath(name);
  const auto expected = readPng(reference);
  if (!expected) {
    if (updating()) return rewrite(drawn, reference, "new");
    return ::testing::AssertionFailure() << "no reference picture " << reference.string() << " for " << out.string()
                                         << " (scripts/update-references writes it)";
  }
  const ImageDifference d = compareImages(drawn, *expected, kReferenceTolerance);
  if (d.differing == 0) return ::testing::AssertionSuccess();
  // Comes before the size test, so a reference of another size is rewritten as well.
  if (updating()) return rewrite(drawn, reference, "changed");
  // With differing sizes the difference picture is empty, so this returns before the write below.
  if (d.differing < 0)
    return ::testing::AssertionFailure() << out.string() << " is " << drawn.width << "x" << drawn.height << ", "
                                         << reference.string() << " is " << expected->width << "x"
                                         << expected->height;
  const fs::path diff = binaryDir() / "render" / "diff" / (name + ".png");
  writePng(d.picture, diff);
  return ::testing::AssertionFailure() << d.differing << " pixels of " << out.string() << " differ from "
                                       << reference.string() << " by more than " << kReferenceTolerance
                                       << " (largest " << d.largest << ", first at x " << d.x << " y " << d.y
                                       << " from the top left); difference picture: " << diff.string()
                                       << "; if the change is meant, scripts/update-references rewrites it";
}

}  // namespace testing_support
