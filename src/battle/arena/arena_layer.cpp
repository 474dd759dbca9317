/*
 * Draws the arena tab from one JSON record and turns its buttons into requests. ArenaEnter() has
 * ensurePage() load the layout, which sets the bound node pointers, and then ArenaLayerInit()
 * fills them; drawing before that load would go through null pointers, so the drawing paths test
 * `page_` first. Replies to the info, refresh and buy requests are written into the record that
 * UserArenaInfo() returns before the affected part is redrawn. A challenge press sends no request:
 * it fills in the battle targets and switches tabs.
 */
#include "battle/arena/arena_layer.h"

#include <cmath>
#include <utility>

#include "battle/rankings/rank_layer.h"
#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

// Rows must stay in ascending order of `upTo`, because getRewardByRank() takes each row's lower
// bound from the row before it. The row for 10, for example, covers ranks 6 to 10 only because the
// row for 5 precedes it.
const std::array<ArenaReward, 25> rewardTable = {{
    {1, 310, 1000, 1000},   {2, 290, 700, 700},   {3, 270, 500, 500},   {4, 250, 400, 400},   {5, 230, 350, 350},
    {10, 210, 300, 300},    {20, 190, 250, 250},  {30, 170, 200, 200},  {40, 150, 180, 180},  {50, 130, 160, 160},
    {70, 110, 150, 150},    {100, 100, 140, 140}, {200, 90, 130, 130},  {300, 80, 120, 120},  {400, 70, 110, 110},
    {500, 60, 100, 100},    {700, 55, 90, 90},    {1000, 55, 80, 80},   {2000, 50, 70, 70},   {3000, 50, 60, 60},
    {4000, 50, 50, 50},     {5000, 50, 40, 40},   {7000, 45, 30, 30},   {10000, 45, 20, 20},  {50000, 40, 10, 10},
}};

// Walks the table with a moving lower bound. Rank 12 passes the rows up to 10, which leaves `from`
// at 11, and matches the row up to 20 with amounts 190, 250 and 250.
std::optional<ArenaReward> getRewardByRank(double rank) {
  if (!std::isfinite(rank)) return std::nullopt;
  double from = 1;
  for (const ArenaReward& row : rewardTable) {
    // Both ends are inclusive and the bounds are whole numbers, so a fractional rank between two
    // rows, such as 5.5, matches neither and ends with no reward.
    if (rank >= from && rank <= row.upTo) return row;
    from = row.upTo + 1;
  }
  return std::nullopt;
}

// `rank` and `power` are shown exactly as given, while `rankValue` only selects the reward row;
// the caller has to keep the text and the number in step.
std::vector<RichTextItem> arenaRankLine(const std::string& rank, const std::string& power, double rankValue,
                                        const std::function<std::string(const std::string&)>& text) {
  constexpr double size = 17;
  std::vector<RichTextItem> items = {{text("GALa_rank_1"), size, COLOR_WHITE},
                                     {rank, size, COLOR_GREEN},
                                     {"    " + text("GALa_rank_2"), size, COLOR_WHITE},
                                     {power, size, COLOR_GREEN},
                                     {"", std::nullopt, std::nullopt},
                                     {text("GALa_rank_3"), size, COLOR_WHITE}};
  // A rank of 0, which the callers pass when the record has no "idx", has no row, so the line then
  // ends at the reward caption.
  if (auto reward = getRewardByRank(rankValue)) {
    const std::pair<const char*, int> parts[] = {
        {"GALa_rank_4", reward->amount1}, {"GALa_rank_5", reward->amount2}, {"GALa_rank_6", reward->amount3}};
    for (const auto& [caption, amount] : parts) {
      items.push_back({text(caption), size, COLOR_CYAN});
      items.push_back({std::to_string(amount), size, COLOR_GREEN});
    }
  }
  return items;
}

// ---- drawing helpers

void setUserHead(engine::Sprite& sprite, int role, int sex) { sprite.setSpriteFrame(rankPortrait(role, sex)); }

// The role number is part of the frame name: role 2 asks for "school_icon_2.png".
void setUserRoleIcon(engine::Sprite& sprite, int role) {
  sprite.setSpriteFrame("school_icon_" + std::to_string(role) + ".png");
}

void setLevel(engine::Label& label, const std::string& level) { label.setString("Lv." + level); }

// Empties the node first, so a redraw replaces the old labels instead of stacking new ones over
// them. The guild label starts 2 units after the measured width of the name; an empty guild leaves
// the name alone, without brackets.
void setNameAndFamily(engine::Node& node, const std::string& name, const std::string& guild) {
  node.removeAllChildren();
  const float middle = node.getContentSize().height / 2;
  auto nameLabel = CreateCommonLabel(name, engine::Vec2(0, middle), 24);
  nameLabel->setAnchorPoint({0, 0.5f});
  nameLabel->setColor({255, 236, 180});
  // Measured before the label is moved into the node, since `nameLabel` is empty after the move.
  const float width = nameLabel->getContentSize().width;
  node.addChild(std::move(nameLabel));
  if (guild.empty()) return;
  auto guildLabel = CreateCommonLabel("[" + guild + "]", engine::Vec2(width + 2, middle), 22);
  guildLabel->setAnchorPoint({0, 0.5f});
  guildLabel->setColor(kArenaGuildColor);
  node.addChild(std::move(guildLabel));
}

// The one `rank` gives both the displayed text and the reward lookup, so the two cannot disagree.
void setListAndReward(engine::Node& node, double rank, const std::string& power,
                      const std::function<std::string(const std::string&)>& text) {
  std::vector<RichTextItem> items = arenaRankLine(numberText(rank), power, rank, text);
  CreateRichtextByFather(node, &items, true);
}

// ---- ArenaLayer

namespace {
// The order matters: entry i belongs to opponent i of the record's "player" array and to tag i +
// 1. The first name carries no number.
constexpr const char* kChallengeButtons[] = {"mTiaozhanButton", "mTiaozhanButton2", "mTiaozhanButton3"};
}  // namespace

// Registers the names under which the layout load finds this object's members and handlers, so
// they have to match the names in the layout. The numbered names run from 1 to 3 and land in array
// slots 0 to 2.
ArenaLayer::ArenaLayer() {
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    bindMember("mArenaEnemyLayer" + n, mArenaEnemyLayer[i - 1]);
    bindMember("mEnemyNameLayer" + n, mEnemyNameLayer[i - 1]);
    bindMember("mEnemyInfoLayer" + n, mEnemyInfoLayer[i - 1]);
    bindMember("mArnemyHead" + n, mArnemyHead[i - 1]);
    bindMember("mArnemyType" + n, mArnemyType[i - 1]);
    bindMember("mEnemyLevel" + n, mEnemyLevel[i - 1]);
  }
  bindMember("mMyNameLayer", mMyNameLayer);
  bindMember("mMyInfoLayer", mMyInfoLayer);
  bindMember("mMyHead", mMyHead);
  bindMember("mMyType", mMyType);
  bindMember("mMyLevel", mMyLevel);
  bindMember("mArenaDesc1", mArenaDesc1);
  bindMember("mArenaDesc2", mArenaDesc2);
  bindMember("mArenaButtonList", mArenaButtonList);
  bindMember("mArenaButtonShop", mArenaButtonShop);
  bindMember("mArenaButtonBuy", mArenaButtonBuy);
  bindMember("mArenaButtonChange", mArenaButtonChange);
  // onArenaList and onArenaBuy are overloaded, so the cast is needed to pick the version that
  // takes the sender.
  bindHandler("onArenaList", static_cast<void (ArenaLayer::*)(engine::Node&)>(&ArenaLayer::onArenaList));
  bindHandler("onArenaShop", &ArenaLayer::onArenaShop);
  bindHandler("onArenaBuy", static_cast<void (ArenaLayer::*)(engine::Node&)>(&ArenaLayer::onArenaBuy));
  bindHandler("onArenaChange", &ArenaLayer::onArenaChange);
  bindHandler("onArnemyHeadClick", &ArenaLayer::onArnemyHeadClick);
}

std::string ArenaLayer::text(const std::string& key) const {
  return deps_.text(key);
}

// Looks up the targets on each call, so the record in use changes from `ownRecord_` to the loop's
// as soon as targets exist. Anything that is not an object is replaced by an empty one, which lets
// callers write by key without a check.
json& ArenaLayer::UserArenaInfo() {
  BattleTargets* targets = deps_.targets ? deps_.targets() : nullptr;
  json& record = targets ? targets->UserArenaInfo : ownRecord_;
  if (!record.is_object()) record = json::object();
  return record;
}

// The page itself is never hidden here; whether the tab shows is read from its parent, the frame's
// layer. A page that is gone, cleaned up or detached counts as not shown.
bool ArenaLayer::tabShown() const {
  const engine::Node* page = page_.get();
  if (!page || page->isCleanedUp() || !page->getParent()) return false;
  return page->getParent()->isVisible();
}

void ArenaLayer::fetchArenaInfo(std::function<void()> open) {
  fetchPayload("arena/info", {}, life_.token(), [this, open = std::move(open)](const json& payload) {
    // A reply without a readable record keeps the one held; the tab still opens on it.
    if (payload.is_object()) {
      // Stored before the redraw and before `open`, so both read the new record.
      UserArenaInfo() = payload;
    } else {
      engine::logLine("arena/info: the reply holds no record; the one held stays");
    }
    // While the tab shows, the switch below does not draw it again: the new record is drawn here.
    if (tabShown()) ArenaLayerInit();
    if (open) open();
  });
}

// Does nothing while the page is alive, so it can be called on every entry. When the frame has
// been rebuilt, the old page is gone or cleaned up, and the layout, button handlers and tags are
// set up afresh. Without the frame's layer no page is made, and ArenaLayerInit() then returns at
// once.
void ArenaLayer::ensurePage() {
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* layer = deps_.frameNode ? deps_.frameNode("mArenaLayer") : nullptr;
  if (!layer) return;
  loadRankingSheets();
  engine::LayoutResult layout = engine::loadLayout("battle/arena/ArenaLayer", *this);
  // Below the frame's challenge buttons, which stand in the same layer.
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root), -1));
  bArenaInited = false;  // a new frame layout: the captions are set again
  // The challenge buttons belong to the frame and may outlive this object, so their handler tests
  // the token before it touches `this`.
  engine::LifetimeToken alive = life_.token();
  for (int i = 1; i <= 3; ++i) {
    auto* button = dynamic_cast<engine::Button*>(deps_.frameNode(kChallengeButtons[i - 1]));
    if (!button) continue;
    button->setTag(i);
    button->setOnTouchUpInside([this, alive](engine::Button& sender) {
      if (alive) onArenaEnemyClicked(sender);
    });
  }
  // Portraits get the same tags 1 to 3 as the challenge buttons; the tap handlers subtract 1 to
  // index the "player" array.
  for (int i = 1; i <= 3; ++i) mArnemyHead[i - 1]->setTag(i);
}

// The order counts: the page must exist before ArenaLayerInit() can draw, and that drawing sets
// the visibility of the challenge buttons which the search below relies on.
void ArenaLayer::ArenaEnter() {
  setSDKEvent("onClickArena");
  if (deps_.handStepClick) deps_.handStepClick(31, deps_.frameNode ? deps_.frameNode("mArenaButton") : nullptr);
  ensurePage();
  ArenaLayerInit();
  // The guide points at the first opponent's challenge; any challenge ends its chain. Without an opponent to
  // challenge, or without a challenge left (the press would open the purchase under the guide's mask), the chain
  // has no press that can succeed.
  engine::Node* challenge = nullptr;
  for (const char* name : kChallengeButtons) {
    engine::Node* button = deps_.frameNode ? deps_.frameNode(name) : nullptr;
    if (button && button->isVisible()) {
      challenge = button;
      break;
    }
  }
  if (challenge && jsonx::numberOr(UserArenaInfo(), "num", 0) > 0) {
    if (deps_.setHandGuide) deps_.setHandGuide(32, challenge);
  } else if (deps_.skipHandChain) {
    deps_.skipHandChain(32);
  }
}

// Names, ranks and the challenge count are redrawn on each call; the captions and the count's
// colour are set once per page, guarded by `bArenaInited`.
void ArenaLayer::ArenaLayerInit() {
  if (!page_.get()) return;
  arenaUpdateSelf();
  arenaUpdateEnemy();
  mArenaDesc2->setString(jsonx::textOrNumber(UserArenaInfo(), "num"));
  if (bArenaInited) return;
  bArenaInited = true;
  mArenaDesc1->setString(text("GALa_enemyInfo_1"));
  mArenaDesc2->setColor(COLOR_GREEN);
  mArenaButtonList->setTitle(engine::Button::State::Normal, text("GALa_enemyInfo_2"));
  mArenaButtonShop->setTitle(engine::Button::State::Normal, text("GALa_enemyInfo_3"));
  mArenaButtonBuy->setTitle(engine::Button::State::Normal, text("GALa_enemyInfo_4"));
  mArenaButtonChange->setTitle(engine::Button::State::Normal, text("GALa_enemyInfo_5"));
}

// Combines three sources: name, role, sex and level come from the user info, guild and rank from
// the record's "self", and power from the user attributes. A missing source falls back to an empty
// object or 0.
void ArenaLayer::arenaUpdateSelf() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  // The two branches differ in value category, so the expression yields a temporary copy, and
  // binding it to the reference keeps that copy alive to the end of the function.
  const json& me = self ? *self : json::object();
  const json& own = jsonx::objectOrEmpty(UserArenaInfo(), "self");
  setNameAndFamily(*mMyNameLayer, jsonx::textOrNumber(me, "name"), jsonx::textOrNumber(own, "union_name"));
  const UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const double fightNum = attr ? attr->getFightNum() : 0;
  setListAndReward(*mMyInfoLayer, jsonx::numberOr(own, "idx", 0), numberText(std::floor(fightNum)),
                   [this](const std::string& k) { return text(k); });
  const int role = jsonx::integerOr<int>(me, "role", 0);
  setUserHead(*mMyHead, role, jsonx::integerOr<int>(me, "sex", 0));
  setUserRoleIcon(*mMyType, role);
  setLevel(*mMyLevel, jsonx::textOrNumber(me, "level"));
}

// Always goes through all three slots, so a shorter list also hides what an earlier one showed.
// With two players, the third block and its challenge button disappear.
void ArenaLayer::arenaUpdateEnemy() {
  const json& players = jsonx::arrayOrEmpty(UserArenaInfo(), "player");
  for (size_t i = 0; i < 3; ++i) {
    const bool there = i < players.size() && players[i].is_object();
    mArenaEnemyLayer[i]->setVisible(there);
    // The frame's challenge button of a missing opponent goes with its block.
    if (engine::Node* challenge = deps_.frameNode ? deps_.frameNode(kChallengeButtons[i]) : nullptr)
      challenge->setVisible(there);
    // A hidden block keeps its old contents; they are overwritten when an opponent fills the slot
    // again.
    if (!there) continue;
    const json& p = players[i];
    setNameAndFamily(*mEnemyNameLayer[i], jsonx::textOrNumber(p, "name"), jsonx::textOrNumber(p, "union_name"));
    setListAndReward(*mEnemyInfoLayer[i], jsonx::numberOr(p, "idx", 0), jsonx::textOrNumber(p, "power"),
                     [this](const std::string& k) { return text(k); });
    const int role = jsonx::integerOr<int>(p, "role", 0);
    SetCommonButtonSprite(*mArnemyHead[i], rankPortrait(role, jsonx::integerOr<int>(p, "sex", 0)));
    setUserRoleIcon(*mArnemyType[i], role);
    setLevel(*mEnemyLevel[i], jsonx::textOrNumber(p, "level"));
  }
}

void ArenaLayer::onArenaList(engine::Node&) { onArenaList(); }

void ArenaLayer::onArenaList() {
  fetchPayload("arena/rank", {}, life_.token(), [this](const json& payload) { showArenaList(payload); });
}

// The list's buttons can be pressed after this object has gone, hence the token test before
// `deps_` is read.
RankLayer* ArenaLayer::showArenaList(const json& list) {
  engine::LifetimeToken alive = life_.token();
  return RankLayer::open(kRankArena, {}, rankRowsOf(list), [this, alive](engine::Node& button) {
    if (alive && deps_.onPlayerDetailClick) deps_.onPlayerDetailClick(button);
  });
}

void ArenaLayer::onArenaShop(engine::Node&) {
  fetchPayload("shop/info", {"id=" + std::to_string(SHOP_TYPE_ARENA)}, life_.token(), [this](const json& payload) {
    // A reply that is not an object leaves the previous `CommonShopInfo` in place, and the popup
    // opens over that.
    if (payload.is_object()) CommonShopInfo = payload;
    CommonCreateShopPopup(SHOP_TYPE_ARENA);
  });
}

void ArenaLayer::onArenaBuy(engine::Node&) { onArenaBuy(); }

// Checks the cash before asking for confirmation; exactly 50 is enough, and missing user info is
// treated as a shortage. The request goes out only from the confirm callback.
void ArenaLayer::onArenaBuy() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || info->getCash() < kArenaChallengePrice) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("Arena_GetMore");
  auto label = CreateCommonLabel(text("GALa_challCount_2"), std::nullopt, FontSize3);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("buytimes", std::move(label), [this, alive] {
    if (alive) sendArenaBuy();
  });
}

// The limit is tested after the confirmation, against the count held at that moment: with 4
// challenges the request is sent, with 5 only the note appears.
void ArenaLayer::sendArenaBuy() {
  if (jsonx::numberOr(UserArenaInfo(), "num", 0) >= kArenaMostHeld) {
    CommonNote(text("GALa_challCount_1"));
    return;
  }
  fetchPayload("arena/buy", {}, life_.token(), [this](const json& payload) { bought(payload); });
}

void ArenaLayer::bought(const json& payload) {
  // The count held after the purchase is what the purchase did: a reply without it is applied as one that never
  // came (no price taken, nothing said), and the next entry's record brings the server's count.
  const std::optional<double> count = jsonx::number(payload, "count");
  if (!count) {
    engine::logLine("arena/buy: the reply holds no count; nothing applied");
    return;
  }
  // Takes the server's count as it is instead of adding one to the held count, so a count that had
  // drifted is corrected too.
  UserArenaInfo()["num"] = *count;
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) info->setCash(info->getCash() - kArenaChallengePrice);
  UseCash(kArenaChallengePrice);
  // The page may have been torn down while the request was running. The raw label pointer would
  // not show that, so the weak page handle is asked as well.
  if (mArenaDesc2 && page_.get()) mArenaDesc2->setString(jsonx::textOrNumber(UserArenaInfo(), "num"));
  CommonNote(text("GALa_buySucceed"));
}

void ArenaLayer::onArenaChange(engine::Node&) {
  setSDKEvent("Arena_Refresh");
  // This reply is the bare array of opponents, so only "player" is replaced; the challenge count
  // and the player's own rank stay as they were.
  fetchPayload("arena/refresh", {}, life_.token(), [this](const json& payload) {
    if (!payload.is_array()) {
      engine::logLine("arena/refresh: the reply holds no opponents; the ones shown stay");
      return;
    }
    UserArenaInfo()["player"] = payload;
    // Redrawn straight after the replacement, because the tap handlers index the record by slot
    // and would otherwise pick an opponent other than the one displayed.
    if (page_.get()) arenaUpdateEnemy();
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(17);
  });
}

void ArenaLayer::onArnemyHeadClick(engine::Node& sender) {
  const json& players = jsonx::arrayOrEmpty(UserArenaInfo(), "player");
  const int i = sender.getTag();
  // Testing for i < 1 first keeps a zero or negative tag from reaching the unsigned cast or the
  // index i - 1. Tag 3 with only two players is rejected by the size test.
  if (i < 1 || static_cast<size_t>(i) > players.size() || !players[i - 1].is_object()) return;
  // The detail request names the player in the button's name, as every detail button does.
  sender.setName(jsonx::textOrNumber(players[i - 1], "uid"));
  if (deps_.onPlayerDetailClick) deps_.onPlayerDetailClick(sender);
}

// With no challenge left, the press leads to the purchase instead. Otherwise it queues the
// opponent for the battle loop; the challenge count is not lowered here.
void ArenaLayer::onArenaEnemyClicked(engine::Node& sender) {
  if (jsonx::numberOr(UserArenaInfo(), "num", 0) <= 0) {
    onArenaBuy();
    return;
  }
  // Reported before the opponent is looked up, so the guide step counts as pressed even when the
  // checks below return early.
  if (deps_.handStepClick) deps_.handStepClick(32, &sender);
  const json& players = jsonx::arrayOrEmpty(UserArenaInfo(), "player");
  const int i = sender.getTag();
  if (i < 1 || static_cast<size_t>(i) > players.size() || !players[i - 1].is_object()) return;
  const json& opponent = players[i - 1];
  BattleTargets* targets = deps_.targets ? deps_.targets() : nullptr;
  if (!targets) return;
  // The targets are filled in completely before the switch to the map tab, so the battle view
  // never opens on a half-set opponent. Clearing `bFightWithBoss` drops a boss fight chosen
  // earlier.
  targets->ArnerFightId = jsonx::numberOr(opponent, "uid", 0);
  targets->ArnerFightRank = jsonx::numberOr(opponent, "idx", 0);
  targets->bFightWithBoss = 0;
  if (deps_.showNextFight)
    deps_.showNextFight(text("GALa_challNext") + " " + jsonx::textOrNumber(opponent, "name") + " ...");
  if (deps_.ShowNew) deps_.ShowNew(kTabMap);
}
