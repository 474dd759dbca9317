#include "engine/platform/seeds.h"

#include <ctime>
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

std::uint64_t drawTopMicros() {
  constexpr std::uint64_t kFixedMicros = 1000000;
  if (gNextFixed) return kFixedMicros;
  const double micros = static_cast<double>(std::clock()) * 1e6 / CLOCKS_PER_SEC;
  return micros >= 1 ? static_cast<std::uint64_t>(micros) : 1;
}

}  // namespace engine
