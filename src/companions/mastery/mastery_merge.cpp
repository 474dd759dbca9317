// The fusion tab of the mastery popup: up to five books of one level in the slots, the chance line, the warning
// before fusing a book the player still needs, "skill/fusion" with the slots' spin, and its result.
#include <string>

#include "companions/mastery/skill_mastery_layer.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

void SkillMasteryLayer::mergerInit() {
  for (size_t i = 0; i < btMergeLv.size(); ++i)
    btMergeLv[i]->setTitle(engine::Button::State::Normal, formatTextOf(deps_.text("skill_desc29"), static_cast<int>(i + 1)));
  btFuse->setTitle(engine::Button::State::Normal, deps_.text("skill_desc30"));
  lbTitle02->setString(deps_.khText("title_prompt"));
  lbDesc02->setString(deps_.text("skill_desc31"));
  btCancel02->setTitle(engine::Button::State::Normal, deps_.text("button_cancel"));
  btOk02->setTitle(engine::Button::State::Normal, deps_.text("button_ok"));
  merge_count = 0;
  changeBookLevel_merge(1);
}

void SkillMasteryLayer::stopSpin() {
  imBack->stopAllActions();
  imBack->setRotation(0);
}

void SkillMasteryLayer::lockFusion(bool locked) {
  fusing_ = locked;
  for (size_t i = 0; i < btMergeLv.size(); ++i) btMergeLv[i]->setEnabled(!locked && static_cast<int>(i + 1) != BookLevel);
  for (engine::Button* b : btSprite) b->setEnabled(!locked);
  btFuse->setEnabled(!locked);
}

void SkillMasteryLayer::changeBookLevel_merge(int m) {
  for (engine::Sprite* s : bookIcoArr) s->setVisible(false);
  BookLevel = m;
  stopSpin();
  // A fusion that had not gone out yet is stopped with the spin; the buttons are free again.
  lockFusion(false);
  UserInfo* i = info();
  bookData = i ? i->getBookList(m) : json::array();
  const GameData* data = gameData();
  merge_count = 0;
  for (size_t k = 0; k < bookIcoArr.size(); ++k) {
    if (k >= bookData.size()) {
      bookLbArr[k]->setString("");
      continue;
    }
    const double propId = jsonx::numberOr(bookData[k], "prop_id", 0);
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    bookIcoArr[k]->setSpriteFrame(bookFrame(data, propId));
    bookIcoArr[k]->setVisible(true);
    bookLbArr[k]->setString(row ? deps_.text(jsonx::textOr(*row, "name")) : std::string());
    ++merge_count;
  }
  drawChanceLine();
}

void SkillMasteryLayer::drawChanceLine() { lbMergeDesc->setString(chanceLine(deps_, BookLevel, merge_count)); }

void SkillMasteryLayer::onClickMergeLv(engine::Node& sender) {
  const int k = sender.getTag();
  if (fusing_ || k < 1 || k > 5) return;
  changeBookLevel_merge(k);
}

void SkillMasteryLayer::onClickBtSprite(engine::Node& sender) {
  const int k = sender.getTag();
  if (fusing_ || k < 1 || k > kFusionSlots) return;
  engine::Sprite* slot = bookIcoArr[static_cast<size_t>(k - 1)];
  if (!slot->isVisible()) return;
  slot->setVisible(false);
  bookLbArr[static_cast<size_t>(k - 1)]->setString("");
  --merge_count;
  drawChanceLine();
}

std::vector<double> SkillMasteryLayer::shownBooks() const {
  std::vector<double> ids;
  for (size_t k = 0; k < bookIcoArr.size() && k < bookData.size(); ++k)
    if (bookIcoArr[k]->isVisible()) ids.push_back(jsonx::numberOr(bookData[k], "prop_id", 0));
  return ids;
}

void SkillMasteryLayer::onClickBtFuse(engine::Node&) {
  if (fusing_) return;
  if (merge_count <= 0) {
    CommonNote(deps_.text("skill_desc32"));
    return;
  }
  const GameData* data = gameData();
  const json* s = self();
  const double role = s ? jsonx::numberOr(*s, "role", 0) : 0;
  UserInfo* i = info();
  for (const double propId : shownBooks()) {
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    if (row && !checkBookMerge(*row, role, i ? i->data() : nullptr)) {
      tanLayer02->setVisible(true);
      return;
    }
  }
  event("Skill_Mastery_Craft");
  sendBookMerge();
}

void SkillMasteryLayer::onClickCancel02(engine::Node&) { tanLayer02->setVisible(false); }

void SkillMasteryLayer::onClickOk02(engine::Node&) {
  tanLayer02->setVisible(false);
  if (!fusing_) sendBookMerge();
}

void SkillMasteryLayer::sendBookMerge() {
  const std::string param = fusionParam(shownBooks());
  // From the tap until the request ends nothing may change the slots: a book taken off during the spin would
  // still be named by the request and consumed.
  lockFusion(true);
  stopSpin();
  auto send = [this, param] {
    // The fusion goes out once no other request is: an idle fight's may be out when the spin gets here.
    sendWhenFree(ownerToken(), [this, param] {
      // The server has fused whether or not this popup still stands: the document follows, the popup shows it.
      HttpSend("skill/fusion", {param}, [this, alive = ownerToken(), deps = deps_](const json& reply) {
        const bool applied = applyFusion(deps, reply);
        if (alive.alive()) bookMergeCallback(reply, applied);
      });
    });
  };
  imBack->runAction(engine::sequence(engine::rotateBy(0.1f, 180), engine::rotateBy(0.2f, 540),
                                     engine::rotateBy(0.2f, 720), engine::callFunc(send), engine::rotateBy(2.0f, 7200)));
}

bool SkillMasteryLayer::applyFusion(const MasteryDeps& deps, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return false;
  UserInfo* i = deps.userInfo ? deps.userInfo() : nullptr;
  if (!i) return false;
  // The books spent, what they gave and the outcome shown go together or not at all.
  ReplyChanges changes(r, "skill/fusion");
  changes.usedProps("use_prop").gains("item").require("success", ReplyField::Number);
  if (!changes.apply(*i)) return false;
  if (deps.setMainTaskByIndex) deps.setMainTaskByIndex(MAIN_TASK_MASTERY_FUSION);
  return true;
}

void SkillMasteryLayer::bookMergeCallback(const json& reply, bool applied) {
  const Reply r(reply);
  if (!r.succeeded()) {
    lockFusion(false);
    return;
  }
  stopSpin();
  if (!applied) {
    lockFusion(false);
    return;
  }
  const json& items = r.array("item");
  // Only a gain the reply carries is shown: an empty list opens no panel.
  if (!items.empty()) {
    const json& first = items.front();
    const double propId = jsonx::numberOr(first, "prop_id", 0);
    const GameData* data = gameData();
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    if (r.numberOr("success", 0) == 1) {
      showEffect(deps_.text("skill_desc36"), propId, row ? deps_.text(jsonx::textOr(*row, "name")) : std::string());
    } else {
      showEffect(deps_.text("skill_desc37"), propId, deps_.text("skill_desc38") + jsonx::textOrNumber(first, "num"));
    }
  }
  changeBookLevel_merge(BookLevel);
}
