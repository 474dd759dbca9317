#include "companions/refresh/hero_skill_layer.h"

#include <algorithm>

#include "companions/skills/owned_root.h"
#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr engine::Size kCell{544, 124};
constexpr engine::Size kList{544, 496};
}  // namespace

std::optional<double> refreshPrice(const GameData& data, double todayCount, size_t locks) {
  const json* row = data.getConsumeRow(todayCount);
  if (!row) return std::nullopt;
  return jsonx::numberOr(*row, "skill_refresh", 0) * static_cast<double>(locks + 1);
}

RefreshRefusal refreshRefusal(size_t locks, int openSlots, double level, bool refreshLeft) {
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

HeroSkillLayer* HeroSkillLayer::onHeroSkill(const GrowthDeps& deps, GrowthCompanion companion) {
  if (!growthRecord(deps, companion.id)) return nullptr;
  loadGrowthSheets();
  auto content = std::make_unique<OwnedRoot<HeroSkillLayer>>(std::make_unique<HeroSkillLayer>());
  HeroSkillLayer& popup = content->owner();
  popup.deps_ = deps;
  popup.companion_ = companion;
  content->setContentSize(POPUP_SIZE_MAX);
  popup.build(*content);
  if (!CommonCreatePopupMax(std::string("merskill"), std::move(content), true)) return nullptr;
  return &popup;
}

void HeroSkillLayer::build(engine::Node& content) {
  const float cx = POPUP_SIZE_MAX.width / 2;
  lb_desc_1 = content.addChild(CreateCommonLabel(text("GHL_heroSkill_6"), engine::Vec2(cx, 735), 20, COLOR_WHITE,
                                                 std::nullopt, engine::Size(560, 0), engine::HAlign::Center));
  auto area = CreateLayer(kList, std::nullopt, engine::Vec2(cx, 450));
  engine::Node* list = content.addChild(std::move(area));
  for (int i = 1; i <= 4; ++i) buildRow(*list, i);
  lb_desc_2 = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 170), 22, COLOR_YELLOW));
  lb_desc_3 = content.addChild(CreateCommonLabel("", engine::Vec2(cx, 138), 20, COLOR_WHITE));
  engine::LifetimeToken alive = life_.token();
  auto refresh = CreateCommonButton("Event_btn_03.png", engine::Vec2(cx, 78), {200, 64}, [this, alive](engine::Button&) {
    if (alive) onClickRefresh();
  }, ButtonTitle{text("GHL_heroSkill_9"), 22, std::nullopt});
  refresh->setName("skillRefresh");
  btRefresh = content.addChild(std::move(refresh));
  updateScroll();
  setRefreshCos();
}

void HeroSkillLayer::buildRow(engine::Node& area, int i) {
  Row& r = rows[static_cast<size_t>(i - 1)];
  auto cell = CreateLayer(kCell, std::nullopt, engine::Vec2(0, kList.height - kCell.height * static_cast<float>(i)),
                          engine::Vec2(0, 0));
  engine::Node* c = area.addChild(std::move(cell));
  c->addChild(CommonCreateScale9Backgroud({kCell.width - 4, kCell.height - 6}, engine::Vec2(kCell.width / 2, kCell.height / 2)));
  const engine::Vec2 left(0, 0.5);
  auto layer = [&](engine::Node*& slot) { slot = c->addChild(CreateLayer(kCell, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0))); };
  layer(r.layerSkill);
  layer(r.layerUnlock);
  layer(r.layerLock);
  r.layerSkill->addChild(CreateCommonSprite("skill_slot.png", engine::Vec2(62, 62), 1.5f));
  r.inSkillHead = r.layerSkill->addChild(CreateCommonSprite("skill_slot.png", engine::Vec2(62, 62)));
  r.lbName = r.layerSkill->addChild(CreateCommonLabel("", engine::Vec2(120, 98), 22, COLOR_ORANGE, left));
  r.lbHp = r.layerSkill->addChild(CreateCommonLabel("", engine::Vec2(330, 98), 18, COLOR_CYAN, left));
  r.lbDesc = r.layerSkill->addChild(CreateCommonLabel("", engine::Vec2(120, 48), 16, COLOR_WHITE, left,
                                                      engine::Size(320, 70), engine::HAlign::Left, engine::VAlign::Center));
  engine::LifetimeToken alive = life_.token();
  auto choose = CreateCommonButton("skill_choose_box.png", engine::Vec2(490, 62), {80, 80}, [this, alive, i](engine::Button&) {
    if (alive) onClickChoose(i);
  });
  choose->setName("skillLock" + std::to_string(i));
  r.btChoose = r.layerSkill->addChild(std::move(choose));
  r.imLocked = r.btChoose->addChild(CreateCommonSprite("skill_lock.png", engine::Vec2(40, 40)));
  r.lbUnlock = r.layerUnlock->addChild(CreateCommonLabel("", engine::Vec2(kCell.width / 2, kCell.height / 2), 22, COLOR_GREEN));
  r.lbLock = r.layerLock->addChild(CreateCommonLabel("", engine::Vec2(kCell.width / 2, kCell.height / 2), 22,
                                                     COLOR_FNT_CommonDisableGray));
}

void HeroSkillLayer::updateScroll() {
  const json* record = growthRecord(deps_, companion_.id);
  const json& skills = record ? jsonx::arrayOrEmpty(*record, "skill") : json::array();
  const double level = growthSelfNumber(deps_, "level", 1);
  const int open = GetSkillCountByLevel(level);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const SkillSources sources = SkillSources::of(deps_);
  for (int i = 1; i <= 4; ++i) {
    Row& r = rows[static_cast<size_t>(i - 1)];
    const size_t k = static_cast<size_t>(i - 1);
    const bool has = k < skills.size() && skills[k].is_number();
    const json* row = has && data ? data->getSkill(skills[k].get<double>()) : nullptr;
    r.layerSkill->setVisible(has);
    r.layerUnlock->setVisible(!has && i <= open);
    r.layerLock->setVisible(!has && i > open);
    if (has) {
      const std::string id = jsonx::numberText(skills[k].get<double>());
      r.inSkillHead->setSpriteFrame("skill_" + id + ".png");
      r.lbName->setString(row ? GetSkillName(sources, *row) : id);
      const double needs = row ? jsonx::numberOr(*row, "level", 0) : 0;
      r.lbHp->setString(needs <= level ? formatTextOf(text("GHL_heroSkill_3"), row ? jsonx::numberOr(*row, "mp", 0) : 0)
                                       : formatTextOf(text("GHL_heroSkill_4"), needs));
      r.lbDesc->setString(row ? GetSkillDesc(sources, *row) : std::string());
      r.imLocked->setVisible(std::find(locks_.begin(), locks_.end(), i) != locks_.end());
    } else if (i <= open) {
      r.lbUnlock->setString(text("GHL_heroSkill_5"));
    } else {
      r.lbLock->setString(formatTextOf(text("GHL_heroSkill_4"), SKILL_COUNT_LIMIT_LEVEL[k]));
    }
  }
}

void HeroSkillLayer::setRefreshCos() {
  const double count = growthSelfNumber(deps_, "skill_refresh");
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const std::optional<double> price = data ? refreshPrice(*data, count, locks_.size()) : std::nullopt;
  lb_desc_2->setString(price ? formatTextOf(text("GHL_heroSkill_1"), *price, text("prop_name_100001")) : std::string());
  lb_desc_3->setString(formatTextOf(text("GHL_heroSkill_2"), count));
}

void HeroSkillLayer::onClickChoose(int slot) {
  const json* record = growthRecord(deps_, companion_.id);
  const json& skills = record ? jsonx::arrayOrEmpty(*record, "skill") : json::array();
  if (slot < 1 || static_cast<size_t>(slot) > skills.size()) return;
  toggleLock(locks_, slot);
  rows[static_cast<size_t>(slot - 1)].imLocked->setVisible(std::find(locks_.begin(), locks_.end(), slot) != locks_.end());
  setRefreshCos();
}

void HeroSkillLayer::onClickRefresh() {
  const double level = growthSelfNumber(deps_, "level", 1);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const bool left = data && data->getConsumeRow(growthSelfNumber(deps_, "skill_refresh"));
  switch (refreshRefusal(locks_.size(), GetSkillCountByLevel(level), level, left)) {
    case RefreshRefusal::AllLocked: CommonNote(text("GHL_heroSkill_7")); return;
    case RefreshRefusal::Level: CommonNote(text("GHL_heroSkill_8")); return;
    case RefreshRefusal::DailyLimit: CommonTodayLimit(); return;
    case RefreshRefusal::None: break;
  }
  setSDKEvent("Ally_Skill_Refresh");
  engine::LifetimeToken alive = life_.token();
  GrowthDeps deps = deps_;
  const int id = companion_.id;
  HttpSend("hire/srefresh", {"hero=" + std::to_string(id), "lock=" + lockParam(locks_)},
           [this, alive, deps, id](const json& reply) {
             const Reply r(reply);
             if (!r.succeeded()) return;
             json* record = growthRecord(deps, id);
             json* self = growthSelf(deps);
             UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
             if (record) replaceListInPlace(*jsonx::ensureArray(*record, "skill"), r.array("skill"));
             if (self) (*self)["skill_refresh"] = r.numberOr("count", jsonx::numberOr(*self, "skill_refresh", 0));
             if (info && r.number("cash")) {
               info->setCash(info->getCash() - *r.number("cash"));
               UseCash(r.number("cash"));
             }
             if (alive) refreshReplied(reply);
             growthCall(deps.updateHeroSkill);
             setMainTaskByIndex(MainTaskIndex::CompanionSkillRefresh);
           });
}

void HeroSkillLayer::refreshReplied(const json& reply) {
  const Reply r(reply);
  locks_.clear();
  for (const json& slot : r.array("lock")) {
    if (const auto n = jsonx::integer<int>(slot); n && *n >= 1 && *n <= 4) locks_.push_back(*n);
  }
  updateScroll();
  setRefreshCos();
}
