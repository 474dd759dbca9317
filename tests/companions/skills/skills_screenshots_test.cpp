// A picture of the skill tab.
#include <gtest/gtest.h>

#include "companions/companions_fixture.h"

namespace {

using companiontest::CompanionScreenshots;

TEST_F(CompanionScreenshots, TheSkillTabWithThreeSkillsAndAnEmptySlot) {
  openSkills();
  shoot("skills/skill_tab");
}

}  // namespace
