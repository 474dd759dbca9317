/*
 * Turns values of uncertain type into text, and searches, edits and logs JSON lists and tables
 * without throwing on a wrong shape. formatText walks a format and lets readConversion parse each
 * "%" piece; writeInteger, writeFloat or writeText then builds the text and pad brings it to
 * width. numberText serves both the formatter and the node log, so numbers read alike in both. The
 * searches share fieldEquals and answer a non-table with nothing. Colours go through luminance to
 * a contrast ratio, which readableOn raises step by step. The one state kept here is the cclog
 * switch.
 */
#include "ui/toolkit/text_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/data/constants.h"
#include "engine/platform/device.h"
#include "engine/widgets/label.h"
#include "engine/scene/log.h"
#include "native/native_part.h"

using nlohmann::json;

namespace {

// With this handler dump() writes U+FFFD for bytes that are not valid UTF-8; the default handler
// would throw on them, and server texts may hold such bytes.
constexpr auto kJsonReplace = json::error_handler_t::replace;

std::string compactJson(const json& v) { return v.dump(-1, ' ', false, kJsonReplace); }

// std::to_chars ignores the locale, so the decimal point is a point on every device. The longest
// text asked for here, 309 integer digits with a point and 99 decimals, fits the buffer.
std::string charsOf(double v, std::chars_format fmt, int precision) {
  char buf[1024];
  auto res = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  if (res.ec != std::errc()) res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 14);
  return std::string(buf, res.ptr);
}

// A text that reads wholly as a number (surrounding blanks allowed), as a server's "5" stands for 5.
std::optional<double> numberFromText(std::string_view s) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  // The sign is taken off by hand because std::from_chars accepts no leading "+".
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A second sign is refused here, since from_chars would itself take the minus of "+-5" and read
  // -5.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both checks are needed: "5 apples" parses as 5 but stops before the end, and "1e999" is read
  // to its end but is out of range. Neither counts as a number.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

// Booleans, null, lists and records yield nullopt, which sends formatText to its plain-text
// branch.
std::optional<double> numericArg(const json& arg) {
  if (arg.is_number()) return arg.get<double>();
  if (arg.is_string()) return numberFromText(arg.get_ref<const std::string&>());
  return std::nullopt;
}

std::string textOfArg(const json& arg) {
  switch (arg.type()) {
    case json::value_t::string:
      return arg.get<std::string>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      // Integers go through double as well, so one of 15 or more digits comes out rounded in
      // exponent form: 100000000000000 becomes "1e+14".
      return numberText(arg.get<double>());
    case json::value_t::boolean:
      return arg.get<bool>() ? "true" : "false";
    case json::value_t::null:
    case json::value_t::discarded:
      return "";
    default:
      return compactJson(arg);
  }
}

// For width and precision -1 means "not given", which must stay distinct from 0: "%.0f" asks for
// no decimals, while "%f" gets six.
struct Conversion {
  bool left = false, plus = false, space = false, zero = false;
  int width = -1;
  int precision = -1;
  char conv = 0;
};

// Reads a conversion after "%" at p; nullopt when it is not one this formatter writes.
std::optional<Conversion> readConversion(std::string_view f, size_t& p) {
  Conversion cv;
  // Fails on the third digit, which bounds the padding a format can ask for to 99. With no digits
  // at all it stores 0, so "%.f" means the same as "%.0f".
  auto readNumber = [&](int& out) {
    int digits = 0;
    int n = 0;
    while (p < f.size() && f[p] >= '0' && f[p] <= '9') {
      if (++digits > 2) return false;
      n = n * 10 + (f[p] - '0');
      ++p;
    }
    out = n;
    return true;
  };
  // Flags may come in any order and repeat. Zeros are consumed here, so a width starts with 1 to
  // 9: "%05d" gives the zero flag and width 5.
  for (; p < f.size(); ++p) {
    char c = f[p];
    if (c == '-')
      cv.left = true;
    else if (c == '+')
      cv.plus = true;
    else if (c == ' ')
      cv.space = true;
    else if (c == '0')
      cv.zero = true;
    else if (c == '#')
      continue;  // alternate forms change nothing the system's texts rely on
    else
      break;
  }
  if (p < f.size() && f[p] >= '1' && f[p] <= '9' && !readNumber(cv.width)) return std::nullopt;
  if (p < f.size() && f[p] == '.') {
    ++p;
    if (!readNumber(cv.precision)) return std::nullopt;
  }
  if (p >= f.size()) return std::nullopt;
  cv.conv = f[p];
  static constexpr std::string_view kConversions = "diusfFeEgG";
  if (kConversions.find(cv.conv) == std::string_view::npos) return std::nullopt;
  // p passes the letter only on success. After a failure it may stand anywhere inside the piece,
  // so the caller must not go on from it.
  ++p;
  return cv;
}

// Width counts bytes, and a longer text is never cut. The sign comes apart from the body so that
// zeros can go between them: -5 under "%05d" gives "-0005". The "-" flag wins over "0".
std::string pad(const std::string& sign, const std::string& body, const Conversion& cv, bool zeroAllowed) {
  size_t len = sign.size() + body.size();
  if (cv.width < 0 || len >= static_cast<size_t>(cv.width)) return sign + body;
  size_t fill = static_cast<size_t>(cv.width) - len;
  if (cv.left) return sign + body + std::string(fill, ' ');
  if (cv.zero && zeroAllowed) return sign + std::string(fill, '0') + body;
  return std::string(fill, ' ') + sign + body;
}

std::string signOf(bool negative, const Conversion& cv) {
  if (negative) return "-";
  if (cv.plus) return "+";
  if (cv.space) return " ";
  return "";
}

std::string writeInteger(double v, const Conversion& cv) {
  // Infinity and NaN have no digits to truncate, so they are written as words and padded with
  // blanks even under the zero flag.
  if (!std::isfinite(v)) return pad("", std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"), cv, false);
  double t = std::trunc(v);
  std::string digits = charsOf(std::fabs(t), std::chars_format::fixed, 0);
  // As in C, a zero with precision 0 has no digits: "%.0d" of 0 writes nothing but its sign flag
  // and padding.
  if (cv.precision == 0 && t == 0) digits.clear();
  if (cv.precision > 0 && digits.size() < static_cast<size_t>(cv.precision)) {
    digits.insert(0, static_cast<size_t>(cv.precision) - digits.size(), '0');
  }
  // A given precision switches zero padding off: 7 under "%05.3d" becomes "  007". Testing t
  // rather than v keeps -0.5 from being written as "-0".
  return pad(signOf(t < 0, cv), digits, cv, cv.precision < 0);
}

std::string writeFloat(double v, const Conversion& cv) {
  int precision = cv.precision < 0 ? 6 : cv.precision;
  // Setting bit 0x20 makes an ASCII letter lower case, so F, E and G share the branches of f, e
  // and g.
  char lower = static_cast<char>(cv.conv | 0x20);
  std::chars_format fmt = lower == 'f'   ? std::chars_format::fixed
                          : lower == 'e' ? std::chars_format::scientific
                                         : std::chars_format::general;
  // C treats precision 0 as 1 for %g, since at least one significant digit is needed.
  if (lower == 'g' && precision == 0) precision = 1;
  std::string body = charsOf(std::fabs(v), fmt, precision);
  // An upper-case conversion raises the letters of the result too: "1e+20" becomes "1E+20" and
  // "inf" becomes "INF".
  if (cv.conv != lower) {
    std::transform(body.begin(), body.end(), body.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  }
  // signbit also sees the minus of -0.0, which "%f" writes as "-0.000000"; the body is built from
  // the absolute value so that the sign isn't written twice.
  return pad(signOf(std::signbit(v) && !std::isnan(v), cv), body, cv, std::isfinite(v));
}

std::string writeText(const std::string& text, const Conversion& cv) {
  std::string body = text;
  // Precision is an upper limit in bytes: "%.2s" of "abc" gives "ab".
  if (cv.precision >= 0 && body.size() > static_cast<size_t>(cv.precision)) body.resize(cv.precision);
  return pad("", body, cv, false);
}

bool gCclogSilenced = false;

void dumpInto(std::vector<std::string>& lines, const json& value, const std::string& label, int level, int depth) {
  std::string prefix = "- " + std::string(static_cast<size_t>(level) * 4, ' ');
  if (!value.is_structured()) {
    lines.push_back(prefix + label + " = " + compactJson(value));
    return;
  }
  // The limit applies to tables only; plain values print at any level. With depth 1 the outer
  // table opens and each table inside it becomes a "*MAX NESTING*" line; with depth 0 the outer
  // one does.
  if (level + 1 > depth) {
    lines.push_back(prefix + label + " = *MAX NESTING*");
    return;
  }
  lines.push_back(prefix + label + " = {");
  if (value.is_array()) {
    // List entries are labelled from 1, so label 1 is value[0].
    for (size_t i = 0; i < value.size(); ++i) dumpInto(lines, value[i], std::to_string(i + 1), level + 1, depth);
  } else {
    for (const auto& [k, v] : value.items()) dumpInto(lines, v, k, level + 1, depth);
  }
  lines.push_back(prefix + "}");
}

// A number held as text, such as "5", counts as 0 here; only real JSON numbers are read.
double numberOr(const json& rec, const char* field) {
  if (!rec.is_object()) return 0;
  auto it = rec.find(field);
  return it != rec.end() && it->is_number() ? it->get<double>() : 0;
}

// JSON equality compares numbers by value, so 5 equals 5.0, but the text "5" doesn't equal 5. A
// missing field equals nothing, not even null.
bool fieldEquals(const json& entry, const std::string& field, const json& value) {
  if (!entry.is_object()) return false;
  auto it = entry.find(field);
  return it != entry.end() && *it == value;
}

bool isTable(const json& t) { return t.is_array() || t.is_object(); }

}  // namespace

std::string numberText(double v) {
  if (v == 0) return "0";  // also -0
  // Fourteen digits hide binary rounding: 0.1 + 0.2 is written "0.3".
  return charsOf(v, std::chars_format::general, 14);
}

// Arguments are used strictly in order, and "%%" takes none: "%d%% of %s" with 50 and "HP" gives
// "50% of HP".
std::string formatText(std::string_view f, std::span<const json> args) {
  std::string out;
  out.reserve(f.size());
  size_t next = 0;
  size_t p = 0;
  while (p < f.size()) {
    size_t pct = f.find('%', p);
    if (pct == std::string_view::npos) {
      out.append(f.substr(p));
      break;
    }
    out.append(f.substr(p, pct - p));
    size_t q = pct + 1;
    if (q < f.size() && f[q] == '%') {
      out += '%';
      p = q + 1;
      continue;
    }
    auto cv = readConversion(f, q);
    if (!cv) {
      out += '%';  // not a conversion: plain text from here
      // Scanning resumes right after the "%", not at q, so the rest is read again and no argument
      // is used up: "%x %d" with 5 gives "%x 5".
      p = pct + 1;
      continue;
    }
    if (next >= args.size()) {
      out.append(f.substr(pct, q - pct));  // nothing left to fill it with: keep it as written
      p = q;
      continue;
    }
    const json& arg = args[next++];
    char c = cv->conv;
    if (c == 's') {
      out += writeText(textOfArg(arg), *cv);
    } else if (auto n = numericArg(arg)) {
      out += (c == 'd' || c == 'i' || c == 'u') ? writeInteger(*n, *cv) : writeFloat(*n, *cv);
    } else {
      Conversion asText = *cv;
      // The precision was meant for a number and would cut the text: "abc" under "%.2f" is written
      // whole. Width and flags still apply.
      asText.precision = -1;
      out += writeText(textOfArg(arg), asText);
    }
    p = q;
  }
  return out;
}

int GetUTF8LogicStrLen(std::string_view text) {
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      count += 1;
      i += 1;
      continue;
    }
    // The leading one bits of a UTF-8 lead byte give the length of its sequence: 0xE4 is 11100100,
    // so three bytes. Any byte from 0x80 up has at least one, so the loop always moves on; a
    // sequence cut off at the end steps past the size and ends it.
    size_t n = 0;
    while (n < 8 && (byte & (0x80u >> n))) ++n;
    count += 2;
    i += n;  // a stray continuation byte (n = 1) steps one
  }
  return count;
}

// An empty measure gives width 0 instead of throwing.
double GetWidthWith(const std::string& text, double fontSize, const TextMeasure& measure) {
  return measure ? measure(text, fontSize) : 0.0;
}

double GetWidth(const std::string& text, double fontSize) {
  return GetWidthWith(text, fontSize, [](const std::string& t, double size) {
    engine::Label label(t, static_cast<float>(size), DefaultFontName);  // never added to a scene
    return static_cast<double>(label.getMeasuredSize().width);
  });
}

// For example, role 1 with sex 0 and kind 1 gives "head_icon_1_2.png". A sex other than 0 goes
// into the name unchecked, whatever the role.
std::optional<std::string> SetMyHead(int role, int sex, int kind) {
  if (sex == 0) {
    if (role == 1)
      sex = 2;
    else if (role == 2 || role == 3)
      sex = 1;
    else
      return std::nullopt;
  }
  std::string base = kind == 1 ? "head_icon_" : "actor_icon_";
  return base + std::to_string(role) + "_" + std::to_string(sex) + ".png";
}

const json* searchArrayById(const json& list, const json& id) { return FindFirstByKey(list, "id", id); }

json* searchArrayById(json& list, const json& id) {
  // Casting const away is sound because the list came in as non-const. The pointer leads into the
  // list, so it must not be kept across an insertion or removal.
  return const_cast<json*>(searchArrayById(static_cast<const json&>(list), id));
}

std::optional<json> removeArrayById(json& list, const json& id) {
  if (!list.is_array()) return std::nullopt;
  for (size_t i = 0; i < list.size(); ++i) {
    if (fieldEquals(list[i], "id", id)) {
      // The record is moved out first, because erase overwrites its place with the ones behind it.
      json rec = std::move(list[i]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return rec;
    }
  }
  return std::nullopt;
}

const json* searchBinById(const json& list, double id) {
  if (!list.is_array() || list.empty()) return nullptr;
  // 1-based bounds, as the id order of the game-data lists is defined.
  std::ptrdiff_t low = 1;
  auto high = static_cast<std::ptrdiff_t>(list.size());
  while (low <= high) {
    // The middle rounds up. With ids 10, 20, 30, 40 the search for 10 looks at places 3, 2 and 1
    // in turn.
    std::ptrdiff_t middle = (low + high + 1) / 2;
    const json& rec = list[static_cast<size_t>(middle - 1)];
    // A cleared place met on the way ends the search, as there is no id to tell which half to go
    // on with.
    if (!rec.is_object()) return nullptr;
    auto it = rec.find("id");
    if (it == rec.end() || !it->is_number()) return nullptr;  // not a sorted id list
    double d = id - it->get<double>();
    if (d > 0)
      low = middle + 1;
    else if (d < 0)
      high = middle - 1;
    else if (d == 0)
      return &rec;
    else
      return nullptr;  // NaN
  }
  return nullptr;
}

bool FindValue(const json& table, const json& value) {
  if (!isTable(table)) return false;
  return FindFirstByValue(table, value) != nullptr;
}

bool findValueFromTable(const json& table, const json& value) { return FindValue(table, value); }

const json* FindFirstByKey(const json& table, const std::string& field, const json& value) {
  if (!isTable(table)) return nullptr;
  // Iterating a JSON object yields its member values, in key order, so both kinds of table share
  // this loop.
  for (const auto& entry : table) {
    if (fieldEquals(entry, field, value)) return &entry;
  }
  return nullptr;
}

const json* FindFirstByValue(const json& table, const json& value) {
  if (!isTable(table)) return nullptr;
  for (const auto& entry : table) {
    if (table.is_array() && entry.is_null()) continue;  // a cleared place is no entry
    if (entry == value) return &entry;
  }
  return nullptr;
}

void RemoveFirstByKey(json& table, const std::string& field, const json& value) {
  if (table.is_array()) {
    for (auto& entry : table) {
      if (fieldEquals(entry, field, value)) {
        // Null instead of an erase keeps the index of each later entry; removeArrayById is the one
        // that closes the gap.
        entry = nullptr;
        return;
      }
    }
  } else if (table.is_object()) {
    for (auto it = table.begin(); it != table.end(); ++it) {
      if (fieldEquals(*it, field, value)) {
        table.erase(it);
        // The erase invalidates the iterator, so the loop has to end here.
        return;
      }
    }
  }
}

// A list holding nothing but cleared places counts as empty, though its size isn't 0.
bool table_is_empty(const json& table) { return GetTableMenberCount(table) == 0; }

int GetTableMenberCount(const json& table) {
  if (table.is_object()) return static_cast<int>(table.size());
  if (!table.is_array()) return 0;
  return static_cast<int>(std::count_if(table.begin(), table.end(), [](const json& e) { return !e.is_null(); }));
}

void removeFromTable(json& list, const json& element) {
  if (!list.is_array()) return;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == element) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Both comparisons are strict, so two records with equal numbers come before each other in neither
// direction, as std::sort requires.
bool SortTableById(const json& a, const json& b) {
  double ia = numberOr(a, "id"), ib = numberOr(b, "id");
  if (ia != ib) return ia < ib;
  return numberOr(a, "prop_id") < numberOr(b, "prop_id");
}

void setCclogSilenced(bool silenced) { gCclogSilenced = silenced; }
bool cclogSilenced() { return gCclogSilenced; }

void cclogText(std::string_view format, std::span<const json> args) {
  // Checked again for callers that skip the cclog template, which tests the switch earlier to save
  // building the JSON values.
  if (gCclogSilenced) return;
  engine::logLine(formatText(format, args));
}

void gamePrint(const std::string& text) { engine::logLine(text); }
void silencePrint() { engine::setLogSilenced(true); }

std::vector<std::string> dumpLines(const json& value, const std::string& label, int depth) {
  std::vector<std::string> lines;
  dumpInto(lines, value, label, 0, depth);
  return lines;
}

// Goes straight to the engine's log, so the cclog switch doesn't stop it.
void ccdump(const json& value, const std::string& label, int depth) {
  for (const auto& line : dumpLines(value, label, depth)) engine::logLine(line);
}

void printNode(const engine::Node* node, const std::string& name) {
  if (!node) {
    engine::logLine(name + " no node");
    return;
  }
  auto size = node->getContentSize();
  auto pos = node->getPosition();
  auto anchor = node->getAnchorPoint();
  engine::logLine(name + " width " + numberText(size.width) + " height " + numberText(size.height) + " scaleX " +
                  numberText(node->getScaleX()) + " scaleY " + numberText(node->getScaleY()) + " x " +
                  numberText(pos.x) + " y " + numberText(pos.y) + " anchor " + numberText(anchor.x) + ", " +
                  numberText(anchor.y));
}

void ExitGameWith(const ExitSeam& seam) {
  // The channel is asked for only when there is an exit to call. Its exit has to run before
  // endEngine, and an empty slot is simply skipped.
  if (seam.sdkPlatform && seam.exitSdk && seam.sdkPlatform() == "SDK_BAIDU_ANDROID") seam.exitSdk();
  if (seam.endEngine) seam.endEngine();
}

void ExitGame() {
  ExitGameWith({[] { return native::platform().getSdkPlatform(); }, [] { native::platform().exitSdk(); },
                [] { engine::requestExit(); }});
}

// ---- Readable colours ----

namespace {

// Undoes the sRGB curve: light isn't proportional to the stored byte. Bytes up to 10 fall on the
// straight part near black, the rest on the power curve.
double channelLuminance(uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white; green counts most.
double relativeLuminance(engine::Color3 c) {
  return 0.2126 * channelLuminance(c.r) + 0.7152 * channelLuminance(c.g) + 0.0722 * channelLuminance(c.b);
}

}  // namespace

// The order of the two colours doesn't matter. The 0.05 keeps the divisor above zero and gives
// white on black 1.05 / 0.05 = 21.
double contrastRatio(engine::Color3 a, engine::Color3 b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

engine::Color3 readableOn(engine::Color3 colour, engine::Color3 background, double ratio) {
  if (contrastRatio(colour, background) >= ratio) return colour;
  // A background reads better against white than against black when it is dark.
  const bool dark = contrastRatio(engine::kWhite, background) >= contrastRatio(engine::kBlack, background);
  // Each step starts from the original colour, so rounding doesn't pile up. At step 16 of 32 a
  // channel of 0 rises to 127, and one of 200 falls to 100.
  auto move = [&colour, dark](int step) {
    auto up = [step](uint8_t c) { return static_cast<uint8_t>(c + (255 - c) * step / 32); };
    auto down = [step](uint8_t c) { return static_cast<uint8_t>(c * (32 - step) / 32); };
    return dark ? engine::Color3{up(colour.r), up(colour.g), up(colour.b)}
                : engine::Color3{down(colour.r), down(colour.g), down(colour.b)};
  };
  // Steps run from the smallest change up, so the first that reaches the ratio stays closest to
  // the colour given.
  for (int step = 1; step < 32; ++step)
    if (contrastRatio(move(step), background) >= ratio) return move(step);
  // Stands for step 32 and is returned even if the ratio asked for can't be reached. The contrasts
  // of white and black with one background multiply to 21, so the better is at least about 4.58,
  // enough for the default of 4.5.
  return dark ? engine::kWhite : engine::kBlack;
}
