#pragma once
// Local key-value storage of integers and strings in the user's data folder. The file is a JSON object; every
// set writes it through a temporary file that is renamed over the old one, so a crash mid-write leaves the last
// complete version in place. A file that cannot be read is set aside (renamed, with a log line) and storage
// starts empty rather than taking the client down.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// env CLIENT_DATA_DIR, else $XDG_DATA_HOME/idle-client, else ~/.local/share/idle-client; created on demand.
std::string userDataDir();

class LocalStorage {
 public:
  explicit LocalStorage(std::string filePath);

  bool has(const std::string& key) const;
  // A key that holds the other kind of value reads as absent (the default).
  int64_t getInteger(const std::string& key, int64_t def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  void setInteger(const std::string& key, int64_t v);  // each set writes through (temp file + rename)
  void setString(const std::string& key, const std::string& v);
  void remove(const std::string& key);

  const std::string& filePath() const { return path_; }
  // Where an unreadable file was moved to at load; empty when the load was clean.
  const std::string& setAsidePath() const { return setAside_; }

 private:
  void load();
  void save() const;

  std::string path_;
  std::string setAside_;
  nlohmann::json values_ = nlohmann::json::object();
};

LocalStorage& localStorage();           // process-wide, file userDataDir()/storage.json
void setLocalStorage(LocalStorage* s);  // tests; nullptr restores the default

}  // namespace engine
