/*
 * Settles which language the game runs in, then loads that language's three text tables for the
 * edition and answers key lookups from them. The configuration's setting is weighed first, then
 * the stored choice, then the device. All three tables are read before any member changes, so a
 * throw while loading leaves the former language and texts in use. Lookups never fail: a key
 * without a text comes back as itself.
 */
#include "core/data/multi_lan.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/data/game_config.h"
#include "engine/platform/device.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"
#include "engine/layout/resources.h"

using nlohmann::json;

namespace {

// The prefix brings its own trailing underscore: "LAN_KH_", "VEX" and "EN" give
// "localization/LAN_KH_VEX_EN.json".
std::string fileName(std::string_view prefix, std::string_view edition, std::string_view language) {
  std::string s = "localization/";
  s += prefix;
  s += edition;
  s += '_';
  s += language;
  s += ".json";
  return s;
}

constexpr const char* kFallbackLanguage = "EN";

json readTable(const std::string& path) {
  std::optional<std::string> text = engine::readResourceText(path);
  if (!text) throw std::runtime_error("localisation table missing: " + path);
  // A syntax error gives a discarded value instead of throwing, so the object check below catches
  // broken text and wrong top-level types alike.
  json table = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!table.is_object()) throw std::runtime_error("localisation table undecodable: " + path);
  return table;
}

std::string lookup(const json& table, const std::string& key) {
  auto it = table.find(key);
  if (it == table.end() || !it->is_string()) return key;
  return it->get<std::string>();
}

}  // namespace

bool isLanguageCode(std::string_view code) {
  return std::find(kLanguageCodes.begin(), kLanguageCodes.end(), code) != kLanguageCodes.end();
}

// Cuts the tag at its first separator and lower-cases the rest, so "pt-BR" becomes "pt" and gives
// PT, and "zh_CN" gives TW. An empty or unlisted language, such as "es", gives EN.
std::string languageFromDevice(std::string_view deviceLanguage) {
  std::string primary;
  for (char c : deviceLanguage) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char.
    primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  struct Entry {
    std::string_view tag;
    std::string_view code;
  };
  static constexpr Entry kMap[] = {{"en", "EN"}, {"zh", "TW"}, {"de", "GE"}, {"ru", "RU"},
                                   {"ko", "KO"}, {"ja", "JP"}, {"fr", "FR"}, {"pt", "PT"}};
  for (const Entry& e : kMap) {
    if (primary == e.tag) return std::string(e.code);
  }
  return "EN";
}

std::string chooseLanguage(std::string_view configuredLanguage, std::string_view storedLanguage,
                           std::string_view deviceLanguage) {
  // Just these two settings are binding; another code here, even a known one such as "GE", falls
  // through to the stored choice.
  if (configuredLanguage == "TW") return "TW";
  if (configuredLanguage == "EN") return "EN";
  // The stored choice names a file, so only the eight known codes are taken; anything else is as if not stored.
  if (isLanguageCode(storedLanguage)) return std::string(storedLanguage);
  return languageFromDevice(deviceLanguage);
}

std::string MultiLanTables::mainFile(std::string_view edition, std::string_view language) {
  return fileName("LAN_", edition, language);
}
std::string MultiLanTables::khFile(std::string_view edition, std::string_view language) {
  return fileName("LAN_KH_", edition, language);
}
std::string MultiLanTables::nameFile(std::string_view edition, std::string_view language) {
  return fileName("LAN_NAME_", edition, language);
}

void MultiLanTables::loadString(const GameConfig& config, std::string_view storedLanguage,
                                std::string_view deviceLanguage) {
  std::string language = chooseLanguage(config.GetLanguage(), storedLanguage, deviceLanguage);
  std::string edition = config.GetProjectType();
  // A stored or device language this build has no texts for would stop every later start, since the choice is
  // kept: such a language falls back to English.
  if (language != kFallbackLanguage && !engine::readResourceText(mainFile(edition, language))) {
    engine::logLine("localisation: no texts for language " + language + ", English is used");
    // Only the main file decides this fallback. A missing KH or name file still throws below, as
    // does a missing English main file.
    language = kFallbackLanguage;
  }
  json main = readTable(mainFile(edition, language));
  json kh = readTable(khFile(edition, language));
  json names = readTable(nameFile(edition, language));
  setTables(std::move(language), std::move(main), std::move(kh), std::move(names));
}

void MultiLanTables::loadString(const GameConfig& config) {
  loadString(config, engine::localStorage().getString(kStoredLanguageKey), engine::deviceLanguage());
}

void MultiLanTables::setTables(std::string language, json main, json kh, json names) {
  // Checked before the first assignment, so language and tables change together or not at all.
  if (!main.is_object() || !kh.is_object() || !names.is_object())
    throw std::invalid_argument("localisation tables must be JSON objects");
  language_ = std::move(language);
  stringTable_ = std::move(main);
  stringTableKH_ = std::move(kh);
  stringTableName_ = std::move(names);
}

std::string MultiLanTables::MultiLan(const std::string& key) const { return lookup(stringTable_, key); }
std::string MultiLanTables::KHMultiLan(const std::string& key) const { return lookup(stringTableKH_, key); }
std::string MultiLanTables::NameMultiLan(const std::string& key) const { return lookup(stringTableName_, key); }
