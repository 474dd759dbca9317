/*
 * Runs the skill refresh popup: it prices a refresh, keeps the player's locks, sends the request
 * and applies the reply. onHeroSkill() opens the popup and initUI() draws the rows and the price
 * from the player's document. A tap on a row changes locks_ and the price, while onClickRefresh()
 * checks the refusals and sends the locks. The reply is written into the document first and the
 * popup redraws from it afterwards, so the result is kept even when the popup has been closed
 * meanwhile.
 */
#include "companions/refresh/hero_skill_layer.h"

#include <algorithm>

#include "companions/growth/growth_layout.h"
#include "companions/refresh/hero_skill_cell.h"
#include "companions/skills/row_list.h"
#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kLayout = "companions/refresh/HeroSkillLayer";
}  // namespace

std::optional<double> refreshPrice(const GameData& data, double todayCount, size_t locks) {
  const json* row = data.getConsumeRow(todayCount);
  if (!row) return std::nullopt;
  // With a base of 20 and two locks the price is 20 * 3 = 60. A row without the field prices the
  // refresh at 0, which differs from having no row.
  return jsonx::numberOr(*row, "skill_refresh", 0) * static_cast<double>(locks + 1);
}

RefreshRefusal refreshRefusal(size_t locks, int openSlots, double level, bool refreshLeft) {
  // The order decides which note the player sees: two locks on two open slots give AllLocked, even
  // at level 10, where Level would refuse too.
  if (static_cast<int>(locks) >= openSlots) return RefreshRefusal::AllLocked;
  if (level < kSkillRefreshLevel) return RefreshRefusal::Level;
  if (!refreshLeft) return RefreshRefusal::DailyLimit;
  return RefreshRefusal::None;
}

void toggleLock(std::vector<int>& locks, int slot) {
  auto at = std::find(locks.begin(), locks.end(), slot);
  if (at != locks.end()) {
    locks.erase(at);
  } else {
    locks.push_back(slot);
  }
}

std::string lockParam(const std::vector<int>& locks) {
  std::string out;
  for (int slot : locks) out += (out.empty() ? "" : ",") + std::to_string(slot);
  return out;
}

HeroSkillLayer::HeroSkillLayer() {
  bindMember("swallowLayerSmall", swallowLayerSmall);
  bindMember("title_hero_skill", title_hero_skill);
  bindMember("lb_desc_1", lb_desc_1);
  bindMember("lb_desc_2", lb_desc_2);
  bindMember("lb_desc_3", lb_desc_3);
  bindMember("mHeroSkillScrollLayer", mHeroSkillScrollLayer);
  bindMember("btRefresh", btRefresh);
  bindMember("btClose", btClose);
  bindHandler("onClickClose", &HeroSkillLayer::onClickClose);
  bindHandler("onClickRefresh", &HeroSkillLayer::onClickRefresh);
}

HeroSkillLayer* HeroSkillLayer::onHeroSkill(const GrowthDeps& deps, GrowthCompanion companion) {
  // Without a record there are no skills to draw or replace, so no popup opens and the caller gets
  // null.
  if (!growthRecord(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  return openGrowthLayoutPopup<HeroSkillLayer>(kLayout, "merskill", [&](HeroSkillLayer& popup) {
    popup.deps_ = deps;
    popup.companion_ = companion;
    popup.initUI();
  });
}

void HeroSkillLayer::initUI() {
  // Plays and the fuzz rig press the refresh by this name.
  btRefresh->setName("skillRefresh");
  title_hero_skill->setString(deps_.khText("title_merskill"));
  lb_desc_1->setString(text("GHL_heroSkill_6"));
  btRefresh->setTitle(engine::Button::State::Normal, text("GHL_heroSkill_9"));
  updateScroll();
  setRefreshCos();
}

void HeroSkillLayer::updateScroll() {
  std::vector<std::unique_ptr<engine::Node>> cells;
  for (int i = 1; i <= 4; ++i) {
    HeroSkillCell* cell = nullptr;
    // The row calls back into this popup, so the callback holds the owner's token and does nothing
    // once the popup is gone.
    auto choose = [this, alive = ownerToken()](int slot) {
      if (alive) onClickChoose(slot);
    };
    // Each cell takes a copy of locks_ as it is now. Whoever replaces the list must call
    // updateScroll() afterwards for the rows to show it.
    cells.push_back(HeroSkillCell::create({deps_, companion_, locks_, choose, i}, &cell));
    rows[static_cast<size_t>(i - 1)] = cell;
  }
  fillRowList(*mHeroSkillScrollLayer, std::move(cells), HeroSkillCell::getCellSize().height);
}

void HeroSkillLayer::onClickClose(engine::Node& sender) { closePopupOf(sender); }

void HeroSkillLayer::setRefreshCos() {
  const double count = growthSelfNumber(deps_, "skill_refresh");
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // Past the last table row, or without game data, the price line goes blank while the count line
  // is still written.
  const std::optional<double> price = data ? refreshPrice(*data, count, locks_.size()) : std::nullopt;
  lb_desc_2->setString(price ? formatTextOf(text("GHL_heroSkill_1"), *price, text("prop_name_100001")) : std::string());
  lb_desc_3->setString(formatTextOf(text("GHL_heroSkill_2"), count));
}

void HeroSkillLayer::onClickChoose(int slot) {
  const json* record = growthRecord(deps_, companion_.id);
  const json& skills = record ? jsonx::arrayOrEmpty(*record, "skill") : json::array();
  // Only slots within the skill list can be locked: with two skills, a tap on slot 3 changes
  // nothing.
  if (slot < 1 || static_cast<size_t>(slot) > skills.size()) return;
  toggleLock(locks_, slot);
  const bool locked = std::find(locks_.begin(), locks_.end(), slot) != locks_.end();
  // Switches just this row's mark instead of rebuilding the list; the price has to follow, since
  // it grows with the number of locks.
  rows[static_cast<size_t>(slot - 1)]->imLocked->setVisible(locked);
  setRefreshCos();
}

void HeroSkillLayer::onClickRefresh(engine::Node&) {
  const double level = growthSelfNumber(deps_, "level", 1);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // The daily limit is the end of the consume table: a refresh is left while a row exists for
  // today's count.
  const bool left = data && data->getConsumeRow(growthSelfNumber(deps_, "skill_refresh"));
  switch (refreshRefusal(locks_.size(), GetSkillCountByLevel(level), level, left)) {
    case RefreshRefusal::AllLocked: CommonNote(text("GHL_heroSkill_7")); return;
    case RefreshRefusal::Level: CommonNote(text("GHL_heroSkill_8")); return;
    case RefreshRefusal::DailyLimit: CommonTodayLimit(); return;
    case RefreshRefusal::None: break;
  }
  setSDKEvent("Ally_Skill_Refresh");
  engine::LifetimeToken alive = ownerToken();
  // Copies for the reply, which may come after the popup has closed. The document is updated
  // through them, and the popup itself is touched only if the token is still alive.
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  HttpSend("hire/srefresh", {"hero=" + std::to_string(id), "lock=" + lockParam(locks_)},
           [this, alive, deps, id](const json& reply) {
             const Reply r(reply);
             if (!r.succeeded()) return;
             // Looked up again when the reply arrives rather than kept from the time of the tap,
             // since the document can change in between.
             json* record = growthRecord(deps, id);
             json* self = growthSelf(deps);
             UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
             // Each field that is there and of its kind is applied; the others keep what the document holds.
             const std::optional<json> skills = skillIdsOf(jsonx::member(r.payload(), "skill"));
             const std::optional<int> count = jsonx::integer<int>(r.payload(), "count");
             const std::optional<double> cash = r.number("cash");
             // A record that had no skill array gets an empty one first, so that there is a list
             // to replace.
             if (record && skills) {
               if (!jsonx::arrayAt(*record, "skill")) (*record)["skill"] = json::array();
               replaceListInPlace((*record)["skill"], *skills);
             }
             if (self && count && *count >= 0) (*self)["skill_refresh"] = *count;
             if (info && cash) {
               // The reply's cash is the amount spent, not the new balance: 40 turns a balance of
               // 500 into 460.
               info->setCash(info->getCash() - *cash);
               UseCash(cash);
             }
             if (!skills)
               engine::logLine("hire/srefresh: the reply carries no skill list; the companion keeps its skills");
             // Comes after the writes above, because the redraw reads the skills and the day's
             // count from the document.
             if (alive) refreshReplied(reply);
             growthCall(deps.updateHeroSkill);
             setMainTaskByIndex(MainTaskIndex::CompanionSkillRefresh);
           });
}

std::optional<std::vector<int>> refreshLocksOf(const json& payload) {
  const json* list = jsonx::member(payload, "lock");
  if (!list || !list->is_array()) return std::nullopt;
  // Entries that are not integers or lie outside 1..4 are dropped: [2, 2, 7, 1] gives {2, 1}. An
  // empty list is still a result and clears the locks, unlike a missing one.
  std::vector<int> locks;
  for (const json& slot : *list) {
    const std::optional<int> n = jsonx::integer<int>(slot);
    if (!n || *n < 1 || *n > 4) continue;
    // A slot locks once: the list never outgrows the four slots, whatever the reply repeats.
    if (std::find(locks.begin(), locks.end(), *n) == locks.end()) locks.push_back(*n);
  }
  return locks;
}

void HeroSkillLayer::refreshReplied(const json& reply) {
  const Reply r(reply);
  // Without a lock list the locks stay as the player set them.
  if (std::optional<std::vector<int>> locks = refreshLocksOf(r.payload())) locks_ = std::move(*locks);
  // The rows copy locks_ and the price counts them, so both are drawn after the new list is in
  // place.
  updateScroll();
  setRefreshCos();
}
