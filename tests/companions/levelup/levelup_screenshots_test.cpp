// A picture of the skill level-up popup.
#include <gtest/gtest.h>

#include "companions/companions_fixture.h"

namespace {

using companiontest::CompanionScreenshots;

TEST_F(CompanionScreenshots, TheSkillLevelUpPopup) {
  openSkills();
  press(skills().mSkillLevelupBtn);
  shoot("levelup/skill_levelup");
}

}  // namespace
