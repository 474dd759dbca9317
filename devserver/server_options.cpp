/*
 * Reads the program's arguments into a DevServerOptions and tells which options a play may carry.
 * parseServerOptions walks the list once, leaving ports, seconds and fault modes to their own
 * parsers, and stops at the first problem with a message. An option that takes a value is spread
 * over several places that must change together: its line in serverUsage, its name in kWithValue,
 * its branch in the parser and, if a play must not name it, its entry in kLauncherOptions.
 */
#include "devserver/server_options.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace devserver {

namespace {

// Takes 0 to 65535 and leaves out untouched otherwise. In "8080x" the end pointer stops at the x,
// so the text is refused; an empty text needs its own test, because there the pointer already
// stands on the closing zero.
bool parsePort(const std::string& text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

// Written as !(value >= 0) so that NaN is refused along with negative numbers; value < 0 would let
// it through.
bool parseSeconds(const std::string& text, double& out) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= 0)) return false;
  out = value;
  return true;
}

// The options that say where the servers run and on whose behalf, and those a play names with lines of its own.
constexpr std::array<const char*, 10> kLauncherOptions = {"--login-port", "--game-port", "--chat-port", "--bind",
                                                          "--state",      "--fixtures",  "--resources", "--sign-key",
                                                          "--time-scale", "--player"};

}  // namespace

std::string serverUsage() {
  return "usage: devserver [options]\n"
         "  --login-port N     login server port (default 18080; 0 = a free port)\n"
         "  --game-port N      game server port (default 0 = a free port)\n"
         "  --chat-port N      chat server port (default 0 = a free port)\n"
         "  --bind HOST        loopback address to bind (default 127.0.0.1)\n"
         "  --state FILE       load the state from FILE at start, save it there at stop\n"
         "  --fixtures DIR     reply fixtures (default devserver/fixtures)\n"
         "  --resources DIR    the client's resources, for the game data jsonconf (default resources)\n"
         "  --player FILE      a new account's player document: FILE's fields over the fixture's (a JSON merge patch)\n"
         "  --fault MODE       none|drop|delay|http500|notjson|chatframe|arenarefuse|activityrefuse|paylate|paynever|"
         "dropfield[:every=N,ms=N,iface=a/b,kind=K,seed=N]\n"
         "                     (default from CLIENT_DEVSERVER_FAULT)\n"
         "  --notice-fault F   none|404|refuse|garbage|late: the login notice is not found, its connection\n"
         "                     closes unanswered, it is a page that is not JSON, or it comes only once the\n"
         "                     player is in the game (after the game server's next fight)\n"
         "  --time-scale N     game time runs N times as fast (default 1), as the client's --time-scale\n"
         "  --clock-offset S   the servers' clock starts S seconds ahead (default 0)\n"
         "  --sign-key KEY     request signature key (default from CLIENT_SIGN_KEY)\n"
         "  --no-pacing        answer every fight request with a fight at once\n"
         "  --no-idle-boxes    idle fights find no treasure box (their random props would count as fights come)\n"
         "  --system-lines S   seconds between chat system lines (0 = none)\n"
         "  --broadcasts S     seconds between chat broadcasts (0 = none)\n"
         "  --play-runs FILE   print the runs that a play stands for (devserver/play_header.h) and stop\n";
}

// Anything that starts with "--" and is not a launcher option passes, even a name that does not
// exist; parseServerOptions is what refuses that. A new option is thus open to plays until it is
// listed in kLauncherOptions.
bool isPlayServerOption(const std::string& flag) {
  if (flag.rfind("--", 0) != 0) return false;
  return std::none_of(kLauncherOptions.begin(), kLauncherOptions.end(), [&](const char* f) { return flag == f; });
}

// Values are stored as they are read, so after a failure the options before the bad one have
// already changed: "--game-port 9000 --chat-port x" returns false with gamePort at 9000. If an
// option is repeated, the last one wins.
bool parseServerOptions(const std::vector<std::string>& args, DevServerOptions& options, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  // The size must equal the number of names: a larger one would leave null pointers at the end,
  // which the comparison below cannot take.
  static const std::array<const char*, 15> kWithValue = {
      "--login-port", "--game-port",    "--chat-port", "--bind",         "--state",
      "--fixtures",   "--resources",    "--player",    "--fault",        "--notice-fault",
      "--time-scale", "--clock-offset", "--sign-key",  "--system-lines", "--broadcasts"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--no-pacing") {
      options.fightPacing = false;
      continue;
    }
    if (flag == "--no-idle-boxes") {
      options.idleBoxes = false;
      continue;
    }
    // The name is checked before the value, so an unknown option at the end is reported as
    // unknown, not as lacking a value.
    if (std::none_of(kWithValue.begin(), kWithValue.end(), [&](const char* f) { return flag == f; }))
      return fail("unknown option " + flag);
    if (i + 1 >= args.size()) return fail(flag + " needs a value");
    // Whatever follows is taken as the value, even if it starts with "--", and the loop then goes
    // on behind it.
    const std::string& value = args[++i];
    bool ok = true;
    if (flag == "--login-port") {
      ok = parsePort(value, options.loginPort);
    } else if (flag == "--game-port") {
      ok = parsePort(value, options.gamePort);
    } else if (flag == "--chat-port") {
      ok = parsePort(value, options.chatPort);
    } else if (flag == "--bind") {
      options.bindHost = value;
    } else if (flag == "--state") {
      options.stateFile = value;
    } else if (flag == "--fixtures") {
      options.fixturesDir = value;
    } else if (flag == "--resources") {
      options.resourcesDir = value;
    } else if (flag == "--player") {
      options.newPlayerFile = value;
    } else if (flag == "--fault") {
      auto settings = parseFaultSettings(value);
      ok = settings.has_value();
      if (ok) options.fault = *settings;
    } else if (flag == "--notice-fault") {
      auto parsed = parseNoticeFault(value);
      ok = parsed.has_value();
      if (ok) options.noticeFault = *parsed;
    } else if (flag == "--time-scale") {
      // parseSeconds lets 0 through, which suits the other settings that use it, so a time scale
      // of 0 is refused here.
      ok = parseSeconds(value, options.timeScale) && options.timeScale > 0;
    } else if (flag == "--clock-offset") {
      ok = parseSeconds(value, options.clockOffset);
    } else if (flag == "--sign-key") {
      options.signKey = value;
    } else if (flag == "--system-lines") {
      ok = parseSeconds(value, options.systemLineSeconds);
    } else if (flag == "--broadcasts") {
      ok = parseSeconds(value, options.broadcastSeconds);
    } else {
      return fail("unknown option " + flag);
    }
    if (!ok) return fail("bad value for " + flag + ": " + value);
  }
  return true;
}

}  // namespace devserver
