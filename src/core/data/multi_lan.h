#pragma once
// The three string tables of a run (main, secondary for titles/captions/layout labels, random names) for one
// edition and language, and their lookups. A key that a table lacks shows itself, so a text the build lacks
// appears as its key. The language is chosen once per run; a change takes effect through the reset.
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class GameConfig;

// The eight language codes a run can be in.
inline constexpr std::array<std::string_view, 8> kLanguageCodes = {"EN", "TW", "GE", "RU", "KO", "JP", "FR", "PT"};
bool isLanguageCode(std::string_view code);

// The language code for a device language tag as the platform reports it ("en", "en_US", "zh-Hant", "pt-BR"):
// English EN, Chinese TW, German GE, Russian RU, Korean KO, Japanese JP, French FR, Portuguese PT, else EN.
std::string languageFromDevice(std::string_view deviceLanguage);

// The run's language, first rule that applies: configured "TW"; configured "EN"; the stored "Language" when it
// is one of the eight codes (anything else, the empty text included, counts as not stored); the device language.
std::string chooseLanguage(std::string_view configuredLanguage, std::string_view storedLanguage,
                           std::string_view deviceLanguage);

class MultiLanTables {
 public:
  // "localization/LAN_<edition>_<lang>.json", "localization/LAN_KH_..." and "localization/LAN_NAME_...".
  static std::string mainFile(std::string_view edition, std::string_view language);
  static std::string khFile(std::string_view edition, std::string_view language);
  static std::string nameFile(std::string_view edition, std::string_view language);

  // Chooses the language and reads the three tables of the configured edition from the resources, main table
  // first. A missing table or one that is not a JSON object is a broken build: throws std::runtime_error.
  void loadString(const GameConfig& config, std::string_view storedLanguage, std::string_view deviceLanguage);
  // The same with the stored "Language" of local storage and the device's language.
  void loadString(const GameConfig& config);
  static constexpr const char* kStoredLanguageKey = "Language";
  // Sets the tables directly (tests, tools); each must be a JSON object.
  void setTables(std::string language, nlohmann::json main, nlohmann::json kh, nlohmann::json names);

  const std::string& getLanguage() const { return language_; }

  std::string MultiLan(const std::string& key) const;
  std::string KHMultiLan(const std::string& key) const;
  std::string NameMultiLan(const std::string& key) const;

  const nlohmann::json& stringTable() const { return stringTable_; }
  const nlohmann::json& stringTableKH() const { return stringTableKH_; }
  const nlohmann::json& stringTableName() const { return stringTableName_; }

 private:
  std::string language_;
  nlohmann::json stringTable_ = nlohmann::json::object();
  nlohmann::json stringTableKH_ = nlohmann::json::object();
  nlohmann::json stringTableName_ = nlohmann::json::object();
};
