#pragma once
// `MorepertyPopup`: the attribute detail popup of a character (the player, a companion): identity and sect, main
// attribute and fight number, the four main attributes with what each adds, HP and MP, the combat values with
// their level-based percentages, and the artifact bonuses, as one scrolling rich text in the big popup frame. It
// only displays; it keeps nothing and is built anew at each opening.
#include <string>
#include <vector>

#include "core/player/attr_table.h"
#include "ui/toolkit/widget_builders.h"

class MultiLanTables;
class UserAttr;
class PopupRoot;

// The level-based percentages (no bound: a large penetration reads lower again).
double armorPercent(double armor, double level);
double resistPercent(double value, double level);  // physical and magic resistance
double critChance(double crit, double level);
double critDamage(double critdamageBonus);
double penetrationPercent(double v);
// A percentage as the popup writes it: one decimal.
std::string oneDecimalOf(double v);

// The lines of the popup's rich text, in order (each ends with a line break).
std::vector<RichTextItem> morepertyItems(const MultiLanTables& lan, const UserAttr& names, const AttrTable& attr,
                                         double fightNum, const std::string& name, double level, int role);

// Opens the popup on the popup layer; null without one.
PopupRoot* MorepertyPopup(const MultiLanTables& lan, const UserAttr& names, const AttrTable& attr, double fightNum,
                          const std::string& name, double level, int role);
