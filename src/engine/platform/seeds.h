#pragma once
// Seeds for the generators whose draws a player should not be able to foresee (the marquee's order of system
// notices, the guide's pick among its hints, a suggested character name). They come from the system's random
// device, except in a run that must replay its draws exactly (a fuzz target plays an input twice and compares):
// that run fixes them, and every generator seeded after gets the next number of a count that starts at the base.
#include <cstdint>
#include <optional>

namespace engine {

std::uint32_t freshSeed();
// From now on freshSeed() hands out base, base + 1, ...; nullopt goes back to the random device.
void fixSeeds(std::optional<std::uint32_t> base);
// The top of a draw that grows with the run: the processor time used so far, in microseconds, at least 1. A run
// whose seeds are fixed reads a fixed count instead (the processor time differs from play to play), so that its
// draws replay too.
std::uint64_t drawTopMicros();

}  // namespace engine
