/*
 * Shows one token grade at a time and merges tokens of that grade. initUI() takes a snapshot of
 * the counts, and setUI() draws a grade while storing it in showtag and its price in needCash, the
 * values onClickMerge() then tests. A successful reply first changes the user's record, then the
 * snapshot, and setUI() redraws from both. Closing calls back to the screen that opened the popup,
 * if it gave a callback.
 */
#include "companions/tokens/hero_token_merge_layer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "companions/wings/wing_layer.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/screen_events.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Owns the layer object for as long as the popup's node exists; of() recognises the popup by this
// type.
class MergeRoot final : public PopupRoot {
 public:
  std::unique_ptr<HeroTokenMergeLayer> owner;
};

constexpr double MAIN_TASK_TOKEN_MERGE = 30;
// The board the grade-coloured line stands on.
constexpr engine::Color3 kBoard{14, 16, 34};

}  // namespace

HeroTokenMergeLayer::HeroTokenMergeLayer() {
  grades.bind(*this);
  bindMember("lb_token_title", lb_token_title);
  bindMember("btMerge", btMerge);
  bindMember("btnClose", btnClose);
  bindMember("layerLbDesc", layerLbDesc);
  // Names count from 1 and the array from 0, so "lb_token_desc8" is lb_token_desc[7], the line
  // kept for the top grade.
  for (int i = 0; i < 8; ++i) bindMember("lb_token_desc" + std::to_string(i + 1), lb_token_desc[i]);
  bindMember("swallowLayer", swallowLayer);
  bindHandler("onClickToken", &HeroTokenMergeLayer::onClickToken);
  bindHandler("onClickMerge", &HeroTokenMergeLayer::onClickMerge);
  bindHandler("onClickClose", &HeroTokenMergeLayer::onClickClose);
}

// deps_ and data_ are set before initUI(), which already counts tokens through deps_. The data is
// absent when the detail popup opens this one.
std::unique_ptr<engine::Node> HeroTokenMergeLayer::create(TokenDeps deps, std::optional<TokenMergeFromTask> data) {
  loadWingSheets();
  auto root = std::make_unique<MergeRoot>();
  root->owner = std::make_unique<HeroTokenMergeLayer>();
  HeroTokenMergeLayer& self = *root->owner;
  self.deps_ = std::move(deps);
  self.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("companions/tokens/yingxionglinghecheng", self);
  // Kept before the move empties layout.root; onClickClose() reaches the popup root through this
  // node's parent.
  self.topNode = layout.root.get();
  root->setContentSize(CommonSize);
  root->addChild(std::move(layout.root));
  root->setBackButton(self.btnClose);
  SetTouchEventForLayer(*self.swallowLayer, [](const engine::Touch& t) { TouchSwallow(t); });
  self.initUI();
  engine::popupShown("tokenmerge");
  return root;
}

HeroTokenMergeLayer* HeroTokenMergeLayer::of(engine::Node& root) {
  auto* r = dynamic_cast<MergeRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

// The counts must be in TokenTabll before setUI() draws them. After this, the merge reply adjusts
// the snapshot instead of counting the bag again.
void HeroTokenMergeLayer::initUI() {
  showtag = 1;
  TokenTabll = tokenCountsNow(deps_);
  needCash = 0;
  btMerge->setTitle(engine::Button::State::Normal, uiText("wing_button_merge"));
  grades.setNames();
  lb_token_title->setString(uiText("lb_token_title"));
  setUI(1);
}

// Sets showtag and needCash together, so the merge button tests the price of the grade on show. A
// grade without a table row gets the price 0.
void HeroTokenMergeLayer::setUI(int g) {
  grades.draw(TokenTabll, g);
  showtag = g;
  const json* row = tokenRow(deps_, tokenPropId(g));
  needCash = row ? jsonx::numberOr(*row, "upgrade", 0) : 0;
  // The top grade has no next one to merge into: a single line replaces the description and the
  // button is disabled.
  if (g >= kTokenGrades) {
    lb_token_desc[7]->setString(uiText("wing_merge_desc_6"));
    lb_token_desc[7]->setVisible(true);
    layerLbDesc->setVisible(false);
    btMerge->setEnabled(false);
    return;
  }
  // Undoes the three top-grade settings when a lower grade is chosen after it.
  lb_token_desc[7]->setVisible(false);
  layerLbDesc->setVisible(true);
  btMerge->setEnabled(true);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const double cash = info ? info->getCash() : 0;
  lb_token_desc[0]->setString(uiText("wing_merge_desc_1"));
  lb_token_desc[1]->setString(uiText("wing_merge_desc_2"));
  lb_token_desc[2]->setString(numberText(needCash) + " ( " + uiText("wing_merge_desc_3") + numberText(cash) + " )");
  lb_token_desc[3]->setString(uiText("hero_token_title"));
  // Colours are indexed from 0 and TokenTabll by the grade itself: grade 1 takes colour 0 but
  // count 1.
  lb_token_desc[3]->setColor(readableOn(EQUIP_COLOR_ARR[static_cast<std::size_t>(g - 1)], kBoard));
  // The 4 is written out, while the reply handler removes kTokenMergeCount; the two have to stay
  // equal.
  lb_token_desc[4]->setString("4 ( " + uiText("wing_merge_desc_3") +
                              numberText(TokenTabll[static_cast<std::size_t>(g)]) + " )");
  lb_token_desc[5]->setString(uiText("wing_merge_desc_4"));
  lb_token_desc[6]->setString(uiText("wing_merge_desc_5") + numberText(row ? jsonx::numberOr(*row, "wing", 0) : 0));
}

// The tapped node's tag is the grade; a tag outside 1..kTokenGrades is ignored, which keeps the
// array indexes in range.
void HeroTokenMergeLayer::onClickToken(engine::Node& sender) {
  const int g = sender.getTag();
  if (g >= 1 && g <= kTokenGrades) setUI(g);
}

void HeroTokenMergeLayer::onClickMerge(engine::Node&) {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info) return;
  // Copied because another grade may be tapped before the reply, and the reply must be booked on
  // the grade that was sent.
  const int g = showtag;
  switch (tokenMergeRefusal(g, needCash, info->getCash(), TokenTabll[static_cast<std::size_t>(g)])) {
    case TokenMergeRefusal::TopGrade:
      return;
    case TokenMergeRefusal::Cash:
      if (deps_.CommonCashNeed) deps_.CommonCashNeed();
      return;
    case TokenMergeRefusal::Count:
      CommonNote(uiText("wings_desc_tishi_6"));
      return;
    case TokenMergeRefusal::None:
      break;
  }
  tokenEvent(deps_, "WantedToken_Craft");
  const double propId = tokenPropId(g);
  fetchPayload("wing/tokenmerge", {"propId=" + numberText(propId)}, ownerToken(), [this, g, propId](const json& p) {
    // Looked up again, since the reply comes later than the tap and the earlier pointer may no
    // longer hold.
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    if (!info) return;
    // The token made, the four merged and the charge together: a reply without the new token changes nothing.
    const json envelope = {{"ret", 0}, {"data", p}};
    // The callback receives the bare payload, while Reply reads a whole answer, hence the envelope
    // with "ret" 0 around it.
    const Reply r(envelope);
    ReplyChanges changes(r, "wing/tokenmerge");
    changes.gains("newToken").useProp(propId, kTokenMergeCount).spendOf("cash", "cost_cash", ReplyNeed::Optional);
    // When the changes are not applied, the counts, the bag view and the main task stay untouched
    // as well.
    if (!changes.apply(*info, {.reportCash = false})) return;
    const json& made = r.array("newToken");
    info->addPropNote(made);
    // Without the server's count of what is left, the count shown is the one the client's own removal leaves.
    const std::size_t merged = static_cast<std::size_t>(g);
    // Without "remine", 6 tokens less the 4 merged leave 2, and a stale count of 3 gives 0 instead
    // of -1.
    TokenTabll[merged] = r.number("remine").value_or(std::max(0.0, TokenTabll[merged] - kTokenMergeCount));
    // The grade test keeps the index within the array: a merge at grade 1 raises the count at
    // index 2.
    if (g < kTokenGrades && !made.empty()) TokenTabll[merged + 1] += 1;
    if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
    // Returns to the merged grade even if another was tapped meanwhile, and reads the cash again
    // so the price line shows it after the charge.
    setUI(g);
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(MAIN_TASK_TOKEN_MERGE);
  });
}

void HeroTokenMergeLayer::onClickClose(engine::Node&) {
  // The callback runs before the removal, because data_ goes with this object. It hands back the
  // grade given at opening, not the one last shown here.
  if (data_ && data_->refreshUI) data_->refreshUI(data_->showtag);
  if (engine::Node* root = topNode ? topNode->getParent() : nullptr) removeSelf(root);
}
