#pragma once
// The screenshot checks' look at the scene behind the picture, for faults that a picture comparison keeps once they
// are in the reference: a label whose text leaves its panel (the nearest board, a Scale9Sprite, among its
// ancestors), a label whose text a board from elsewhere in the same piece of the scene (the main frame, or one
// popup) overlaps as a player sees it (a board drawn after it covers part of the text; the text stands across
// the edge of a board drawn before it), a label that reaches under the tab bar (drawn before the main frame's
// bottom bar and overlapping it), and a button that stands partly outside the screen. What a clipping list hides
// is not counted: a label or a button is judged by the part of it that its lists' views let through. Each fault
// names the node.
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace testing_support {

// More than this many design pixels past an edge is a fault; less is rounding and outlines.
inline constexpr float kLayoutSlack = 1.5f;

// The faults of the tree under root, in drawing order; empty when it has none.
std::vector<std::string> layoutFaults(const engine::Node& root);

// The reference screens known to fail the check while their screens are being mended, each with why; their faults
// are printed and not failed. Null for every other screen, which must pass. The one list of exemptions.
const char* layoutCheckExemption(const std::string& referenceName);

}  // namespace testing_support
