#include "engine/platform/seeds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A run that replays its draws fixes the seeds: each generator seeded after gets the next of a count from the
// base, and fixing them again starts the count again, so a world set up twice seeds its generators alike.
TEST(Seeds, FixedSeedsCountFromTheBaseAndStartAgainWhenFixedAgain) {
  engine::fixSeeds(7);
  const std::vector<std::uint32_t> first{engine::freshSeed(), engine::freshSeed(), engine::freshSeed()};
  EXPECT_EQ(first, (std::vector<std::uint32_t>{7, 8, 9}));
  engine::fixSeeds(7);
  EXPECT_EQ(engine::freshSeed(), 7u);
  engine::fixSeeds(std::nullopt);
  // Back on the random device: two seeds in a row that both follow the count would be a count still running.
  const std::uint32_t a = engine::freshSeed(), b = engine::freshSeed();
  EXPECT_FALSE(a == 8 && b == 9);
}

}  // namespace
