// The five companion growth popups as a player sees them, on companion 1 of the screenshots' level-36 player.
#include <gtest/gtest.h>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/refresh/hero_skill_layer.h"
#include "companions/starup/hero_starup_layer.h"
#include "companions/training/hero_train_layer.h"

namespace {

using companiontest::GrowthScreenshots;
using nlohmann::json;

// Brings a growth popup into a chosen state by button presses and recorded replies, then has shoot
// compare the canvas with the stored picture of that name. Changes to a record come before
// showFirst, because the page and the popup draw from it; companion 1 is the record with id 11.
// The bag holds three pill stacks of different sizes for the pictures that show pills.
class GrowthPictures : public GrowthScreenshots {
 protected:
  json props() override {
    return json::array({bagtest::stack(80, 100300, 7), bagtest::stack(81, 100301, 4), bagtest::stack(82, 100303, 2)});
  }
};

TEST_F(GrowthPictures, TrainingWithAProposal) {
  showFirst();
  press(page().mHeroButtonTrain);
  HeroTrainLayer* popup = top<HeroTrainLayer>();
  ASSERT_NE(popup, nullptr);
  press(popup->kindButtons[0]);
  // The picture is taken with the reply in and btSave not pressed, so the new points still stand
  // as a proposal.
  answer(ok({{"use_type", "gold"}, {"use_num", 18000}, {"attr", {{"str", 12}, {"int", 0}, {"agi", 5}, {"sta", 9}}}}));
  shoot("training/hero_training");
}

TEST_F(GrowthPictures, SkillRefreshWithOneLock) {
  showFirst();
  press(page().btHeroSkill[1]);
  HeroSkillLayer* popup = top<HeroSkillLayer>();
  ASSERT_NE(popup, nullptr);
  press(popup->rows[0]->btChoose);
  shoot("refresh/hero_skill_refresh");
}

TEST_F(GrowthPictures, StarUpWithPillsPutIn) {
  (*hero(11))["star_level"] = 2;
  showFirst();
  press(page().mHeroButtonStarup);
  HeroStarupLayer* popup = top<HeroStarupLayer>();
  ASSERT_NE(popup, nullptr);
  press(popup->ownButtons[1]);
  press(popup->ownButtons[0]);
  shoot("starup/hero_starup");
}

TEST_F(GrowthPictures, PillMergeOnTheBasePill) {
  // Opened straight from the fixture's deps without showing the companion page; nullopt names no
  // pill, and the popup then starts on the base one.
  ASSERT_NE(PillMergePopup::open(deps, std::nullopt), nullptr);
  shoot("pills/pill_merge");
}

TEST_F(GrowthPictures, AurasOfASixStarCompanion) {
  (*hero(11))["star_level"] = 6;
  (*hero(11))["aura"] = {1, 0, 0};
  showFirst();
  press(page().mHeroButtonAura);
  HeroAuraLayer* popup = top<HeroAuraLayer>();
  ASSERT_NE(popup, nullptr);
  press(popup->button[1]);
  shoot("auras/hero_auras");
}

}  // namespace
