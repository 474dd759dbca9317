#pragma once
// libFuzzer's custom mutator for the screen targets' inputs (fuzz_input.h). One change per call: the step bytes
// through libFuzzer's own byte mutations, or one reply section: its bytes likewise, its status, or its JSON read
// and changed as a server could change it — a value dropped, given another type, an odd number or text, a key
// renamed (to a huge number among others), a list grown or an object given many keys (up to hundreds of
// thousands, through the short forms), a value buried deep or copied from elsewhere.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace fuzzsupport {

std::size_t mutateInput(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed);

// The slots a target's world is built from: a change to one of their sections costs a new world, so they are
// chosen a quarter as often as the others.
void setBuildSlots(std::set<std::string> slots);

}  // namespace fuzzsupport
