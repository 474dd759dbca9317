#pragma once
// Replies of the interfaces that the servers keep no state for: devserver/fixtures/<area>/<verb>.json holds the
// whole reply envelope {ret, msg, data}; an interface without a file answers ret 0 with an empty payload. Files
// are read at each request, so a fixture added or edited takes effect without a restart.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// True for "area/verb" made of letters, digits and underscores only: the one form that may name a fixture file.
bool isInterfaceName(std::string_view interfaceName);

class ReplyFixtures {
 public:
  static constexpr int kBrokenFixture = 1099;  // the ret of an interface whose fixture file does not decode

  explicit ReplyFixtures(std::string directory);
  const std::string& directory() const { return directory_; }
  // The reply for an interface; ret and msg are filled in when the file leaves them out.
  nlohmann::json reply(std::string_view interfaceName) const;
  // A file's JSON as it stands (e.g. the player document fixture "player/new_player"), or none.
  std::optional<nlohmann::json> load(std::string_view relativeName) const;

 private:
  std::string directory_;
};

}  // namespace devserver
