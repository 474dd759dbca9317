#include "engine/platform/seeds.h"

#include <random>

namespace engine {

namespace {
// Read and written on the main thread only, as the generators it seeds are.
std::optional<std::uint32_t> gNextFixed;
}  // namespace

std::uint32_t freshSeed() {
  if (gNextFixed) return (*gNextFixed)++;
  return std::random_device{}();
}

void fixSeeds(std::optional<std::uint32_t> base) { gNextFixed = base; }

}  // namespace engine
