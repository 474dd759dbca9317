#include "core/data/game_data.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/data/constants.h"
#include "engine/scene/log.h"

namespace {

using nlohmann::json;

// A field matches only when it is a number equal to the wanted value; texts or missing fields never do.
bool numberEquals(const json& row, const std::string& field, double value) {
  if (!row.is_object()) return false;
  auto it = row.find(field);
  return it != row.end() && it->is_number() && it->get<double>() == value;
}

}  // namespace

void GameData::setGameDataTable(nlohmann::json document) {
  infoTable_ = std::move(document);
  propIndex_.clear();
  const json* props = table("prop");
  if (!props) return;
  propIndex_.reserve(props->size());
  for (std::size_t i = 0; i < props->size(); ++i) {
    const json& row = (*props)[i];
    if (!row.is_object()) continue;
    auto it = row.find("id");
    if (it == row.end() || !it->is_number()) continue;
    // emplace keeps an existing entry, so a repeated id still names its first row.
    propIndex_.emplace(it->get<double>(), i);
  }
}

const json* GameData::table(const std::string& name) const {
  if (!infoTable_.is_object()) return nullptr;
  auto it = infoTable_.find(name);
  if (it == infoTable_.end() || !it->is_array()) return nullptr;
  return &*it;
}

const json* GameData::getPropDataTable(double id) const {
  auto it = propIndex_.find(id);
  if (it == propIndex_.end()) {
    engine::logLine("prop not found " + formatGameNumber(id));
    return nullptr;
  }
  return &(*table("prop"))[it->second];
}

const json* GameData::getPropDataTable(const json& id) const {
  if (!id.is_number()) {
    engine::logLine("prop id absent");
    return nullptr;
  }
  return getPropDataTable(id.get<double>());
}

const json* GameData::getPropDataTableByLevel(double place, double ptype, double level) const {
  const json* props = table("prop");
  if (!props) return nullptr;
  for (const json& row : *props) {
    if (numberEquals(row, "place", place) && numberEquals(row, "ptype", ptype) && numberEquals(row, "level", level))
      return &row;
  }
  return nullptr;
}

const json* GameData::getTableRow(const std::string& name, double index) const {
  const json* t = table(name);
  if (!t || !(index >= 1) || index != std::floor(index) || index > static_cast<double>(t->size())) return nullptr;
  return &(*t)[static_cast<std::size_t>(index) - 1];
}

const json* GameData::getPass(double id) const { return getTableRow("pass", id - 1000); }

const json* GameData::getConsumeRow(double todayCount) const { return getTableRow("consume", todayCount + 1); }

const json* GameData::findFirst(const std::string& name, const std::string& field, double value) const {
  const json* t = table(name);
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, field, value)) return &row;
  }
  return nullptr;
}

const json* GameData::bisectById(const std::string& name, double id) const {
  const json* t = table(name);
  if (!t || t->empty()) return nullptr;
  // Signed bounds: the upper one may drop below zero when the id is smaller than every row's.
  long long low = 0;
  long long high = static_cast<long long>(t->size()) - 1;
  while (low <= high) {
    long long mid = (low + high + 1) / 2;  // the rounded-up middle
    const json& row = (*t)[static_cast<std::size_t>(mid)];
    if (!row.is_object()) return nullptr;
    auto it = row.find("id");
    if (it == row.end() || !it->is_number()) return nullptr;  // an unsorted or broken table ends the search
    double probe = it->get<double>();
    if (id > probe) {
      low = mid + 1;
    } else if (id < probe) {
      high = mid - 1;
    } else {
      return &row;
    }
  }
  return nullptr;
}

const json* GameData::getMonster(double id) const { return bisectById("monster", id); }
const json* GameData::getSkill(double id) const { return bisectById("skill", id); }
const json* GameData::getFamilyBoss(double id) const { return bisectById("union_boss", id); }

const json* GameData::getRoleDataById(double id) const { return findFirst("hero", "id", id); }

const json* GameData::getUserRoleData(double role) const {
  const json* t = table("hero");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "htype", 1) && numberEquals(row, "role", role)) return &row;
  }
  return nullptr;
}

const json* GameData::getHeroRoleData(double id) const {
  const json* t = table("hero");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "htype", 2) && numberEquals(row, "id", id)) return &row;
  }
  return nullptr;
}

const json* GameData::getWingsByLevelAndRole(double level, double role) const {
  const json* t = table("wings");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "lv", level) && numberEquals(row, "role", role)) return &row;
  }
  return nullptr;
}

const json* GameData::getStoneUpGradeByLevel(double level) const { return findFirst("stone_upgrade", "level", level); }

const json* GameData::getHeroStarTable(double role) const {
  if (!infoTable_.is_object()) return nullptr;
  auto stars = infoTable_.find("hero_star");
  if (stars == infoTable_.end() || !stars->is_object()) return nullptr;
  auto it = stars->find("role_" + formatGameNumber(role));
  return it == stars->end() ? nullptr : &*it;
}

const json* GameData::getQuest(double id) const { return findFirst("quest", "id", id); }
const json* GameData::getMainTask(double id) const { return findFirst("main_task", "id", id); }

// ---- Decoding ----
//
// A strict RFC 8259 reader that builds the nlohmann value directly: no token buffer, no callbacks, keys and
// strings copied once. Number kinds follow nlohmann: a whole number without sign is unsigned, with a minus sign
// signed, anything with a fraction or exponent (or too large for 64 bits) a double.

namespace {

class DocumentDecoder {
 public:
  explicit DocumentDecoder(std::string_view text)
      : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

  json run() {
    json out;
    skipSpace();
    value(out, 0);
    skipSpace();
    if (p_ != end_) fail("text after the document");
    return out;
  }

 private:
  static constexpr int kMaxDepth = 512;

  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("game data undecodable at byte ") + std::to_string(p_ - begin_) + ": " + what);
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  void value(json& out, int depth) {
    if (p_ == end_) fail("unexpected end");
    switch (*p_) {
      case '{':
        object(out, depth + 1);
        return;
      case '[':
        array(out, depth + 1);
        return;
      case '"': {
        std::string s;
        string(s);
        out = std::move(s);
        return;
      }
      case 't':
        if (!literal("true", 4)) fail("bad literal");
        out = true;
        return;
      case 'f':
        if (!literal("false", 5)) fail("bad literal");
        out = false;
        return;
      case 'n':
        if (!literal("null", 4)) fail("bad literal");
        out = nullptr;
        return;
      default:
        number(out);
        return;
    }
  }

  void object(json& out, int depth) {
    if (depth > kMaxDepth) fail("nested too deeply");
    ++p_;  // '{'
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') fail("expected a member name");
      std::string key;
      string(key);
      skipSpace();
      if (p_ == end_ || *p_ != ':') fail("expected ':'");
      ++p_;
      skipSpace();
      // Members written in sorted order (as nlohmann writes them) go in at the end without a search; a repeated
      // name finds its old slot and keeps the last value, as nlohmann's reader does.
      auto slot = members.emplace_hint(members.end(), std::move(key), nullptr);
      value(slot->second, depth);
      skipSpace();
      if (p_ == end_) fail("unexpected end in an object");
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        return;
      }
      fail("expected ',' or '}'");
    }
  }

  void array(json& out, int depth) {
    if (depth > kMaxDepth) fail("nested too deeply");
    ++p_;  // '['
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return;
    }
    for (;;) {
      items.emplace_back();
      value(items.back(), depth);
      skipSpace();
      if (p_ == end_) fail("unexpected end in an array");
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        return;
      }
      fail("expected ',' or ']'");
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  unsigned hex4() {
    if (end_ - p_ < 4) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hexDigit(p_[i]);
      if (d < 0) fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    return v;
  }

  static void appendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One UTF-8 sequence starting at a byte >= 0x80, checked as strictly as nlohmann does (no overlong forms, no
  // surrogates, nothing above U+10FFFF).
  void utf8Sequence(std::string& s) {
    const auto* u = reinterpret_cast<const unsigned char*>(p_);
    std::size_t left = static_cast<std::size_t>(end_ - p_);
    unsigned char c = u[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail("invalid UTF-8");
    }
    if (left < n) fail("invalid UTF-8");
    if (u[1] < lo || u[1] > hi) fail("invalid UTF-8");
    for (std::size_t i = 2; i < n; ++i)
      if (u[i] < 0x80 || u[i] > 0xBF) fail("invalid UTF-8");
    s.append(p_, n);
    p_ += n;
  }

  void string(std::string& s) {
    ++p_;  // opening quote
    for (;;) {
      // Copy the plain run in one piece.
      const char* run = p_;
      while (p_ != end_) {
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      s.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c < 0x20) fail("control character in a string");
      if (c >= 0x80) {
        utf8Sequence(s);
        continue;
      }
      // backslash
      ++p_;
      if (p_ == end_) fail("unterminated escape");
      char e = *p_++;
      switch (e) {
        case '"':
          s += '"';
          break;
        case '\\':
          s += '\\';
          break;
        case '/':
          s += '/';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'n':
          s += '\n';
          break;
        case 'r':
          s += '\r';
          break;
        case 't':
          s += '\t';
          break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("lone surrogate");
            p_ += 2;
            unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone surrogate");
          }
          appendUtf8(s, cp);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  void number(json& out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_) fail("bad number");
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      fail("unexpected character");
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("bad fraction");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("bad exponent");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (whole) {
      const char* digits = negative ? start + 1 : start;
      std::uint64_t v = 0;
      auto [end, ec] = std::from_chars(digits, p_, v);
      if (ec == std::errc() && end == p_) {
        if (!negative) {
          out = static_cast<json::number_unsigned_t>(v);
          return;
        }
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
          out = static_cast<json::number_integer_t>(0 - v);
          return;
        }
      }
      // Too large for 64 bits: a double, as nlohmann keeps it.
    }
    double d = 0;
    auto [end, ec] = std::from_chars(start, p_, d);
    if (ec != std::errc() || end != p_) fail("number out of range");
    out = d;
  }

  const char* p_;
  const char* begin_;
  const char* end_;
};

}  // namespace

json GameData::decodeDocument(std::string_view text) { return DocumentDecoder(text).run(); }
