#pragma once
// The build configuration "GameConfig.json": edition, language setting, release and test flags, login address,
// app version and market switch, plus the chat server's host and port that entering a game server supplies.
// Built anew by every reset, so the chat address is none until a server is entered again.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class GameConfig {
 public:
  static constexpr const char* kFileName = "GameConfig.json";

  // Reads "GameConfig.json" from the resources and replaces configTable whole. A missing or undecodable file is
  // a broken build: throws std::runtime_error (the caller's error boundary reports it) and keeps the old table.
  void LoadConfig();
  // The same from a text already read (tests, tools).
  void loadConfigText(const std::string& text);

  const nlohmann::json& configTable() const { return configTable_; }

  // Release unless `ReleaseVersion` is the number 0.
  bool GetIsRelease() const;
  // Test build only when `TestVersion` is present and not the number 0.
  bool GetIsTest() const;
  // Edition code ("ORR", "VEX", "DUN"); empty when the key is missing or not a text.
  std::string GetProjectType() const;
  // Language setting; "TW" or "EN" fixes the build's language, anything else leaves the choice open.
  std::string GetLanguage() const;
  // Closed unless `IsMarketClosed` is the number 0.
  bool IsMarketClosed() const;
  // Base address of the login server, ending with a slash; interface names are appended to it. The address the
  // program was started with (setLoginAddress) comes first, then the configuration's.
  std::string GetLoginAddress() const;
  // The login address given on the command line: it stands over every reading of the file; empty: the file's.
  void setLoginAddress(std::string address) { loginAddress_ = std::move(address); }
  const std::string& givenLoginAddress() const { return loginAddress_; }
  std::string GetAppVersion() const;
  // The game's name (`GameName`), the desktop window's title; empty when the key is missing or not a text.
  std::string GetGameName() const;

  // Host and port of the chat server, the two halves of the server's chat address split at its first ":".
  void SetChatReginAddress(std::string host, std::string port);
  const std::optional<std::string>& GetChatAddress() const { return ChatReginAddress_; }
  const std::optional<std::string>& GetChatPort() const { return ChatPort_; }

 private:
  std::string text(const char* key) const;
  bool numberIsZero(const char* key) const;

  nlohmann::json configTable_ = nlohmann::json::object();
  std::optional<std::string> ChatReginAddress_;
  std::optional<std::string> ChatPort_;
  std::string loginAddress_;
};
