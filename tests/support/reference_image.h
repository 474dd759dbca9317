#pragma once
// Screenshot tests compare what they draw with a committed reference picture, tests/reference/<name>.png, where
// <name> follows the test folders ("login/road/screen"). Every comparison also writes the picture it drew to
// render/<name>.png under the build folder, to be looked at.
//
// Two pictures match when no pixel differs in any channel by more than kReferenceTolerance. A mismatch writes
// the difference picture to render/diff/<name>.png under the build folder (the drawn picture faded to grey, the
// differing pixels in red) and names both files in the failure.
//
// With CLIENT_UPDATE_REFERENCES=1 in the environment a comparison that fails (or finds no reference) writes the
// drawn picture as the new reference instead and passes; scripts/update-references does that for every
// screenshot test.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/render/renderer.h"

namespace testing_support {

// Absorbs no more than rounding between builds; a moved node or a changed text differs by far more.
inline constexpr int kReferenceTolerance = 2;

struct ImageDifference {
  long differing = 0;  // pixels with some channel beyond the tolerance
  int largest = 0;     // the largest channel difference of any pixel
  int x = -1, y = -1;  // the first differing pixel, from the top left
  engine::Image picture;  // the drawn picture faded to grey, the differing pixels in red
};

// Empty `picture` and differing = -1 when the sizes differ.
ImageDifference compareImages(const engine::Image& drawn, const engine::Image& reference, int tolerance);

// Whether the target's current frame matches tests/reference/<name>.png, its last drawing by the director drew
// no placeholder panel (a picture that no loaded sheet has) other than the frames of `placeholdersAllowed` and no
// bitmap label in the system font (its font not found): a finished screen shows its own pictures and fonts; and the
// director's running scene has no layout fault (support/layout_check.h) unless the screen is exempt.
::testing::AssertionResult matchesReference(engine::Renderer& renderer, const std::string& name,
                                            const std::set<std::string>& placeholdersAllowed = {});
::testing::AssertionResult matchesReference(const engine::Image& drawn, const std::string& name);

}  // namespace testing_support
