/*
 * Holds the fixed table that says how each activity is shown and opened, and the small lookups
 * that turn a kind or a global's name into a row or a file name. A kind serves as an index:
 * actKindRow takes 1 off its number and reads the table with no range check, so ACT_KIND_SHOP,
 * number 11, must stay the eleventh row. The registry's build walks the same table from top to
 * bottom, so moving a row would also move the activity in the player's list.
 */
#include "events/registry/activity_kinds.h"

// clang-format off
const std::array<ActKindRow, kActKindCount> kActKinds = {{
    {ACT_KIND_LIFETIME,    "ACT_TYPE_LIFETIME",    "zhongshenka",   "lifetime",     "Event_Lifetime",     nullptr,             nullptr,     false, nullptr,     "LifetimeCardLayer", "setLifeTime"},
    {ACT_KIND_THREE_TIMES, "ACT_TYPE_THREE_TIMES", "dxlaisc",       "lifetime",     "Event_Three_Time",   nullptr,             nullptr,     false, nullptr,     nullptr,             "setShouChong"},
    {ACT_KIND_EASY_GEMS,   "ACT_TYPE_EASY_GEMS",   "easygems",      "easygems",     "Event_Easy_Gems",    nullptr,             nullptr,     false, nullptr,     nullptr,             "setEasyGems"},
    {ACT_KIND_LUCKY_DRAW,  "ACT_TYPE_LUCKY_DRAW",  "luckydraw",     "luckydraw",    "Event_Lucky_Draw",   nullptr,             nullptr,     false, nullptr,     nullptr,             "setLuckyDraw"},
    {ACT_KIND_JEWEL,       "ACT_TYPE_JEWEL",       "jewel",         "jewelmania",   "Event_Jewel_Workshop", "stone_maker",     "countdown", false, nullptr,     "JewelManiaLayer",   "setJeweMania"},
    {ACT_KIND_FIND,        "ACT_TYPE_FIND",        "duobao",        "find",         "Event_Raider",       "Indiana_Jones",     "countdown", false, nullptr,     "LostTreasureLayer", "setLostTreasure"},
    {ACT_KIND_FLASH,       "ACT_TYPE_FLASH",       "flashsale",     "flashsale",    "Event_Limited",      "limit_purchase",    "countdown", false, nullptr,     "FlashSaleLayer",    "setFlashSela"},
    {ACT_KIND_FIRST,       "ACT_TYPE_FIRST",       "schaoli",       "daxlaisc",     "Event_First",        nullptr,             nullptr,     false, nullptr,     "PrepaidGiftLayer",  "setFirstAct"},
    {ACT_KIND_LIST,        "ACT_TYPE_LIST",        "xinfcb",        "xinfcb",       "Event_List",         "rank",              "countdown", true,  nullptr,     "PlaceAwardLayer",   "setListAct"},
    {ACT_KIND_NEW,         "ACT_TYPE_NEW",         "youngact",      "youngact",     "Event_New",          nullptr,             nullptr,     false, "mActNew",   nullptr,             "setNewAct"},
    {ACT_KIND_SHOP,        "ACT_TYPE_SHOP",        "yunyousr",      "yunyousr",     "Event_Shop",         nullptr,             nullptr,     false, "mActShop",  nullptr,             "setShopAct"},
    {ACT_KIND_DAILY,       "ACT_TYPE_DAILY",       "nixiaofei",     "nixiaofeiw",   "Event_Daily",        "daily_pay",         "countdown", true,  "mActCon",   nullptr,             "setDailyAct"},
    {ACT_KIND_CONPAY,      "ACT_TYPE_CONPAY",      "newmoneyag",    "xinshoulxchz", "Event_Conpay",       "conpay",            "mtime",     true,  "mActCon",   nullptr,             "setConAct"},
    {ACT_KIND_CONPAY_TEMP, "ACT_TYPE_CONPAY_TEMP", "moneyag",       "moneyag",      "Event_Conpay_Temp",  "actconpay",         "mtime",     true,  "mActCon",   nullptr,             "setTempConAct"},
    {ACT_KIND_PAY_TEMP,    "ACT_TYPE_PAY_TEMP",    "ljchongzhi",    "ljchongzhi",   "Event_Pay_Temp",     "accpay",            "countdown", true,  nullptr,     "PrepaidGiftLayer",  "setPayTempAct"},
    {ACT_KIND_PAY,         "ACT_TYPE_PAY",         "newljchongzhi", "neljchongzhi", "Event_Pay",          "newserver_pay",     "countdown", true,  nullptr,     "PrepaidGiftLayer",  "setPayAct"},
    {ACT_KIND_ZHUAN,       "ACT_TYPE_ZHUAN",       "fkzzz",         "fkzzz",        "Event_Lottery",      "daily_lottery",     "countdown", true,  "mActZhuan", nullptr,             "setZhuanAct"},
    {ACT_KIND_VIP_GIFT,    "ACT_TYPE_VIP_GIFT",    "viplibaoi",     "viplibao",     "Event_Vip_Gift",     nullptr,             nullptr,     false, "mActVip",   nullptr,             "setVipGiftAct"},
    {ACT_KIND_FREE,        "ACT_TYPE_FREE",        "freefuli",      "freefuli",     "Event_Free",         nullptr,             nullptr,     false, "mActPay",   nullptr,             "setFreeAct"},
    {ACT_KIND_EXC,         "ACT_TYPE_EXC",         "sjhuandali",    "sjhuandali",   "Event_Exc",          "exchange",          "mtime",     true,  "mActExc",   nullptr,             "setExcAct"},
    {ACT_KIND_VIP_FREE,    "ACT_TYPE_VIP_FREE",    "thingsvip",     "vipfuli",      "Event_Vip_Free",     nullptr,             nullptr,     false, "mActVip",   nullptr,             "setVipAct"},
    {ACT_KIND_LEVEL,       "ACT_TYPE_LEVEL",       "worldlv",       "worldlvft",    "Event_Level",        nullptr,             nullptr,     false, "mActLevel", nullptr,             "setPayLevel"},
    {ACT_KIND_WISHES,      "ACT_TYPE_WISHES",      "zhufu",         "wishes",       "Event_Blessing",     "daily_boxBlessing", "countdown", false, nullptr,     "WishesLayer",       "setWishes"},
}};
// clang-format on

const ActKindRow& actKindRow(ActKind kind) { return kActKinds[static_cast<std::size_t>(kind) - 1]; }

// Searches from the first row on and returns at the first match. The names differ from row to row,
// so the order of the search does not affect the result. "ACT_TYPE_ZHUAN" matches the seventeenth
// row and gives ACT_KIND_ZHUAN.
std::optional<ActKind> actKindByGlobal(const std::string& global) {
  // The comparison reads the characters behind row.global, so that pointer must not be null. If
  // kActKindCount grew without a new row, the last row would be zero-filled and this loop would
  // reach its null name; enumerator, count and row change together.
  for (const ActKindRow& row : kActKinds)
    if (global == row.global) return row.kind;
  // Case counts, so "act_type_daily" ends here. The empty result keeps an unknown name apart from
  // a kind; a number such as 0 would make actKindRow index outside the table.
  return std::nullopt;
}

// The stem is used and not the title, because the two can differ: ACT_KIND_FIRST has the stem
// "schaoli" and the title "daxlaisc", so its picture is "board_schaoli.png".
std::string actRowPicture(ActKind kind) { return std::string("board_") + actKindRow(kind).stem + ".png"; }

// Shares the stem with the row picture, so a changed stem needs both image files. ACT_KIND_PAY
// gives "board_title_newljchongzhi.png".
std::string actTitlePicture(ActKind kind) { return std::string("board_title_") + actKindRow(kind).stem + ".png"; }
