// A picture of the companion page.
#include <gtest/gtest.h>

#include "companions/companions_fixture.h"

namespace {

using companiontest::CompanionScreenshots;

TEST_F(CompanionScreenshots, TheCompanionPageOfTheFightingCompanion) {
  openHeroes();
  shoot("roster/hero_page");
}

}  // namespace
