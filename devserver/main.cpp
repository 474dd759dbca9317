// The stand-in login, game and chat servers as a program, for local play beside the client.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "devserver/dev_servers.h"

namespace {

// The defaults in this text are plain words, not read from the options, so a changed default has
// to be changed here too. It is printed for --help and after an unknown option.
void usage() {
  std::cout << "usage: devserver [options]\n"
               "  --login-port N     login server port (default 18080; 0 = a free port)\n"
               "  --game-port N      game server port (default 0 = a free port)\n"
               "  --chat-port N      chat server port (default 0 = a free port)\n"
               "  --bind HOST        loopback address to bind (default 127.0.0.1)\n"
               "  --state FILE       load the state from FILE at start, save it there at stop\n"
               "  --fixtures DIR     reply fixtures (default devserver/fixtures)\n"
               "  --resources DIR    the client's resources, for the game data jsonconf (default resources)\n"
               "  --fault MODE       none|drop|delay|http500|notjson|chatframe|arenarefuse|activityrefuse|paylate|paynever[:every=N,ms=N,iface=a/b,kind=K]\n"
               "                     (default from CLIENT_DEVSERVER_FAULT)\n"
               "  --notice-fault F   none|404|refuse|garbage|late: the login notice is not found, its connection\n"
               "                     closes unanswered, it is a page that is not JSON, or it comes only once the\n"
               "                     player is in the game (after the game server's next fight)\n"
               "  --time-scale N     game time runs N times as fast (default 1), as the client's --time-scale\n"
               "  --sign-key KEY     request signature key (default from CLIENT_SIGN_KEY)\n"
               "  --no-pacing        answer every fight request with a fight at once\n"
               "  --system-lines S   seconds between chat system lines (0 = none)\n"
               "  --broadcasts S     seconds between chat broadcasts (0 = none)\n";
}

// Takes 0 to 65535, the range of a port, where 0 asks for a free one. The end pointer must reach
// the end of the text, so "8080x" is refused, and a number too large for long is clamped by strtol
// and fails the range test. On failure out keeps its value.
bool parseInt(const char* text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || value < 0 || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

// Like parseInt, but with fractions and no upper limit: "1.5" passes and "1.5s" does not. Zero
// passes, since it turns the chat lines off; a caller that cannot use zero must test for it.
bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (!end || *end != '\0' || value < 0) return false;
  out = value;
  return true;
}

}  // namespace

// Reads the options, starts the servers, then sleeps until SIGINT or SIGTERM and stops them.
// Returns 0 after a normal stop or --help, 1 when the servers do not start and 2 for a bad command
// line.
int main(int argc, char** argv) {
  devserver::DevServerOptions options;
  options.loginPort = 18080;
  std::string fault;
  // Read before the flags so that --fault replaces it. The text is parsed only after the loop, so
  // a bad value in the environment does no harm when the flag overrides it.
  if (const char* env = std::getenv("CLIENT_DEVSERVER_FAULT")) fault = env;

  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      usage();
      return 0;
    }
    // Options without a value have to be handled above the next check, which demands a following
    // argument and would otherwise swallow the next option as the value.
    if (flag == "--no-pacing") {
      options.fightPacing = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "devserver: " << flag << " needs a value\n";
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (flag == "--login-port") {
      ok = parseInt(value, options.loginPort);
    } else if (flag == "--game-port") {
      ok = parseInt(value, options.gamePort);
    } else if (flag == "--chat-port") {
      ok = parseInt(value, options.chatPort);
    } else if (flag == "--bind") {
      options.bindHost = value;
    } else if (flag == "--state") {
      options.stateFile = value;
    } else if (flag == "--fixtures") {
      options.fixturesDir = value;
    } else if (flag == "--resources") {
      options.resourcesDir = value;
    } else if (flag == "--fault") {
      fault = value;
    } else if (flag == "--notice-fault") {
      const auto parsed = devserver::parseNoticeFault(value);
      ok = parsed.has_value();
      if (parsed) options.noticeFault = *parsed;
    } else if (flag == "--time-scale") {
      // parseSeconds lets 0 through, but a time scale must be above it.
      ok = parseSeconds(value, options.timeScale) && options.timeScale > 0;
    } else if (flag == "--sign-key") {
      options.signKey = std::string(value);
    } else if (flag == "--system-lines") {
      ok = parseSeconds(value, options.systemLineSeconds);
    } else if (flag == "--broadcasts") {
      ok = parseSeconds(value, options.broadcastSeconds);
    } else {
      std::cerr << "devserver: unknown option " << flag << "\n";
      usage();
      return 2;
    }
    if (!ok) {
      std::cerr << "devserver: bad value for " << flag << ": " << value << "\n";
      return 2;
    }
  }
  if (!fault.empty()) {
    auto settings = devserver::parseFaultSettings(fault);
    if (!settings) {
      std::cerr << "devserver: bad fault mode: " << fault << "\n";
      return 2;
    }
    options.fault = *settings;
  }

  // The signals are taken by sigwait below; blocked before any server thread starts, so none of them gets one.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the whole
  // process; ignored, the write just returns an error.
  std::signal(SIGPIPE, SIG_IGN);

  devserver::DevServers servers;
  std::string error;
  if (!servers.start(options, &error)) {
    std::cerr << "devserver: " << error << "\n";
    return 1;
  }
  // Remembers how many warnings are printed now, so that the loop after the stop prints only later
  // ones: with 2 shown here and 5 at the end, it prints indexes 2 to 4. This relies on new
  // warnings being added at the end of the list.
  size_t shownWarnings = servers.warnings().size();
  for (const std::string& warning : servers.warnings()) std::cerr << "devserver: " << warning << "\n";
  // Asked from the running servers, because a port option of 0 leaves the choice to them.
  auto ports = servers.ports();
  std::printf("devserver: login=%s:%d game=%s:%d chat=%s:%d\n", options.bindHost.c_str(), ports.login,
              options.bindHost.c_str(), ports.game, options.bindHost.c_str(), ports.chat);
  if (options.fault.mode != devserver::FaultMode::None) {
    std::printf("devserver: fault mode %s\n", devserver::faultModeName(options.fault.mode).c_str());
  }
  if (options.noticeFault != devserver::NoticeFault::None) {
    std::printf("devserver: notice fault %s\n", devserver::noticeFaultName(options.noticeFault).c_str());
  }
  // Output to a pipe or file is buffered in full, so without the flush a script waiting for the
  // port line would see nothing while the program sits in sigwait.
  std::fflush(stdout);

  int received = 0;
  // Returns once either signal is pending. It works only because both were blocked above;
  // otherwise their default action would end the process before stop() could run.
  sigwait(&signals, &received);
  servers.stop();
  // Fetched after stop(), so warnings from the run and from the shutdown itself are both included.
  auto warnings = servers.warnings();
  for (size_t i = shownWarnings; i < warnings.size(); ++i) std::cerr << "devserver: " << warnings[i] << "\n";
  std::printf("devserver: stopped\n");
  return 0;
}
