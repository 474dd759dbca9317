/*
 * Builds the values that differ between the three editions and keeps the analytics tokens by event
 * name. The project type selects one edition, from which the constructor fills sizes, frame
 * counts, skeletons and title points; particles are the same for all. The constructor taking a
 * `GameConfig` then loads the token file, and `setAdjustTokens` admits only known event names with
 * well-formed tokens. A bad or missing file costs only the tokens: the problem is logged and
 * `adjustToken` returns none.
 */
#include "core/data/edition_tables.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "engine/scene/log.h"
#include "engine/layout/resources.h"

using nlohmann::json;

// Names are matched exactly, including case, so a key in the token file must be spelled as here.
// Change `kAdjustEventCount` together with the list: an extra name fails to compile, but a missing
// one silently leaves an empty name at the end.
const std::array<std::string_view, kAdjustEventCount> ADJUST_EVENT_NAMES = {
    "Ally_Aura_Unlocked",
    "Ally_Skill_Refresh",
    "Ally_Train_Basic",
    "Ally_Train_Decent",
    "Ally_Train_Platinum",
    "Ally_Train_VIP",
    "Ally_Upgrade",
    "Ally_Upgrade_Manual_Craft",
    "Arena_Challenge",
    "Arena_GetMore",
    "Arena_Redeem_Buy",
    "Arena_Redeem_Refresh",
    "Arena_Refresh",
    "Bag_Expand_Pack",
    "Bag_Sell",
    "Battle_Blitz",
    "Battle_Buy",
    "Battle_Fight_Boss",
    "Battle_Haste",
    "Buy",
    "Equip_Absorb",
    "Equip_Adv_Refine",
    "Equip_Enhance",
    "Equip_Refine",
    "Equip_Socket_Jewels",
    "Equip_Socket_Unlocks",
    "Equip_Transfer",
    "Event_Blessing",
    "Event_Conpay",
    "Event_Conpay_Temp",
    "Event_Daily",
    "Event_Exc",
    "Event_First",
    "Event_Free",
    "Event_Jewel_Workshop",
    "Event_Level",
    "Event_Lifetime",
    "Event_Limited",
    "Event_List",
    "Event_Lottery",
    "Event_New",
    "Event_Pay",
    "Event_Pay_Temp",
    "Event_Raider",
    "Event_Shop",
    "Event_Three_Time",
    "Event_Vip_Free",
    "Event_Vip_Gift",
    "Forge_Adv_Craft",
    "Forge_Batch",
    "Forge_Craft",
    "Forge_Craft_Refresh",
    "Forge_Forge",
    "Guild_Swap_Buy",
    "GuildBossInspire",
    "Jewel_Upgrade",
    "MPBattle_AllyClash_Battle",
    "MPBattle_AllyClash_Inspire",
    "MPBattle_TeamRaid_Create",
    "MPBattle_TeamRaid_Join",
    "onClickAlly",
    "onClickArena",
    "onClickBag",
    "onClickBattle",
    "onClickBuy",
    "onClickEvents",
    "onClickForge",
    "onClickGift",
    "onClickGuild",
    "onClickHero",
    "onClickMail",
    "onClickMpBattle",
    "onClickPacks",
    "onClickRanks",
    "onClickShop",
    "onClickSign",
    "onClickSkills",
    "onClickWanted",
    "onLoginEnterGame",
    "Shop_Buy_Item",
    "Shop_Gold_All",
    "Shop_Gold_Buy",
    "Shop_Refresh",
    "SignIn_SignIn",
    "Skill_Mastery_Craft",
    "Skill_Mastery_Draw",
    "Skill_Mastery_Swap",
    "Skill_SetSkill",
    "Skill_Upgrade",
    "WantedToken_Accept",
    "WantedToken_Craft",
    "Wings_Upgrade",
};

// The two sexes of a sect are neighbours, the higher sex number coming first: sect 2 gives 4 for
// sex 1 and 5 for sex 0. Nothing is range-checked, so callers must pass values that fit their
// table.
int figureIndex(int sect, int sex) { return sect * 2 - sex + 1; }

bool isAdjustToken(std::string_view token) {
  // Exactly six lowercase ASCII letters or digits: "abc123" passes, "ABC123" and "abc12" do not.
  return token.size() == 6 && std::all_of(token.begin(), token.end(),
                                          [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

namespace {

enum class Edition { VEX, ORR, DUN };

// The column an edition code reads: DUN and VEX their own, every other code the ORR one (builds use only three).
Edition editionOf(std::string_view code) {
  // The comparison is case-sensitive, so "dun" would read the ORR column.
  if (code == "VEX") return Edition::VEX;
  if (code == "DUN") return Edition::DUN;
  return Edition::ORR;
}

SkeletonConfigs sharedSkeleton() {
  // VEX and ORR share this set. The lists are parallel, one entry per figure in the same order, so
  // a figure must be added or moved in all of them at once. Fields not assigned here keep the
  // initial values of `SkeletonConfigs`.
  SkeletonConfigs s;
  s.userFiles = {"Soldier_man", "Soldier_woman", "Magician_man", "Magician_woman", "hunter_man", "hunter_woman"};
  s.userFilesScale = {0.93, 0.93, 0.93, 0.93, 0.93, 0.93};
  s.userFilesLoginScale = {0.8, 0.8, 0.8, 0.8, 0.8, 0.8};
  s.userOrrFiles = {"shaolin_man", "shaolin_woman", "wudang_man", "wudang_woman", "tangmen_man", "tangmen_women"};
  // Each name is the figure's file name above plus "_chibang", in the same order, including the
  // spelling "women" in the last one.
  s.userOrrWingsFiles = {"shaolin_man_chibang",  "shaolin_woman_chibang", "wudang_man_chibang",
                         "wudang_woman_chibang", "tangmen_man_chibang",   "tangmen_women_chibang"};
  s.userOrrFilesScale = {0.4, 0.4, 0.33, 0.36, 0.34, 0.36};
  // The sixth creation scale really is 1 against 0.28..0.35 for the others; the figure file is drawn smaller.
  s.userOrrFilesLoginScale = {0.35, 0.33, 0.28, 0.3, 0.3, 1};
  s.posLoginX = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  s.posLoginY = {0.04, 0.04, 0.04, 0.04, 0.04, 0.04};
  s.posOrrX = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  s.posOrrY = {0.06, 0.02, 0.02, 0.02, 0.02, 0.02};
  return s;
}

SkeletonConfigs dunSkeleton() {
  SkeletonConfigs s;
  // The spelling is "women" here but "woman" in the shared set; these are resource names, so
  // making them alike would name different files.
  s.userFiles = {"Soldier_man", "Soldier_women", "Magician_man", "Magician_women", "hunter_man", "hunter_women"};
  s.posLoginY = {0.05, 0.05, 0, 0, 0.05, 0.05};
  s.posX = {0.5, 0.5, 0.52, 0.52, 0.5, 0.5};
  s.posY = {0.1, 0.1, 0, 0, 0.1, 0.1};
  s.userWingsFiles = {"wings", "wings2", "wings3", "wings4", "wings5"};
  // The three wing tables have six rows of five, matching the six figures and the five wing files
  // above. A new wing file needs another column in each table.
  s.wingX = {{{0.52, 0.5, 0.49, 0.51, 0.5},
              {0.52, 0.515, 0.52, 0.515, 0.52},
              {0.52, 0.51, 0.51, 0.51, 0.51},
              {0.5, 0.5, 0.51, 0.51, 0.51},
              {0.505, 0.5, 0.5, 0.5, 0.5},
              {0.48, 0.5, 0.5, 0.5, 0.5}}};
  s.wingY = {{{0.5, 0.5, 0.52, 0.52, 0.52},
              {0.5, 0.5, 0.52, 0.52, 0.52},
              {0.45, 0.45, 0.47, 0.45, 0.48},
              {0.45, 0.45, 0.45, 0.45, 0.5},
              {0.48, 0.5, 0.5, 0.5, 0.52},
              {0.5, 0.5, 0.5, 0.5, 0.52}}};
  s.wingR = {{{-11, -5, -6, -5, -5},
              {-5, -2, -1, -1, -1},
              {0, 0, 0, 0, 0},
              {5, 5, 3, 0, 3},
              {-5, -2, -1, -1, -1},
              {2, 0, 0, 0, 0}}};
  return s;
}

engine::Vec2 titlePoint(engine::Size popup, double y) {
  // The point is centred across the popup: 640 by 835 with y = 0.96 gives about (320, 801.6).
  return {static_cast<float>(popup.width * 0.5), static_cast<float>(popup.height * y)};
}

}  // namespace

// The delegated constructor fills the tables first and reads no file, so an object built from the
// two texts alone starts without loaded tokens.
EditionTables::EditionTables(const GameConfig& config) : EditionTables(config.GetProjectType(), config.GetLanguage()) {
  loadAdjustTokens();
}

EditionTables::EditionTables(std::string_view projectType, std::string_view buildLanguage) {
  const Edition e = editionOf(projectType);
  switch (e) {
    case Edition::VEX:
      SIZE_CONFIGS = {{64, 101}, {115, 115}};
      EFFECT_FRAMES = {16, 16, 32, 5};
      break;
    case Edition::DUN:
      SIZE_CONFIGS = {{70, 70}, {100, 84}};
      EFFECT_FRAMES = {16, 16, 32, 5};
      break;
    case Edition::ORR:
      SIZE_CONFIGS = {{100, 100}, {115, 115}};
      EFFECT_FRAMES = {16, 16, 16, 9};
      break;
  }
  SKELETON_CONFIGS = e == Edition::DUN ? dunSkeleton() : sharedSkeleton();

  PARTICLE_CONFIGS.fire = {"soldier"};
  PARTICLE_CONFIGS.water = {"magician"};
  PARTICLE_CONFIGS.wind = {"hunter", "hunter_1", "hunter_1"};
  // "liziguang_wd" is listed twice on purpose of position: six entries keep step with the six
  // figures, and dropping the repeat would shift the last two. The next list does the same.
  PARTICLE_CONFIGS.orr1 = {"liziguang_sln", "liziguang_slnv", "liziguang_wd",
                           "liziguang_wd",  "liziguang_tmn",  "liziguang_tmnv"};
  PARTICLE_CONFIGS.orr2 = {"wuguang_sln", "wuguang_slnv", "wuguang_wd", "wuguang_wd", "wuguang_tmn", "wuguang_tmnv"};
  PARTICLE_CONFIGS.posOrrY = {0.58, 0.56, 0.54, 0.54, 0.54, 0.53};

  const bool dun = e == Edition::DUN;
  // The order is MAX, BIG, MID, SML, and readers by index depend on it. For the smallest popup,
  // 340 high, the title sits at about 295.8 in DUN and 306 elsewhere.
  TITLE_CONFIGS = {titlePoint(POPUP_SIZE_MAX, dun ? 0.94 : 0.96), titlePoint(POPUP_SIZE_BIG, dun ? 0.946 : 0.96),
                   titlePoint(POPUP_SIZE_MID, dun ? 0.94 : 0.95), titlePoint(POPUP_SIZE_SML, dun ? 0.87 : 0.9)};
  IS_9_SPRITE = !dun;
  // False for exactly "EN" and "TW"; any other code, an empty one included, gives true.
  IS_MORE_LANGUAGE = !(buildLanguage == "EN" || buildLanguage == "TW");
  COLOR_CONFIGS.feedback = COLOR_WHITE;
}

bool EditionTables::isAdjustEventName(std::string_view eventName) {
  return std::find(ADJUST_EVENT_NAMES.begin(), ADJUST_EVENT_NAMES.end(), eventName) != ADJUST_EVENT_NAMES.end();
}

void EditionTables::loadAdjustTokens() {
  std::optional<std::string> text = engine::readResourceText(kAdjustTokenFile);
  if (!text) {
    engine::logLine(std::string("analytics tokens missing: ") + kAdjustTokenFile);
    ADJUST_EVENT_NAME_.clear();
    return;
  }
  json tokens = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, broken JSON yields a discarded value, which is not an object either, so
  // this one test covers syntax errors and a wrong top-level type.
  if (!tokens.is_object()) {
    engine::logLine(std::string("analytics tokens undecodable: ") + kAdjustTokenFile);
    ADJUST_EVENT_NAME_.clear();
    return;
  }
  setAdjustTokens(tokens);
}

void EditionTables::setAdjustTokens(const json& tokens) {
  // Clearing first makes this a replacement, not a merge: a token absent from the new set does not
  // survive from the old one.
  ADJUST_EVENT_NAME_.clear();
  if (!tokens.is_object()) return;
  for (auto it = tokens.begin(); it != tokens.end(); ++it) {
    // Entries are judged one by one, so a bad one does not cost the others. From Buy = "abc123",
    // Foo = "abc123" and Bag_Sell = "ABC123", only Buy is kept.
    if (!isAdjustEventName(it.key())) {
      engine::logLine("analytics token for an unknown event dropped: " + it.key());
      continue;
    }
    // The type test must come first, because `get_ref` throws when the value is not a string.
    if (!it->is_string() || !isAdjustToken(it->get_ref<const std::string&>())) {
      engine::logLine("malformed analytics token dropped: " + it.key());
      continue;
    }
    ADJUST_EVENT_NAME_.emplace(it.key(), it->get<std::string>());
  }
}

std::optional<std::string> EditionTables::adjustToken(std::string_view eventName) const {
  auto it = ADJUST_EVENT_NAME_.find(std::string(eventName));
  if (it == ADJUST_EVENT_NAME_.end()) return std::nullopt;
  // The caller receives its own copy, which stays valid when the tokens are replaced.
  return it->second;
}
