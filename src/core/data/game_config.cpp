/*
 * Answers questions about the build from one JSON object, looked up anew at each call. Loading
 * swaps that object only after the new text has parsed, so a failed load throws and leaves the old
 * settings. Before a first load the object is empty: release and market closed read true, test
 * reads false, and texts are empty.
 */
#include "core/data/game_config.h"

#include <stdexcept>

#include "engine/layout/resources.h"

using nlohmann::json;

void GameConfig::LoadConfig() {
  std::optional<std::string> text = engine::readResourceText(kFileName);
  if (!text) throw std::runtime_error(std::string("build configuration missing: ") + kFileName);
  loadConfigText(*text);
}

void GameConfig::loadConfigText(const std::string& text) {
  json decoded = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!decoded.is_object()) throw std::runtime_error(std::string("build configuration undecodable: ") + kFileName);
  configTable_ = std::move(decoded);
}

// Only a JSON number counts: 0 and 0.0 give true, while a missing key, "0" or false gives false.
bool GameConfig::numberIsZero(const char* key) const {
  auto it = configTable_.find(key);
  return it != configTable_.end() && it->is_number() && it->get<double>() == 0;
}

std::string GameConfig::text(const char* key) const {
  auto it = configTable_.find(key);
  if (it == configTable_.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool GameConfig::GetIsRelease() const { return !numberIsZero("ReleaseVersion"); }

// Without the presence check a missing key would read as a test build, since numberIsZero is false
// for it.
bool GameConfig::GetIsTest() const { return configTable_.contains("TestVersion") && !numberIsZero("TestVersion"); }

std::string GameConfig::GetProjectType() const { return text("ProjectType"); }
std::string GameConfig::GetLanguage() const { return text("Language"); }
bool GameConfig::IsMarketClosed() const { return !numberIsZero("IsMarketClosed"); }
std::string GameConfig::GetLoginAddress() const { return loginAddress_.empty() ? text("LoginAddress") : loginAddress_; }
std::string GameConfig::GetAppVersion() const { return text("Version"); }
std::string GameConfig::GetGameName() const { return text("GameName"); }

void GameConfig::SetChatReginAddress(std::string host, std::string port) {
  ChatReginAddress_ = std::move(host);
  ChatPort_ = std::move(port);
}
