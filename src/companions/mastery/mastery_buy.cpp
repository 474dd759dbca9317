// The draw tab of the mastery popup: the two offers, their confirmation, "skill/lottery" and the reveal.
#include <string>

#include "companions/mastery/skill_mastery_layer.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// The book at index k of a reveal starts k * 0.15 after the first: the tenth at 1.35, a ten-draw's
// highlight at 1.5.
constexpr float kRevealStep = 0.15f;
constexpr float kRevealNameSize = 18;  // FontSize1
// Serves both as the number of books shown and as the index of the display entry that follows
// them.
constexpr int kTenDrawBooks = 10;
}  // namespace

void SkillMasteryLayer::buyInit() {
  showTab(kTabBuy);
  bookLayer->setVisible(false);
  staticLayer->setVisible(true);
  const json* s = self();
  const std::vector<std::string> frames = shelfFrames(s ? jsonx::numberOr(*s, "role", 1) : 1);
  // shelfFrames gives five names, so statics may hold at most five sprites.
  for (size_t i = 0; i < statics.size(); ++i) statics[i]->setSpriteFrame(frames[i]);
  lbTitle->setString(deps_.khText("title_prompt"));
  btCancel->setTitle(engine::Button::State::Normal, deps_.text("button_cancel"));
  btOk->setTitle(engine::Button::State::Normal, deps_.text("button_ok"));
  drawOfferTexts();
}

// Sets price1 and price2 from the player's draw counters; the confirmation texts and the cash test
// read them later, so this must run again whenever a counter changes. It only switches attention
// marks on; getBookCallback takes them off.
void SkillMasteryLayer::drawOfferTexts() {
  const DrawOffers offers = drawOffers(self());
  price1 = offers.price1;
  price2 = offers.price2;
  lbLeft->setString(deps_.text("skill_desc18"));
  lbMoneyNumLeft->setString(numberText(price1));
  if (offers.freeSingle) {
    btLeft->setTitle(engine::Button::State::Normal, deps_.text("skill_desc20"));
    if (deps_.setButtonNote) {
      deps_.setButtonNote(btLeft, true);
      if (engine::Node* b = deps_.masteryButton ? deps_.masteryButton() : nullptr) deps_.setButtonNote(b, true);
    }
  } else {
    btLeft->setTitle(engine::Button::State::Normal, deps_.text("skill_desc19"));
  }
  lbRight->setString(deps_.text("skill_desc21"));
  lbMoneyNumRight->setString(numberText(price2));
  btRight->setTitle(engine::Button::State::Normal, deps_.text("skill_desc22"));
}

// A free draw goes straight to the request, past the confirmation and the cash test in onClickOk.
// The offer is worked out anew from the player document, and tag is set first because both the
// request and onClickOk depend on it.
void SkillMasteryLayer::onClickBtLeft(engine::Node&) {
  if (deps_.handMyStepClick) deps_.handMyStepClick(GUIDE_STEP_MASTERY_DRAW, btLeft);
  tag = kMasteryDrawSingle;
  if (drawOffers(self()).freeSingle) {
    onBookGetClick(tag);
    return;
  }
  desc = formatTextOf(deps_.text("skill_desc24"), price1);
  lbDesc->setString(desc);
  tanLayer->setVisible(true);
}

void SkillMasteryLayer::onClickBtRight(engine::Node&) {
  tanLayer->setVisible(true);
  tag = kMasteryDrawTen;
  desc = formatTextOf(deps_.text("skill_desc24"), price2);
  if (drawOffers(self()).discountTen) desc += deps_.text("skill_desc25");
  lbDesc->setString(desc);
}

void SkillMasteryLayer::onClickCancel(engine::Node&) { tanLayer->setVisible(false); }

// tag, left by the last offer button tapped, picks the price. Short cash leaves the confirmation
// open, and an absent user info is treated as short cash.
void SkillMasteryLayer::onClickOk(engine::Node&) {
  cost = tag == kMasteryDrawTen ? price2 : price1;
  UserInfo* i = info();
  if (!i || i->getCash() < cost) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  onBookGetClick(tag);
}

// Switches to the book page and empties it before the request goes out, so an earlier draw's books
// are not on view while the reply is awaited.
void SkillMasteryLayer::onBookGetClick(int drawTag) {
  staticLayer->setVisible(false);
  bookLayer->setVisible(true);
  effectLayer->stopAllActions();
  effectLayer->setVisible(false);
  lb_bookLayer->setString(deps_.text("skill_desc28"));
  showBookLayer->removeAllChildren();
  tanLayer->setVisible(false);
  event("Skill_Mastery_Draw");
  HttpSend("skill/lottery", {"type=" + std::to_string(drawTag)}, [this, drawTag, alive = ownerToken()](const json& reply) {
    if (alive.alive()) getBookCallback(drawTag, reply);
  });
}

// The order matters: the changes are applied first, then the counter is raised, then the offers
// are redrawn from that counter. With free_book at 0, a single draw raises it to 1, the single
// offer goes back to its normal price and the marks are taken off.
void SkillMasteryLayer::getBookCallback(int drawTag, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* i = info();
  if (!i) return;
  // The spend, the books and the reveal together: a draw whose books the reply does not carry raises no counter
  // and reveals nothing. A draw's spend does not count toward the day's spending.
  ReplyChanges changes(r, "skill/lottery");
  changes.spendEntry(ReplyNeed::Optional).gains("item");
  if (!changes.apply(*i, {.reportCash = false})) return;
  if (json* s = i->userSelfInfo()) raiseDrawCounter(*s, drawTag);
  drawOfferTexts();
  // A ten-draw raises skill_book, not free_book, so an unused free single draw keeps its marks
  // here.
  if (!drawOffers(self()).freeSingle) {
    if (deps_.setButtonNote) {
      deps_.setButtonNote(btLeft, false);
      if (engine::Node* b = deps_.masteryButton ? deps_.masteryButton() : nullptr) deps_.setButtonNote(b, false);
    }
    if (deps_.freeMastry) deps_.freeMastry();
  }
  showBookEffect(drawTag == kMasteryDrawTen ? kTenDrawBooks : 1, r.array("display"));
  if (deps_.setPreTaskById) deps_.setPreTaskById(DAILY_TASK_MASTERY_DRAW);
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(MAIN_TASK_MASTERY_DRAW);
}

void SkillMasteryLayer::showBookEffect(int count, const json& display) {
  showBookLayer->removeAllChildren();
  if (!display.is_array()) return;
  const GameData* data = gameData();
  // Only the entries the reply carries: a list shorter than the count shows what it has.
  const int shown = std::min(count, static_cast<int>(display.size()));
  const engine::Size area = showBookLayer->getContentSize();
  for (int k = 0; k < shown; ++k) {
    const double propId = jsonx::numberOr(display[static_cast<size_t>(k)], "prop_id", 0);
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    auto book = std::make_unique<engine::Sprite>(bookFrame(data, propId));
    const engine::Size size = book->getContentSize();
    auto name = std::make_unique<engine::Label>(row ? deps_.text(jsonx::textOr(*row, "name")) : std::string(), kRevealNameSize);
    name->setDimensions({112, 70});
    name->setAlignment(engine::HAlign::Center, engine::VAlign::Center);
    name->enableOutline({0, 0, 0, 255});
    // The name becomes the book's child, so it is hidden and shown with it; the negative y puts it
    // under the icon's lower edge.
    name->setPosition({size.width / 2, -0.35f * size.height});
    book->addChild(std::move(name));
    // Placed by count, not by shown: three entries of a ten-draw take the first three cells of the
    // ten-cell grid.
    book->setPosition(revealCell(k, count, area));
    book->setVisible(false);
    engine::Node* placed = showBookLayer->addChild(std::move(book));
    placed->runAction(engine::sequence(engine::delayTime(kRevealStep * static_cast<float>(k)),
                                       engine::callFunc([placed] { GaiEffect(placed); })));
  }
  // A ten-draw's eleventh entry is its highlight, shown once the ten are in view; one without a static row is not.
  if (count == kTenDrawBooks && display.size() > static_cast<size_t>(kTenDrawBooks)) {
    // With eleven entries the loop above has placed indexes 0 to 9, and index 10 is read here.
    const double propId = jsonx::numberOr(display[kTenDrawBooks], "prop_id", 0);
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    if (!row) return;
    const std::string title = deps_.text("skill_desc35");
    const std::string name = deps_.text(jsonx::textOr(*row, "name"));
    // The title and the name are copied into the callback, since it runs after this method has
    // returned.
    showBookLayer->runAction(engine::sequence(engine::delayTime(kRevealStep * kTenDrawBooks),
                                              engine::callFunc([this, title, propId, name] { showEffect(title, propId, name); })));
  }
}
