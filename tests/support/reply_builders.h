#pragma once
// Replies the stand-in server would send, for the tests that feed the request path by hand.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// The "user/info" reply of a new or returning player: the player record and the server's clock.
inline nlohmann::json userInfoReply(double uid, const std::string& name, int role, int sex, int level) {
  return {{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"info", {{"uid", uid}, {"name", name}, {"role", role}, {"sex", sex}, {"level", level}}},
            {"server_time", 1700000000},
            {"server_time_zone", "2023-11-14 22:13:20"}}}};
}

// A gain list of one prop stack as the game server sends it: {prop_id, num} with the stack record it now has.
inline nlohmann::json propGain(int64_t stackId, int propId, double amount) {
  return nlohmann::json::array({{{"prop_id", propId},
                                 {"num", amount},
                                 {"obj", {{"id", stackId}, {"prop_id", propId}, {"amount", amount}}}}});
}

}  // namespace testing_support
