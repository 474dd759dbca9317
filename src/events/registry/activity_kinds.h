#pragma once
// The 23 kinds of activity in the registry's fixed build order, with what each one shows in the list and names:
// the row and title pictures, the title key, the analytics event, the sub-record of the activity block that
// brings it (and becomes its `info`), the field whose seconds start its countdown and the panel it opens.
#include <array>
#include <optional>
#include <string>

// A kind's number is its place in the build order.
enum ActKind : int {
  ACT_KIND_LIFETIME = 1,
  ACT_KIND_THREE_TIMES,
  ACT_KIND_EASY_GEMS,
  ACT_KIND_LUCKY_DRAW,
  ACT_KIND_JEWEL,
  ACT_KIND_FIND,
  ACT_KIND_FLASH,
  ACT_KIND_FIRST,
  ACT_KIND_LIST,
  ACT_KIND_NEW,
  ACT_KIND_SHOP,
  ACT_KIND_DAILY,
  ACT_KIND_CONPAY,
  ACT_KIND_CONPAY_TEMP,
  ACT_KIND_PAY_TEMP,
  ACT_KIND_PAY,
  ACT_KIND_ZHUAN,
  ACT_KIND_VIP_GIFT,
  ACT_KIND_FREE,
  ACT_KIND_EXC,
  ACT_KIND_VIP_FREE,
  ACT_KIND_LEVEL,
  ACT_KIND_WISHES,
};
inline constexpr int kActKindCount = 23;

struct ActKindRow {
  ActKind kind;
  const char* global;        // the position global's name, "ACT_TYPE_LIFETIME"
  const char* stem;          // row picture "board_<stem>.png", title picture "board_title_<stem>.png"
  const char* title;         // the row text is the secondary text of "act_title_" + title
  const char* sdkEvent;      // sent when the row is tapped
  const char* subRecord;     // the activity block's record that brings the kind; null: another condition
  const char* countdown;     // the sub-record's field of seconds left; null: no countdown
  bool infoIsSubRecord;      // the entry's `info` is the sub-record
  const char* frameNode;     // the built-in panel node shown for the kind; null: a panel object of its own
  const char* panelClass;    // the panel object's class; null: none
  const char* filler;        // the panel filler's name
};

// Rows by kind - 1.
extern const std::array<ActKindRow, kActKindCount> kActKinds;
const ActKindRow& actKindRow(ActKind kind);
// The kind whose position global has that name ("ACT_TYPE_DAILY"); none for another name.
std::optional<ActKind> actKindByGlobal(const std::string& global);
// "board_<stem>.png" and "board_title_<stem>.png".
std::string actRowPicture(ActKind kind);
std::string actTitlePicture(ActKind kind);
