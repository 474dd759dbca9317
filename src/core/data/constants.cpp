/*
 * Looks up quality and title tables, formats numbers for display and holds the texts that depend
 * on the run's language. `SharedConstants` reads those texts once when built, so a later language
 * change needs a new object. Each shortage note picks its stored text, inserts the amount if one
 * is given, and passes it to `show`, which drops it while no note function is set.
 */
#include "core/data/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data/multi_lan.h"

const char* frameIconForQuality(int quality) {
  // Quality 1 reads entry 0 and quality 6 entry 5. The range is tested before the cast, since a
  // negative number would become a huge index.
  if (quality < 1 || quality > static_cast<int>(FRAME_ICON_ARR.size())) return FRAME_ICON_ARR[0];
  return FRAME_ICON_ARR[static_cast<std::size_t>(quality - 1)];
}

engine::Color3 equipColorForQuality(int quality) {
  if (quality < 1 || quality > static_cast<int>(EQUIP_COLOR_ARR.size())) return EQUIP_COLOR_ARR[0];
  return EQUIP_COLOR_ARR[static_cast<std::size_t>(quality - 1)];
}

int titleColorQuality(int titleId) {
  // Title 101 gives i = 1 and reads entry 0, which is quality 5; title 100 or 113 falls outside
  // and gives 0.
  int i = titleId - 100;
  if (i < 1 || i > static_cast<int>(TITLE_COLOR_TAG.size())) return 0;
  return TITLE_COLOR_TAG[static_cast<std::size_t>(i - 1)];
}

std::string formatGameNumber(double value) {
  // Non-finite values leave first: the cast to long long below is undefined for them, and printf's
  // spelling of them varies between platforms.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // A whole number of at most 14 digits reads the same either way (and -0 as 0), without the formatter.
  if (value == std::trunc(value) && std::fabs(value) < 1e14) return std::to_string(static_cast<long long>(value));
  char buf[40];
  // 2.50 becomes "2.5", and 1e14, just past the whole-number shortcut, becomes "1e+14".
  std::snprintf(buf, sizeof buf, "%.14g", value);
  std::string s = buf;
  // %g already drops trailing zeros; only "-0" needs mending.
  if (s == "-0") s = "0";
  return s;
}

namespace {

// Puts the amount into the text's one "%s"; the text is a translation, never used as a printf format.
std::string withAmount(std::string text, double amount) {
  auto pos = text.find("%s");
  // A translation without the placeholder is shown unchanged, without the amount.
  if (pos != std::string::npos) text.replace(pos, 2, formatGameNumber(amount));
  return text;
}

}  // namespace

SharedConstants::SharedConstants(const MultiLanTables& lan, engine::Size winSize)
    : WinSize(winSize),
      COMMON_SCALE(std::min(static_cast<double>(winSize.width) / CommonSize.width,
                            static_cast<double>(winSize.height) / CommonSize.height)),
      shortageTexts_{} {
  for (std::size_t i = 0; i < EQUIP_NAME_ARR.size(); ++i)
    EQUIP_NAME_ARR[i] = lan.MultiLan("CD_equipColor_" + std::to_string(i + 1));
  for (std::size_t i = 0; i < BOX_NAME_ARR.size(); ++i)
    BOX_NAME_ARR[i] = lan.MultiLan("CD_treasureBox_" + std::to_string(i + 1));
  for (std::size_t i = 0; i < KEY_NAME_ARR.size(); ++i)
    KEY_NAME_ARR[i] = lan.MultiLan("prop_name_" + std::to_string(KEY_ID_ARR[i]));
  for (std::size_t i = 0; i < shortageTexts_.size(); ++i)
    shortageTexts_[i] = lan.MultiLan("CD_propIsNotEnough_" + std::to_string(i + 1));
}

void SharedConstants::show(const std::string& text) const {
  if (note_) note_(text);
}

void SharedConstants::CommonContributionNeed(std::optional<double> amount) const {
  // Entries 0 and 1 have a placeholder for the amount; entries 6 and 7 are their counterparts for
  // calls without one.
  show(amount ? withAmount(shortageTexts_[0], *amount) : shortageTexts_[6]);
}

void SharedConstants::CommonHonorNeed(std::optional<double> amount) const {
  show(amount ? withAmount(shortageTexts_[1], *amount) : shortageTexts_[7]);
}

void SharedConstants::CommonGoldNeed() const { show(shortageTexts_[2]); }
void SharedConstants::CommonCashNeed() const { show(shortageTexts_[3]); }
void SharedConstants::CommonMeltpointNeed() const { show(shortageTexts_[4]); }
void SharedConstants::CommonPrestigeNeed() const { show(shortageTexts_[5]); }
