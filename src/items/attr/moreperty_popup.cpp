/*
 * Turns a character's attribute table into a flat list of coloured text pieces and shows it in a
 * scrolling popup. The formulas at the top are free of any state and feed the text builder, which
 * appends pieces strictly in reading order. Main attributes and the figures derived from them use
 * the rounded shown values, while percentages use the raw ones. The popup function fills the text
 * area first, then gives the finished tree to the popup frame.
 */
#include "items/attr/moreperty_popup.h"

#include <cmath>
#include <cstdio>

#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_attr.h"
#include "engine/scene/screen_events.h"
#include "items/equip/equip_layer.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/popup_kit.h"

namespace {

constexpr engine::Color3 kLabel{190, 170, 190};
constexpr double kSmall = FontSize2, kNormal = FontSize4, kLarge = FontSize3;
constexpr const char* kColon = "\xEF\xBC\x9A";  // the full-width colon

std::string oneDecimal(double v) { return oneDecimalOf(v); }
std::string num(double v) { return jsonx::numberText(v); }

std::size_t basicIndex(BasicAttr k) { return static_cast<std::size_t>(k); }

// Gathers the rich text piece by piece. The helpers fix the colours: a muted tone for wording and
// green for figures, small unless a size is given.
class Lines {
 public:
  void add(std::string s, double size, engine::Color3 c) { items.push_back({std::move(s), size, c}); }
  void label(std::string s, double size = kSmall) { add(std::move(s), size, kLabel); }
  void value(std::string s, double size = kSmall) { add(std::move(s), size, COLOR_GREEN); }
  // An item without size and colour stands for a line break.
  void br() { items.push_back({"", std::nullopt, std::nullopt}); }
  std::vector<RichTextItem> items;
};

}  // namespace

std::string oneDecimalOf(double v) {
  char text[64];
  // snprintf cuts a very long number at 63 characters instead of writing past the buffer.
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Rises towards 100 without reaching it for positive armor. At level 10 the constant part is 300 +
// 30 + 50 = 380, so 380 armor gives 50 %.
double armorPercent(double armor, double level) { return armor * 100 / (armor + 3 * level * level + 3 * level + 50); }
// The constant grows linearly with level here: at level 10 it is 550, so a resistance of 550 gives
// 50 %.
double resistPercent(double value, double level) { return value * 100 / (value + 50 * level + 50); }
double critChance(double crit, double level) { return crit * 100 / (crit + 3 * level * level + 3 * level + 50); }
// The bonus is a fraction: 0.25 gives 180 + 25 = 205 %.
double critDamage(double bonus) { return 180 + 100 * bonus; }
// A parabola: 100 gives 40 + 5.28 - 6 = 39.28, and the peak of about 71.9 lies near 333, after
// which it falls. Zero would give 5.28, but the caller skips entries of zero.
double penetrationPercent(double v) { return 0.4 * v + 5.28 - 0.0006 * v * v; }

std::vector<RichTextItem> morepertyItems(const MultiLanTables& lan, const UserAttr& names, const AttrTable& a,
                                         double fightNum, const std::string& name, double level, int role) {
  auto t = [&lan](const std::string& key) { return lan.MultiLan(key); };
  auto desc = [&names](BasicAttr k) { return names.ATTR_DESC[basicIndex(k)]; };
  // The range test guards the array index; another role gets an empty name and its line still
  // appears.
  const std::string mainAttr = role >= 1 && role <= 3 ? names.MAIN_ATTR_DESC[static_cast<std::size_t>(role - 1)] : "";
  const double L = level;
  Lines l;
  l.add("Lv." + num(L) + " " + name, kLarge, COLOR_CYAN);
  l.br();
  l.add(t("CP_moreProperty_1") + t("role_career_" + std::to_string(role)), kLarge, COLOR_ORANGE);
  l.br();
  l.add(t("CP_moreProperty_2") + mainAttr, kNormal, COLOR_GREEN);
  l.label("[" + t("ui_more_attr_main_attr") + "]");
  l.br();
  l.add(t("CP_moreProperty_3") + num(fightNum), kNormal, COLOR_ORANGE);
  l.br();
  l.label(t("CP_moreProperty_4"), kNormal);
  l.br();
  // A single space at the large size makes the blank line between two blocks.
  l.add(" ", kLarge, COLOR_WHITE);
  l.br();
  l.add(t("CP_moreProperty_5"), kLarge, COLOR_WHITE);
  l.br();
  // The two damage pieces of the sect's own main attribute.
  auto damagePieces = [&](double v) {
    l.label(t("CP_moreProperty_6"));
    // Half is rounded down here and up in the combat block below: 101 reads as 50 here, while a
    // damage of 101 reads as 51 there.
    l.value("+" + num(std::floor(v / 2)));
    l.label(t("CP_moreProperty_7"));
    l.value("+" + num(v));
  };
  // The attributes read as whole points, as the other panels show them; the percentages below are taken from
  // the computed values themselves.
  auto head = [&](BasicAttr k) {
    l.label(desc(k) + kColon, kNormal);
    l.value(num(shownAttrValue(a[k])), kNormal);
  };
  // The figures in brackets are computed from these shown values, so they agree with the number
  // printed before them: 100 strength gives +100 and +60.
  const double str = shownAttrValue(a[BasicAttr::str]), intel = shownAttrValue(a[BasicAttr::int_]),
               agi = shownAttrValue(a[BasicAttr::agi]), sta = shownAttrValue(a[BasicAttr::sta]);
  head(BasicAttr::str);
  l.label("[" + desc(BasicAttr::pr));
  l.value("+" + num(str));
  l.label(" " + desc(BasicAttr::hit));
  l.value("+" + num(str * 0.6));
  // The sect's damage pieces have to come before the closing bracket, and only the attribute that
  // belongs to the role adds them.
  if (role == 1) damagePieces(str);
  l.label("]");
  l.br();
  head(BasicAttr::int_);
  l.label("[" + desc(BasicAttr::mr));
  l.value("+" + num(intel));
  l.label(t("CP_moreProperty_8"));
  // The root is rounded up: 50 gives 7.07 and shows as 8.
  l.value("+" + num(std::ceil(std::sqrt(intel))));
  if (role == 2) damagePieces(intel);
  l.label("]");
  l.br();
  head(BasicAttr::agi);
  l.label("[" + desc(BasicAttr::crit));
  l.value("+" + num(agi));
  l.label(" " + desc(BasicAttr::dodge));
  l.value("+" + num(agi * 0.2));
  if (role == 3) damagePieces(agi);
  l.label("]");
  l.br();
  head(BasicAttr::sta);
  l.label("[" + desc(BasicAttr::hp));
  l.value("+" + num(sta * 10));
  l.label(" " + desc(BasicAttr::tough));
  l.value("+" + num(sta));
  l.label("]");
  l.br();
  head(BasicAttr::hp);
  l.br();
  head(BasicAttr::mp);
  l.br();
  l.add(" ", kLarge, COLOR_WHITE);
  l.br();
  l.add(t("CP_moreProperty_9"), kLarge, COLOR_WHITE);
  l.label(t("CP_moreProperty_10"));
  l.value(num(L));
  l.label(t("CP_moreProperty_11"));
  l.br();
  const double damage = shownAttrValue(a[BasicAttr::damage]);
  l.label(t("CP_moreProperty_6"), kNormal);
  l.value(num(std::ceil(damage / 2)), kNormal);
  l.br();
  l.label(t("CP_moreProperty_7"), kNormal);
  l.value(num(damage), kNormal);
  l.br();
  auto percentLine = [&](BasicAttr k, double percent, const char* tail) {
    head(k);
    l.label(t("CP_moreProperty_12"));
    l.value(oneDecimal(percent) + "%");
    l.label(t(tail));
    l.br();
  };
  // The raw attribute goes into the formula while the line's head prints the shown value, so
  // recomputing from the printed number can differ slightly.
  percentLine(BasicAttr::armor, armorPercent(a[BasicAttr::armor], L), "CP_moreProperty_13");
  percentLine(BasicAttr::pr, resistPercent(a[BasicAttr::pr], L), "CP_moreProperty_14");
  percentLine(BasicAttr::mr, resistPercent(a[BasicAttr::mr], L), "CP_moreProperty_15");
  head(BasicAttr::crit);
  MarkupPalette palette;
  palette.colorF = kLabel;
  // The sentence comes back in segments that carry their own colours, so they are added one by one
  // with that colour instead of through label().
  for (const ColorSegment& seg : CreateCommonColorLabel(
           t("CP_moreProperty_16"),
           {{"{#prob}", oneDecimal(critChance(a[BasicAttr::crit], L))},
            {"{#hit}", oneDecimal(critDamage(a.bonus(MasterAttr::critdamage)))}},
           palette))
    if (!seg.str.empty()) l.add(seg.str, kSmall, seg.color);
  l.br();
  for (auto [k, tail] : {std::pair{BasicAttr::hit, "CP_moreProperty_19"}, std::pair{BasicAttr::dodge, "CP_moreProperty_20"},
                         std::pair{BasicAttr::tough, "CP_moreProperty_21"}}) {
    head(k);
    l.label(t(tail));
    l.br();
  }
  l.add(" ", kLarge, COLOR_WHITE);
  l.br();
  l.add(t("CP_moreProperty_22"), kLarge, COLOR_WHITE);
  l.br();
  for (std::size_t i = 0; i < kMasterAttrCount; ++i) {
    const double v = a.master[i];
    // Bonuses of zero get no line, so the block holds only its title when the character has none.
    if (v == 0) continue;
    const std::string_view key = kMasterAttrKeys[i];
    l.add(names.MASTER_ATTR_DESC[i] + kColon, kNormal, COLOR_RED);
    // Null marks an ordinary bonus, a fraction shown as a percentage: 0.05 reads "5.0%". The three
    // penetration keys point to the attribute they pierce and show the plain points first, then
    // the percentage from the formula.
    const BasicAttr* pierced = nullptr;
    static constexpr BasicAttr kArmor = BasicAttr::armor, kPr = BasicAttr::pr, kMr = BasicAttr::mr;
    if (key == "arp") pierced = &kArmor;
    if (key == "prp") pierced = &kPr;
    if (key == "mrp") pierced = &kMr;
    if (pierced) {
      l.add(num(v), kNormal, COLOR_CYAN);
      l.label(t("CP_moreProperty_23"));
      l.value(oneDecimal(penetrationPercent(v)) + "%");
      l.label(desc(*pierced) + "]");
    } else {
      l.add(oneDecimal(100 * v) + "%", kNormal, COLOR_CYAN);
    }
    l.br();
  }
  return l.items;
}

PopupRoot* MorepertyPopup(const MultiLanTables& lan, const UserAttr& names, const AttrTable& attr, double fightNum,
                          const std::string& name, double level, int role) {
  auto content = std::make_unique<engine::Layer>();
  content->setContentSize(POPUP_SIZE_BIG);
  auto area = std::make_unique<engine::Node>();
  area->setContentSize({500, 660});
  area->setAnchorPoint({0.5f, 0.5f});
  area->setPosition(Pos(POPUP_SIZE_BIG, 0.5, 0.51));
  engine::Node* text = content->addChild(std::move(area));
  fillScrollingText(*text, morepertyItems(lan, names, attr, fightNum, name, level, role));
  engine::Layer* body = content.get();
  auto close = CreateCommonButton("Event_btn_01.png", Pos(POPUP_SIZE_BIG, 0.5, 0.055), {144, 50},
                                  [](engine::Button& b) { closePopupOf(b); },
                                  ButtonTitle{lan.MultiLan("button_close"), FontSize6});
  close->setName("mMorePropertyClose");
  engine::Button* closeButton = body->addChild(std::move(close));
  // The frame takes over the whole tree, so content is empty from here on; closeButton still
  // points at the button inside that tree.
  PopupRoot* root = CommonCreatePopupBig(std::string("moreattribute"), std::move(content));
  // The back key then acts through the same button as a tap on it. Without a popup there is
  // nothing to attach it to.
  if (root) root->setBackButton(closeButton);
  return root;
}
