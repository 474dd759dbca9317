/*
 * The star-up popup previews how pills raise a companion's star level and sends the chosen pills
 * to the server. Pills move between `prepare_` (held) and `eat_` (put in), and each move runs
 * through `expChange` to update `preview_`, while `current_` stays at the level on record. After a
 * move the refresh methods redraw the places, quota, stars and bar. The player document is written
 * only in the reply to `sendStarupFunc`, after which `starReplied` restarts the preview from the
 * record. `onHeroStarup` must fill the state before `build`, because building already draws from
 * it.
 */
#include "companions/starup/hero_starup_layer.h"

#include <algorithm>

#include "companions/skills/owned_root.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/log.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// Paired by index with `kBonusNames` and with the `yellow`, `green` and `closing` labels; the
// orders must stay the same.
constexpr std::array<const char*, 10> kBonusKeys = {"hp",   "mp",    "pr",    "mr",        "hit",
                                                    "crit", "dodge", "tough", "damageMin", "damageMax"};
constexpr std::array<const char*, 10> kBonusNames = {"attr_role_hp",    "attr_role_mp",         "attr_role_pr",
                                                     "attr_role_mr",    "attr_role_hit",        "attr_role_crit",
                                                     "attr_role_dodge", "attr_role_tough",      "attr_role_damage_min",
                                                     "attr_role_damage_max"};
// Marks the picture inside a pill place so that a redraw removes just that child.
constexpr int kPictureTag = 7;
constexpr int kBlinkTag = 8;
constexpr float kSlotX[4] = {132, 257, 382, 507};
constexpr double kStarupLevel = 20;
constexpr double kQuotaPopupBelowVip = 13;
// `starRows` returns a reference, so its empty fallback has to outlive the call.
const json kNoRows = json::array();
}  // namespace

// Rows are indexed by star level from 0, and a row's exp is what that level needs to reach the
// next. A level outside the table gives 0, which `expChange` takes as no further step.
double starRowExp(const json& rows, int level) {
  if (!rows.is_array() || level < 0 || static_cast<size_t>(level) >= rows.size()) return 0;
  return jsonx::numberOr(rows[static_cast<size_t>(level)], "exp", 0);
}

// `p.e` is the exp within the level and `p.m` the amount that fills it. With rows of 100 and 150,
// level 0 and 80 exp, adding 50 gives 130, so level 1 with 30 of 150. Taking 50 back gives -20, so
// level 0 again with 100 - 20 = 80.
void expChange(const json& rows, StarPreview& p, int currentLevel, double delta) {
  p.e += delta;
  if (delta > 0) {
    // The test on `p.m` ends the loop where the table has no exp, which would otherwise raise the
    // level for nothing. Exp beyond the top level stays in `p.e`, so taking pills out again
    // retraces the same steps.
    while (p.m > 0 && p.e >= p.m && p.level < HERO_STAR_MAX) {
      p.e -= p.m;
      ++p.level;
      p.m = starRowExp(rows, p.level);
    }
  } else if (delta < 0) {
    // The preview never drops below the level the companion already has.
    while (p.e < 0 && p.level > currentLevel) {
      --p.level;
      // The lower level's need must be loaded before it is added, since the shortfall is borrowed
      // from that level.
      p.m = starRowExp(rows, p.level);
      p.e += p.m;
    }
  }
}

// Picks the VIP level the refusal popup compares with: VIP 3 gives 4, VIP 4 gives 9, VIP 9 gives
// 13.
int starQuotaTier(double vip) { return vip < 4 ? 4 : vip < 9 ? 9 : 13; }

// Writes one count per entry of `PILL_ID_ARR`, in its order and with 0 for a kind not put in, so
// the position alone tells the kind. The order of the slots on screen does not matter.
std::string starNumParam(const std::array<PillSlot, 4>& eat) {
  std::string out;
  for (size_t k = 0; k < PILL_ID_ARR.size(); ++k) {
    double n = 0;
    for (const PillSlot& s : eat)
      if (s.id == PILL_ID_ARR[k]) n += s.num;
    out += (k ? "," : "") + requestNumber(n);
  }
  return out;
}

// Replaces the whole picture on each call, so it can be repeated without stacking sprites. Id 0
// means an empty place; a pill without a prop row is still drawn, with the frame of color 1.
void drawPillPlace(engine::Node& holder, const json* propRow, int id, double num, bool showCount,
                   const std::string& emptyFrame) {
  holder.removeChildByTag(kPictureTag);
  const engine::Size s = holder.getContentSize();
  auto picture = std::make_unique<engine::Node>();
  picture->setTag(kPictureTag);
  const engine::Vec2 c(s.width / 2, s.height / 2);
  if (id == 0) {
    picture->addChild(CreateCommonSprite(emptyFrame, c));
    picture->addChild(CreateCommonSprite("frame_grey.png", c));
  } else {
    const int color = propRow ? jsonx::integerOr<int>(*propRow, "color", 1) : 1;
    picture->addChild(CreateCommonSprite("prop_" + std::to_string(id) + ".png", c, 0.88f));
    picture->addChild(CreateCommonSprite(frameIconForQuality(color), c, 0.88f));
    if (showCount)
      picture->addChild(CreateCommonLabel(jsonx::numberText(num), engine::Vec2(s.width - 16, 20), 20, COLOR_WHITE,
                                          engine::Vec2(1, 0.5)));
  }
  holder.addChild(std::move(picture), 3);
}

// Searches depth first below `root`; the root itself is not tested. The result belongs to the node
// that holds it and must not be kept beyond that node.
HeroStarupLayer* HeroStarupLayer::of(engine::Node* root) {
  if (!root) return nullptr;
  for (const auto& child : root->getChildren()) {
    if (auto* owned = dynamic_cast<OwnedRoot<HeroStarupLayer>*>(child.get())) return &owned->owner();
    if (HeroStarupLayer* deeper = of(child.get())) return deeper;
  }
  return nullptr;
}

// The table is chosen by the companion's role and looked up anew on each call. Missing data gives
// an empty list, so callers need only check the index.
const json& HeroStarupLayer::starRows() const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = growthHeroRow(deps_, companion_.id);
  const json* rows = data && row ? data->getHeroStarTable(jsonx::numberOr(*row, "role", 0)) : nullptr;
  return rows && rows->is_array() ? *rows : kNoRows;
}

const json* HeroStarupLayer::pillRow(int id) const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  return data ? data->getPropDataTable(id) : nullptr;
}

double HeroStarupLayer::pillExp(int id) const {
  const json* row = pillRow(id);
  return row ? jsonx::numberOr(*row, "attr_value", 0) : 0;
}

double HeroStarupLayer::todayCount() const {
  const json* self = growthSelf(deps_);
  const json& counts = self ? jsonx::objectOrEmpty(*self, "hero_star") : json::object();
  // A count below none is none: it would leave more than the day's quota to put in, one step per pill held.
  return std::max(0.0, jsonx::numberOr(counts, "hero_" + std::to_string(companion_.id), 0));
}

// Gives null, with no popup opened, when the player has no record of the companion or the game
// data has no row for it.
HeroStarupLayer* HeroStarupLayer::onHeroStarup(const GrowthDeps& deps, GrowthCompanion companion) {
  const json* record = growthRecord(deps, companion.id);
  if (!record || !growthHeroRow(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  auto content = std::make_unique<OwnedRoot<HeroStarupLayer>>(std::make_unique<HeroStarupLayer>());
  HeroStarupLayer& popup = content->owner();
  popup.deps_ = deps;
  popup.companion_ = companion;
  // Clamped because the level serves as an index and as the number of lit stars.
  popup.current_ = std::clamp(jsonx::integerOr<int>(*record, "star_level", 0), 0, HERO_STAR_MAX);
  // `starRows` reads `deps_` and `companion_`, so both have to be set before this line.
  popup.preview_ = {popup.current_, jsonx::numberOr(*record, "star_exp", 0), starRowExp(popup.starRows(), popup.current_)};
  popup.quota_ = growthVipValue(deps, "hire_star");
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  // Kinds without a stack are left out, so `prepare_` may be shorter than the id list but keeps
  // its order. The numbers are working copies: moving pills about in the popup does not touch the
  // bag.
  for (int id : PILL_ID_ARR) {
    const json* stack = info ? info->getPropByPropid(id) : nullptr;
    if (stack) popup.prepare_.push_back({id, jsonx::numberOr(*stack, "amount", 0)});
  }
  content->setContentSize(POPUP_SIZE_MAX);
  popup.build(*content);
  // The content node owns the popup object and moves into the popup root, so this pointer stays
  // valid as long as that node lives.
  HeroStarupLayer* self = &popup;
  PopupRoot* root = CommonCreatePopupMax(std::string("gostar"), std::move(content), [self] { self->close(); },
                                         [] { HelpPopup("upgradeStar"); });
  if (!root) return nullptr;
  // The shared state holds the popup weakly and remembers its companion; `close` clears the
  // handle.
  deps.shared->starupNode = engine::WeakHandle<engine::Node>(root);
  deps.shared->starupCompanion = companion;
  return self;
}

void HeroStarupLayer::build(engine::Node& content) {
  const float cx = POPUP_SIZE_MAX.width / 2;
  const engine::Vec2 left(0, 0.5);
  content.addChild(CreateCommonLabel(text("GHL_star_note"), engine::Vec2(cx, 751), 18, COLOR_WHITE));
  // Two columns of five: index 7 lands at x 336 and y 724 - 2 * 30 = 664. The three labels of a
  // line start at one point, and `refreshAttrLayer` later spreads them by text width.
  for (size_t i = 0; i < 10; ++i) {
    const float x = i < 5 ? 36.f : 336.f;
    const float y = 724.f - 30.f * static_cast<float>(i % 5);
    yellow[i] = content.addChild(CreateCommonLabel("", engine::Vec2(x, y), 17, COLOR_YELLOW, left));
    green[i] = content.addChild(CreateCommonLabel("", engine::Vec2(x, y), 17, COLOR_GREEN, left));
    closing[i] = content.addChild(CreateCommonLabel(")", engine::Vec2(x, y), 17, COLOR_YELLOW, left));
  }
  content.addChild(CreateCommonLabel(text("GHL_heroStar"), engine::Vec2(36, 572), 20, COLOR_ORANGE, left));
  for (size_t i = 0; i < 10; ++i) {
    auto holder = CreateLayer({40, 40}, std::nullopt, engine::Vec2(166.f + 44.f * static_cast<float>(i), 572));
    stars[i] = content.addChild(std::move(holder));
  }
  content.addChild(CreateCommonSprite("pic_enterloading01.png", engine::Vec2(cx, 530), 0.9f));
  auto progress = CreateCommonBar("pic_enterloading02.png", engine::Vec2(cx, 530));
  progress->setScale(0.9f);
  bar = content.addChild(std::move(progress));
  barLabel = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 530), 18, COLOR_WHITE));
  content.addChild(CreateCommonLabel(text("GHL_star_desc2"), engine::Vec2(cx, 486), 20, COLOR_ORANGE));
  content.addChild(CreateCommonLabel(text("GHL_star_desc3"), engine::Vec2(cx, 340), 20, COLOR_ORANGE));
  // Each button callback tests this token before it touches the popup, which covers a call
  // arriving after the popup is gone.
  engine::LifetimeToken alive = life_.token();
  // Places are numbered from 1 in the callbacks and the node names, from 0 in the arrays.
  for (int i = 1; i <= 4; ++i) {
    const float x = kSlotX[i - 1];
    auto eat = CreateCommonButton("pic_suiyiaaa.png", engine::Vec2(x, 416), {112, 112}, [this, alive, i](engine::Button&) {
      if (alive) onDanClick(i);
    });
    eat->setName("starEat" + std::to_string(i));
    eatButtons[static_cast<size_t>(i - 1)] = content.addChild(std::move(eat));
    auto own = CreateCommonButton("pic_suiyiaaa.png", engine::Vec2(x, 272), {112, 112}, [this, alive, i](engine::Button&) {
      if (alive) onPrepareClick(i);
    });
    own->setName("starOwn" + std::to_string(i));
    ownButtons[static_cast<size_t>(i - 1)] = content.addChild(std::move(own));
    ownNames[static_cast<size_t>(i - 1)] = content.addChild(CreateCommonLabel("", engine::Vec2(x, 196), 15, COLOR_WHITE, std::nullopt, engine::Size(120, 40), engine::HAlign::Center, engine::VAlign::Center));
  }
  quotaLine = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 166), 20, COLOR_GREEN));
  struct ButtonSpec {
    float x;
    const char* title;
    const char* name;
    void (HeroStarupLayer::*fn)();
  };
  // A null function marks the merge button, which opens through the shared state instead of a
  // method of this popup.
  const ButtonSpec buttons[] = {{120, "propdetail_button5", "starMerge", nullptr},
                                {320, "GHL_button_putin", "starPutIn", &HeroStarupLayer::quickPutFunc},
                                {520, "GHL_button_starup", "starUp", &HeroStarupLayer::sendStarupFunc}};
  for (const ButtonSpec& b : buttons) {
    auto fn = b.fn;
    auto button = CreateCommonButton(fn ? "Event_btn_03.png" : "Event_btn_01.png", engine::Vec2(b.x, 90), {180, 64},
                                     [this, alive, fn](engine::Button&) {
                                       if (!alive) return;
                                       if (fn) {
                                         (this->*fn)();
                                       } else if (deps_.shared->openPillMerge) {
                                         deps_.shared->openPillMerge(std::nullopt);
                                       }
                                     },
                                     ButtonTitle{text(b.title), 22, std::nullopt});
    button->setName(b.name);
    engine::Button* added = content.addChild(std::move(button));
    if (!fn) btMerge = added;
    if (fn == &HeroStarupLayer::sendStarupFunc) btStarup = added;
  }
  // The yellow texts come first because the green ones are placed by their width.
  // `refreshEatLayer` also sets `left_`, which the put-in buttons depend on.
  writeYellow(false);
  refreshHeroStar();
  refreshEatLayer();
}

// Shows the bonuses of the level on record, not of the preview. It changes text widths, so
// `refreshAttrLayer` has to run afterwards.
void HeroStarupLayer::writeYellow(bool afterStarup) {
  const json& rows = starRows();
  const json& row = current_ >= 0 && static_cast<size_t>(current_) < rows.size() ? rows[static_cast<size_t>(current_)]
                                                                                 : json::object();
  for (size_t i = 0; i < 10; ++i) {
    yellow[i]->setString(text(kBonusNames[i]) + ":+" + jsonx::numberText(jsonx::numberOr(row, kBonusKeys[i], 0)) +
                         (afterStarup ? "% (" : "%("));
  }
}

void HeroStarupLayer::refreshAttrLayer() {
  const json& rows = starRows();
  // Without a raised preview the green values show the next level, otherwise the previewed one: at
  // level 3 with preview 3 it is row 4, with preview 5 row 5.
  const int from = preview_.level > current_ ? preview_.level : current_ + 1;
  const json& row = from >= 0 && static_cast<size_t>(from) < rows.size() ? rows[static_cast<size_t>(from)] : json::object();
  for (size_t i = 0; i < 10; ++i) {
    green[i]->setString(current_ >= HERO_STAR_MAX ? text("GHL_train_2")
                                                  : "+" + jsonx::numberText(jsonx::numberOr(row, kBonusKeys[i], 0)) + "%");
    const engine::Vec2 at = yellow[i]->getPosition();
    // Each part starts 5 units after the measured end of the one before, so the closing bracket
    // follows the green text whatever its length.
    const float gx = at.x + GetWidth(yellow[i]->getString(), 17) + 5;
    green[i]->setPosition(gx, at.y);
    closing[i]->setPosition(gx + GetWidth(green[i]->getString(), 17) + 5, at.y);
  }
}

void HeroStarupLayer::refreshHeroStar() {
  // Stars and bonus texts are rebuilt only when one of the two levels changes, so a pill that just
  // adds exp does not restart the blinking. The bar below is updated on every call.
  if (drawn_ != std::make_pair(current_, preview_.level)) {
    drawn_ = {current_, preview_.level};
    for (size_t i = 0; i < 10; ++i) {
      engine::Node* holder = stars[i];
      holder->removeAllChildren();
      const int n = static_cast<int>(i) + 1;
      const bool lit = n <= preview_.level;
      auto star = CreateCommonSprite(lit ? "pic_shstar.png" : "pic_blstar.png", engine::Vec2(20, 20));
      // Stars gained only in the preview blink: at level 3 with preview 5 these are stars 4 and 5.
      if (lit && n > current_) {
        star->setScale(1.1f);
        star->setTag(kBlinkTag);
        star->runAction(engine::repeatForever(engine::sequence(engine::fadeTo(0.8f, 0), engine::delayTime(0.1f),
                                                               engine::fadeTo(0.6f, 200), engine::delayTime(0.2f))));
      }
      holder->addChild(std::move(star));
    }
    refreshAttrLayer();
  }
  if (preview_.level < HERO_STAR_MAX) {
    // A need of 0 shows an empty bar instead of dividing by zero.
    bar->setPercentage(preview_.m > 0 ? static_cast<float>(std::clamp(100 * preview_.e / preview_.m, 0.0, 100.0)) : 0.f);
    barLabel->setString(jsonx::numberText(preview_.e) + "/" + jsonx::numberText(preview_.m));
  } else {
    bar->setPercentage(100);
    barLabel->setString(text("GHL_star_desc7"));
  }
}

void HeroStarupLayer::refreshEatLayer() {
  double inRow = 0;
  for (size_t j = 0; j < 4; ++j) {
    const PillSlot& s = eat_[j];
    inRow += s.id ? s.num : 0;
    drawPillPlace(*eatButtons[j], s.id ? pillRow(s.id) : nullptr, s.id, s.num, true, "board_baseboard.png");
  }
  quotaLine->setString(text("GHL_star_desc1") + jsonx::numberText(todayCount() + inRow) + "/" + jsonx::numberText(quota_));
  // Recomputed from scratch, which corrects the running count kept by `addPill`: a quota of 20
  // with 5 used today and 3 put in leaves 12.
  left_ = quota_ - todayCount() - inRow;
  // The held kinds fill the places from the left, the weakest leftmost; the rest stay empty.
  const size_t held = prepare_.size();
  for (size_t place = 0; place < 4; ++place) {
    if (place < held) {
      const PillSlot& s = prepare_[held - 1 - place];
      const json* row = pillRow(s.id);
      // A kind used up in the popup is drawn as an empty place but keeps its position and name, so
      // the other kinds do not shift under the player's finger.
      drawPillPlace(*ownButtons[place], row, s.num > 0 ? s.id : 0, s.num, true, "board_dyboard.png");
      ownNames[place]->setString(row ? text(jsonx::textOr(*row, "name")) : std::string());
    } else {
      drawPillPlace(*ownButtons[place], nullptr, 0, 0, false, "board_dyboard.png");
      ownNames[place]->setString("");
    }
  }
}

// Moves one pill of `prepare_[k]` into the row without redrawing, so that many can be moved before
// one refresh. The caller makes sure that `k` is valid and the kind has a pill left.
void HeroStarupLayer::addPill(size_t k) {
  PillSlot& own = prepare_[k];
  own.num -= 1;
  PillSlot* target = nullptr;
  // A slot already holding the kind is preferred, so a kind does not spread over several slots;
  // only then is the first empty one taken.
  for (PillSlot& s : eat_)
    if (s.id == own.id) target = &s;
  if (!target) {
    for (PillSlot& s : eat_) {
      if (s.id == 0) {
        target = &s;
        break;
      }
    }
  }
  if (!target) {
    // With no slot free the pill goes back, and neither the quota nor the preview changes.
    own.num += 1;
    return;
  }
  if (target->id == 0) *target = {own.id, 0};
  target->num += 1;
  // Counted down here because `left_` is otherwise recomputed only at the redraw.
  left_ -= 1;
  expChange(starRows(), preview_, current_, pillExp(own.id));
}

void HeroStarupLayer::onPrepareClick(int place) {
  const size_t held = prepare_.size();
  if (place < 1 || static_cast<size_t>(place) > held) return;
  // Mirrors the drawing order of `refreshEatLayer`: with three kinds held, place 1 is prepare_[2].
  // Both must change together.
  const size_t k = held - static_cast<size_t>(place);
  if (prepare_[k].num <= 0) return;
  if (left_ <= 0) {
    quotaRefusal();
    return;
  }
  addPill(k);
  refreshEatLayer();
  refreshHeroStar();
}

// Takes one pill back out of the row. The quota needs no step here, since `refreshEatLayer`
// recomputes it from the slots.
void HeroStarupLayer::onDanClick(int slot) {
  if (slot < 1 || slot > 4) return;
  PillSlot& s = eat_[static_cast<size_t>(slot - 1)];
  if (s.id == 0) return;
  s.num -= 1;
  expChange(starRows(), preview_, current_, -pillExp(s.id));
  for (PillSlot& own : prepare_)
    if (own.id == s.id) own.num += 1;
  // The slot is cleared last because the exp and the return to `prepare_` both still need its id.
  if (s.num <= 0) s = {};
  refreshEatLayer();
  refreshHeroStar();
}

void HeroStarupLayer::quickPutFunc() {
  // Copied before the loop, because `addPill` lowers `left_` while the pills go in.
  const double count = left_;
  bool found = false;
  // Noted before any pill moves, since the loop may use up the whole stock and the redraw is still
  // needed then.
  for (const PillSlot& own : prepare_) found = found || own.num > 0;
  for (double n = 0; n < count; ++n) {
    // Searches from the front of `prepare_`, which is drawn rightmost, so the strongest pills go
    // in first.
    auto next = std::find_if(prepare_.begin(), prepare_.end(), [](const PillSlot& s) { return s.num > 0; });
    if (next == prepare_.end()) break;
    addPill(static_cast<size_t>(next - prepare_.begin()));
  }
  if (count == 0 && found) {
    quotaRefusal();
    return;
  }
  if (found) {
    refreshEatLayer();
    refreshHeroStar();
  }
}

void HeroStarupLayer::quotaRefusal() {
  const double vip = growthSelfNumber(deps_, "vip");
  // From VIP 13 on there is no higher tier to offer, so a plain note replaces the popup.
  if (vip >= kQuotaPopupBelowVip) {
    CommonNote(text("GHL_star_desc4"));
    return;
  }
  auto line = [this](const std::string& key, double level) {
    const json* row = growthVipRow(deps_, level);
    return joinSegments(CreateCommonColorLabel(
        text(key), {{"{#viplevel}", jsonx::numberText(level)},
                    {"{#herotrain}", jsonx::numberText(row ? jsonx::numberOr(*row, "hire_star", 0) : 0)}}));
  };
  // Sets the player's own daily quota beside that of the next tier: VIP 5 is compared with VIP 9.
  const std::string message = line("shop_hero_upstart_desc1", vip) + "\n" + line("shop_hero_upstart_desc2", starQuotaTier(vip));
  CreateSmallPopupWithPay("prompt", CreateCommonLabel(message, std::nullopt, 22, COLOR_WHITE, std::nullopt,
                                                      engine::Size(460, 100), engine::HAlign::Center));
}

// Turns the payload into optional parts, so a field that is absent or mistyped leaves the matching
// stored value alone. A negative daily count is treated as absent too.
StarReply starReplyOf(const json& payload) {
  StarReply out;
  if (const std::optional<int> level = jsonx::integer<int>(payload, "star_level"))
    out.level = std::clamp(*level, 0, HERO_STAR_MAX);
  out.exp = jsonx::number(payload, "star_exp");
  if (const std::optional<double> pills = jsonx::number(payload, "pill_use"); pills && *pills >= 0)
    out.pillsToday = pills;
  const json* used = jsonx::member(payload, "use_items");
  if (!used || !used->is_array()) return out;
  for (const json& entry : *used) {
    const std::optional<double> prop = jsonx::number(entry, "prop_id");
    const std::optional<double> n = jsonx::number(entry, "num");
    if (!prop || !n) {
      engine::logLine("hire/star: a spent entry is no prop and count; no pill is taken from the bag");
      // The spent list counts as a whole or not at all: entries read before the bad one are
      // dropped as well.
      out.used.clear();
      return out;
    }
    if (*n > 0) out.used.push_back({*prop, *n});
  }
  return out;
}

void HeroStarupLayer::sendStarupFunc() {
  // A player without a level on record counts as level 1 and is refused.
  if (growthSelfNumber(deps_, "level", 1) < kStarupLevel) {
    CommonNote(text("GHL_star_desc8"));
    return;
  }
  double gained = 0, pills = 0;
  for (const PillSlot& s : eat_) {
    if (s.id == 0) continue;
    // Summed at sending for the note in the reply, because the slots may have changed by the time
    // it arrives.
    gained += pillExp(s.id) * s.num;
    pills += s.num;
  }
  if (pills <= 0) {
    CommonNote(text("GHL_star_desc5"));
    return;
  }
  setSDKEvent("Ally_Upgrade");
  engine::LifetimeToken alive = life_.token();
  // A copy, so the reply can still update the player's data after the popup has been closed.
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  HttpSend("hire/star", {"hero=" + std::to_string(id), "num=" + starNumParam(eat_)},
           [this, alive, deps, id, gained](const json& reply) {
             const Reply r(reply);
             if (!r.succeeded()) return;
             // Looked up again rather than captured, since the document may have changed while the
             // request was under way.
             json* record = growthRecord(deps, id);
             json* self = growthSelf(deps);
             UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
             if (!record || !self || !info) return;
             const StarReply star = starReplyOf(r.payload());
             CommonNote(deps.text("GHL_star_desc6") + " +" + jsonx::numberText(gained));
             // Has to be read before the new level is written below, or no rise would ever be
             // seen.
             const int before = std::clamp(jsonx::integerOr<int>(*record, "star_level", 0), 0, HERO_STAR_MAX);
             const bool levelled = star.level && *star.level > before;
             if (star.level) (*record)["star_level"] = *star.level;
             if (star.exp) (*record)["star_exp"] = *star.exp;
             if (star.pillsToday) {
               // The count `todayCount` reads, so it must be stored before the popup recomputes
               // its quota.
               if (json* counts = jsonx::ensureObject(*self, "hero_star"))
                 (*counts)["hero_" + std::to_string(id)] = *star.pillsToday;
             }
             for (const StarReply::Spent& used : star.used) {
               info->removepropByPropId(used.propId, used.num);
               setPreTaskById(PreTaskId::CompanionStarUp, used.num);
             }
             // Only this step needs the popup itself. It follows the writes because it reads the
             // record back.
             if (alive) starReplied();
             // The companion's final attributes are recalculated only when the level rose, not for
             // added exp alone.
             if (levelled) {
               if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) attr->CalHeroFinalAttr(id, true);
             }
             growthCall(deps.refreshBag);
             setMainTaskByIndex(MainTaskIndex::CompanionStarUp);
           });
}

void HeroStarupLayer::starReplied() {
  // The record holds the reply's values now, or its own where the reply had none.
  const json* record = growthRecord(deps_, companion_.id);
  current_ = record ? std::clamp(jsonx::integerOr<int>(*record, "star_level", current_), 0, HERO_STAR_MAX) : current_;
  preview_ = {current_, record ? jsonx::numberOr(*record, "star_exp", 0) : 0, starRowExp(starRows(), current_)};
  // The slots are emptied without giving pills back: they left `prepare_` when they were put in
  // and are now spent.
  eat_ = {};
  writeYellow(true);
  // Forces the redraw even when the level stayed the same; otherwise the green texts would not be
  // placed anew after `writeYellow` changed the widths.
  drawn_ = {-1, -1};
  refreshHeroStar();
  refreshEatLayer();
}

// Clears the shared handle first, then refreshes the companion's page only if that tab is showing.
void HeroStarupLayer::close() {
  deps_.shared->starupNode = engine::WeakHandle<engine::Node>();
  if (deps_.heroTabShown && deps_.heroTabShown()) growthCall(deps_.updateHeroInfo);
}
