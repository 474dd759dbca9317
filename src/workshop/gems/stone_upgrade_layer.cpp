/*
 * Works out what a gem's next level costs, shows it beside what the player holds, sends the
 * attempt and writes the outcome into the player document. The free functions read static rows and
 * the reply; the class draws their results and guards the button. A redraw stores `stoneLevel` and
 * `bNeedProp`, which the button handler reads, so a redraw has to come before a tap. A reply is
 * first applied through copied dependencies, without any popup member, and only then handed to
 * `upgraded`, which points the popup at the new gem and redraws it.
 */
#include "workshop/gems/stone_upgrade_layer.h"

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;

namespace {

constexpr const char* kLayout = "workshop/gems/StoneUpGradeLayer";
// Indexed by level minus one: level 1 reads 10, level 4 reads 100, level 14 reads 600. The length
// has to match the range test in `upGradeLuckLimit`, or the index runs past the end.
constexpr std::array<double, 15> kLuckLimit = {10, 20, 40, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 0};


// Luck lies in the player's own document, not on the gem, so every gem shows the same number.
// Without a player, a document or the field it counts as 0.
double stoneLuck(const UserInfo* info) {
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "stone_luck", 0) : 0;
}

}  // namespace

double upGradeLuckLimit(double level) {
  // The range is tested first so that the cast to int cannot overflow, and in its negated form it
  // turns NaN away too. A fraction fails the second test: 3.5 casts to 3 and differs, giving 0,
  // while 3 reads index 2, a limit of 40.
  if (!(level >= 1 && level <= 15) || level != static_cast<double>(static_cast<int>(level))) return 0;
  return kLuckLimit[static_cast<std::size_t>(level) - 1];
}

// Follows a chain: the gem's prop id gives its static row, the row's level gives the upgrade row,
// and that row gives the silver and perhaps a pair for the consumed gems. A break in the first two
// links returns nothing; a missing or malformed pair only leaves `useCount` at 0, which the popup
// draws as no consumption.
std::optional<StoneUpgradeNeeds> stoneUpgradeNeeds(const RunView& view, const json& gemStack) {
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  const json* row = workshop::staticRow(view, jsonx::numberOr(gemStack, "prop_id", 0));
  if (!data || !row) return std::nullopt;
  const json* up = data->getStoneUpGradeByLevel(jsonx::numberOr(*row, "level", 0));
  if (!up) return std::nullopt;
  StoneUpgradeNeeds n;
  n.gold = jsonx::numberOr(*up, "gold", 0);
  const json* prop = up->contains("prop") ? &(*up)["prop"] : nullptr;
  // The pair is a level and a count, not a prop id: [3, 2] asks for two gems of level 3 with the
  // same place and ptype as the gem itself. The types are tested first because `get<double>`
  // throws on a value that is no number.
  if (prop && prop->is_array() && prop->size() >= 2 && (*prop)[0].is_number() && (*prop)[1].is_number()) {
    const json* used = data->getPropDataTableByLevel(jsonx::numberOr(*row, "place", 0),
                                                     jsonx::numberOr(*row, "ptype", 0), (*prop)[0].get<double>());
    // Set even when no gem of that level is found. The prop id then stays empty and `useHeld`
    // stays 0, so a positive count is drawn as a shortage and blocks the attempt.
    n.useCount = (*prop)[1].get<double>();
    if (used) {
      n.usePropId = jsonx::numberOr(*used, "id", 0);
      const UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
      n.useHeld = info ? workshop::propHeld(*info, *n.usePropId) : 0;
    }
  }
  return n;
}

// Registers names only; the pointers are filled when `StoneUpGradeLayerEnter` hands this object to
// `loadLayout`. The names are strings, so renaming one here or in the layout alone breaks the link
// without a compile error.
StoneUpGradeLayer::StoneUpGradeLayer() {
  bindMember("mTitleStoneUpgrade", mTitleStoneUpgrade);
  bindMember("mButtonUpgrade", mButtonUpgrade);
  bindMember("mStoneUpGradeClose", mStoneUpGradeClose);
  bindMember("mDesc1", mDesc[0]);
  bindMember("mDesc2", mDesc[1]);
  bindMember("mDesc3", mDesc[2]);
  bindMember("mUpGradeStoneItemLayer", mUpGradeStoneItemLayer);
  bindMember("mStoneUpGradeName", mStoneUpGradeName);
  bindMember("mStoneUpGradeCost", mStoneUpGradeCost);
  bindMember("mStoneUpGradeConsume", mStoneUpGradeConsume);
  bindMember("mStoneUpGradeLuck", mStoneUpGradeLuck);
  bindMember("StoneUpGradePerDi", StoneUpGradePerDi);
  bindHandler("onStoneUpGradeBtnClick", &StoneUpGradeLayer::onStoneUpGradeBtnClick);
  bindHandler("onStoneUpGradeHelpBtnClick", &StoneUpGradeLayer::onStoneUpGradeHelpBtnClick);
  bindHandler("onCloseStoneUpGradeBtnClick", &StoneUpGradeLayer::onCloseStoneUpGradeBtnClick);
}

// Null without a player, before a gem was given, or once the bag no longer has that entry. Look it
// up again after a change to the bag instead of keeping the pointer.
json* StoneUpGradeLayer::stack() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info && entry_ ? workshop::stackOf(*info, *entry_) : nullptr;
}

void StoneUpGradeLayer::StoneUpGradeLayerEnter(const json& gemStack) {
  // A second call while the popup stands is ignored, even for another gem;
  // `StoneUpGradeLayerRefreshItem` is the way to switch gems.
  if (isOpen()) return;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::SpriteFrameCache::instance().loadSheet("Shop");
  engine::SpriteFrameCache::instance().loadSheet("Guild");  // the luck bar's picture
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "StoneUpGradeLayer");
  if (!root) return;
  root->setBackButton(mStoneUpGradeClose);
  // Has to be set before the refresh at the end of this method, which returns at once unless
  // `isOpen` is true.
  topNode_ = engine::WeakHandle<engine::Node>(root);
  caption(mButtonUpgrade, text(deps_, "stoneup_button1"));
  static const char* fixed[] = {"stoneup_desc4", "stoneup_desc5", "stoneup_desc6"};
  for (std::size_t i = 0; i < 3; ++i)
    if (mDesc[i]) mDesc[i]->setString(text(deps_, fixed[i]));
  if (mTitleStoneUpgrade) mTitleStoneUpgrade->setString(workshop::khText(deps_, "mTitleStoneUpgrade"));
  if (StoneUpGradePerDi) {
    const engine::Size s = StoneUpGradePerDi->getContentSize();
    engine::Node* track =
        StoneUpGradePerDi->addChild(CreateCommonSprite("pic_equiptiao01.png", engine::Vec2(s.width / 2, s.height / 2)));
    StoneUpGradePer = AddCommonBarOver(*track, "pic_equiptiao02.png", 4);
  }
  auto icon = BagItem::create();
  icon->setItemType(BAG_ITEM_TYPE_THING);
  icon->setCanTouch(false);
  icon->setPosition(50, 50);
  upGradeStoneItem = mUpGradeStoneItemLayer ? mUpGradeStoneItemLayer->addChild(std::move(icon)) : nullptr;
  StoneUpGradeLayerRefreshItem(gemStack);
}

void StoneUpGradeLayer::StoneUpGradeLayerRefreshItem(const json& gemStack) {
  // The entry id names the stack in the request, the prop id finds the static row for drawing. A
  // record without an id leaves `entry_` empty, and a tap on the button then does nothing.
  entry_ = jsonx::number(gemStack, "id");
  propId_ = jsonx::numberOr(gemStack, "prop_id", 0);
  if (upGradeStoneItem) {
    upGradeStoneItem->setItemInfoTable(gemStack);
    upGradeStoneItem->setItemCount(std::nullopt);
    upGradeStoneItem->setItemName(std::nullopt);
  }
  refreshStoneUpGradeValue();
}

void StoneUpGradeLayer::StoneUpGradeLayerExit() {
  // The icon and the bar go with the root, so their pointers are cleared. `entry_` keeps its
  // value, which is why the reply handler asks `isOpen` before it compares entries.
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  upGradeStoneItem = nullptr;
  StoneUpGradePer = nullptr;
}

void StoneUpGradeLayer::onCloseStoneUpGradeBtnClick(engine::Node&) { StoneUpGradeLayerExit(); }
void StoneUpGradeLayer::onStoneUpGradeHelpBtnClick(engine::Node&) { HelpPopup("stoneupgrade"); }

void StoneUpGradeLayer::refreshStoneUpGradeValue() {
  if (!isOpen()) return;
  const json* row = workshop::staticRow(deps_, propId_);
  const double level = row ? jsonx::numberOr(*row, "level", 0) : 0;
  // `stoneUpgradeNeeds` reads nothing but the prop id, so this small record is enough and drawing
  // does not depend on the stack still being in the bag.
  const json shown = {{"id", entry_ ? json(*entry_) : json()}, {"prop_id", propId_}};
  const std::optional<StoneUpgradeNeeds> needs = stoneUpgradeNeeds(deps_, shown);
  // A gem at the top level, or one the game data does not know how to upgrade, has nothing to show.
  if (!row || level >= STONE_LEVEL_MAX || !needs) {
    StoneUpGradeLayerExit();
    return;
  }
  stoneLevel = level;
  const UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const double gold = info ? info->getGold() : 0;
  if (mStoneUpGradeName) mStoneUpGradeName->setString(text(deps_, jsonx::textOr(*row, "name")));
  if (mStoneUpGradeCost) {
    mStoneUpGradeCost->setString(text(deps_, "prop_name_100002") + ":" + jsonx::numberText(needs->gold) + "(" +
                                 text(deps_, "desc_now_have") + jsonx::numberText(gold) + ")");
    // Exactly enough is enough: a cost of 500 with 500 held stays white, matching the test in the
    // button handler.
    mStoneUpGradeCost->setColor(needs->gold > gold ? COLOR_RED : COLOR_WHITE);
  }
  const double luck = stoneLuck(info);
  const double limit = upGradeLuckLimit(level);
  // A luck of 30 on a level 3 gem reads 30/40; the bar below is filled from the same two numbers.
  if (mStoneUpGradeLuck) mStoneUpGradeLuck->setString(jsonx::numberText(luck) + "/" + jsonx::numberText(limit));
  // Cleared first, so a shortage found for the gem shown before does not block one that consumes
  // nothing.
  bNeedProp = false;
  if (mStoneUpGradeConsume) {
    const bool consumes = needs->useCount > 0;
    mStoneUpGradeConsume->setVisible(consumes);
    if (consumes) {
      const json* used = needs->usePropId ? workshop::staticRow(deps_, *needs->usePropId) : nullptr;
      bNeedProp = needs->useHeld < needs->useCount;
      mStoneUpGradeConsume->setString((used ? text(deps_, jsonx::textOr(*used, "name")) : std::string()) + "*" +
                                      jsonx::numberText(needs->useCount) + "(" + text(deps_, "desc_now_have") +
                                      jsonx::numberText(needs->useHeld) + ")");
      mStoneUpGradeConsume->setColor(bNeedProp ? COLOR_RED : COLOR_GREEN);
    }
  }
  if (StoneUpGradePer) StoneUpGradePer->setPercentage(static_cast<float>(workshop::luckPercent(luck, limit)));
}

void StoneUpGradeLayer::onStoneUpGradeBtnClick(engine::Node&) {
  // The stack may have left the bag since the last redraw; the tap is then dropped without a note.
  if (!entry_ || !stack()) return;
  if (stoneLevel >= STONE_LEVEL_MAX) {
    CommonNote(text(deps_, "stoneup_desc1"));
    return;
  }
  const UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const std::optional<StoneUpgradeNeeds> needs = stoneUpgradeNeeds(deps_, *stack());
  if (!info || !needs) return;
  // Silver is compared with the present balance, while the gem shortage is the one stored by the
  // last redraw. Both are tested before returning, so a player short of both gets both notes.
  const bool silverShort = needs->gold > info->getGold();
  if (silverShort) CommonNote(text(deps_, "CD_propIsNotEnough_3"));
  if (bNeedProp) CommonNote(text(deps_, "lan_jewelIsShort"));
  if (silverShort || bNeedProp) return;
  setSDKEvent("Jewel_Upgrade");
  // The callback may run after the popup is gone or shows another gem. It therefore carries its
  // own copy of the dependencies and the entry sent, and tests the token before it reads a member
  // through `this`.
  engine::LifetimeToken alive = life_.token();
  WorkshopDeps deps = deps_;
  const double sent = *entry_;
  HttpSend("item/stoneupgrade", {"id=" + requestNumber(sent)}, [this, alive, deps, sent](const json& reply) {
    const std::optional<StoneUpgradeResult> result = applyStoneUpgradeReply(deps, sent, reply);
    if (!result) return;
    // The popup follows the new gem only while it still shows the gem that went up.
    if (alive && isOpen() && entry_ == sent) upgraded(*result);
    if (deps.RefreshBagScrollLayer) deps.RefreshBagScrollLayer();
  });
}

std::optional<StoneUpgradeResult> applyStoneUpgradeReply(const WorkshopDeps& deps, double entry, const json& reply) {
  // An empty result means nothing was changed, and the caller then skips the bag redraw as well. A
  // failed attempt is different: it returns a result without a new gem.
  if (reply.is_null() || !Reply(reply).succeeded()) return std::nullopt;
  const Reply r(reply);
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  json* self = info ? info->userSelfInfo() : nullptr;
  if (!info || !self) return std::nullopt;
  // Checked before anything is applied: a gain list that is there but no list of the new gem is a broken reply, and
  // taking the old gem without giving the new one (or the other way round) would leave the bag wrong either way.
  const json* items = jsonx::member(r.payload(), "items");
  // The gain list decides the outcome: absent or null is a failed attempt, which still goes on to
  // luck, silver and consumed gems below.
  const bool succeeded = items && !items->is_null();
  if (succeeded && !items->is_array()) {
    engine::logLine("item/stoneupgrade: the gain list is no list; nothing is applied");
    return std::nullopt;
  }
  // Luck the reply does not report stays as it stands; a report of 0 or less starts it again.
  if (const std::optional<double> luck = r.number("luck"))
    (*self)["stone_luck"] = *luck > 0 ? jsonx::numberOr(*self, "stone_luck", 0) + *luck : 0.0;
  // The reply gives the silver spent, not the new balance: 12000 held and a reported 500 leave
  // 11500.
  if (const std::optional<double> gold = r.number("gold")) info->setGold(info->getGold() - *gold);
  StoneUpgradeResult result;
  if (!succeeded) {
    CommonNote(text(deps, "stoneup_desc2"));
  } else {
    CommonNote(text(deps, "stoneup_desc3"));
    // The gem upgraded is the one of the stack the request named, not the first stack of its prop.
    workshop::takeFromStack(*info, entry, 1);
    info->addProp(*items);
    // Only the first gain is looked at, and only if its `obj` has a numeric id, since the popup
    // needs an entry id to follow.
    const json* first = items->empty() ? nullptr : &(*items)[0];
    const json* obj = first ? jsonx::member(*first, "obj") : nullptr;
    if (obj && obj->is_object() && jsonx::number(*obj, "id")) result.newGem = *obj;
  }
  // Outside the branch above, so the consumed gems go on a failure too. A reply that names the
  // prop without a count removes 0.
  if (const std::optional<double> used = r.number("use_prop_id"))
    info->removepropByPropId(*used, r.numberOr("use_prop_num", 0));
  if (deps.setMainTaskByIndex) deps.setMainTaskByIndex(26);
  return result;
}

void StoneUpGradeLayer::upgraded(const StoneUpgradeResult& result) {
  // After a failure the popup stays on the same entry, and the redraw alone brings the new luck,
  // silver and gem counts.
  if (result.newGem) {
    entry_ = jsonx::number(*result.newGem, "id");
    propId_ = jsonx::numberOr(*result.newGem, "prop_id", 0);
    if (upGradeStoneItem) {
      upGradeStoneItem->setItemInfoTable(*result.newGem);
      upGradeStoneItem->setItemCount(std::nullopt);
      upGradeStoneItem->setItemName(std::nullopt);
    }
  }
  // This may close the popup, when the new gem has reached the top level.
  refreshStoneUpGradeValue();
}
