// scripts/launch, the second half of scripts/run: the stand-in servers and the headless client from the built
// tree, stopped as a terminal's Ctrl+C stops them (SIGINT to the whole process group) and as a process manager
// does (SIGTERM to the script alone), and a shipped play run with the plays it runs after, as the README runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using testing_support::binaryDir;
using testing_support::sourceDir;

struct Launched {
  pid_t pid = -1;
  int out = -1;  // the script's standard output
};

// The script with the client's arguments, in a process group of its own, its output on a pipe; servers on a free
// port, which the script tells the client.
Launched launch(const fs::path& dir, const std::vector<std::string>& args, bool ownDevice = true) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // a group of its own, as a terminal gives a command
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::setenv("CLIENT_BUILD_DIR", binaryDir().c_str(), 1);
    ::setenv("CLIENT_RUN_DIR", (dir / "run").c_str(), 1);
    if (ownDevice) {
      ::setenv("CLIENT_DATA_DIR", (dir / "data").c_str(), 1);
    } else {
      ::unsetenv("CLIENT_DATA_DIR");
    }
    ::setenv("CLIENT_LOGIN_PORT", "0", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string script = (sourceDir() / "scripts" / "launch").string();
    std::vector<const char*> argv{"bash", script.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv("/bin/bash", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(pipeFds[1]);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  return {pid, pipeFds[0]};
}

// Reads the script's output until `text` has appeared or the script has ended (false); a stop for a script that
// never says it, not a measure of speed.
bool waitForOutput(const Launched& l, const std::string& text, std::string& seen) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{l.out, POLLIN, 0};
    ::poll(&p, 1, 200);
    char buf[4096];
    ssize_t n = ::read(l.out, buf, sizeof buf);
    if (n > 0) seen.append(buf, static_cast<size_t>(n));
    if (seen.find(text) != std::string::npos) return true;
    if (n == 0) return false;  // the script closed its output: it has ended
  }
  return false;
}

// The script's exit status, or -1 when it is still running at the stop.
int waitForExit(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::usleep(20000);
  }
  return -1;
}

TEST(LaunchScript, CtrlCOrSigtermEndsTheClientAndTheServersWithTheSignalsStatus) {
  const fs::path client = binaryDir() / "app" / "client";
  const fs::path server = binaryDir() / "devserver" / "devserver";
  if (!fs::exists(client) || !fs::exists(server)) GTEST_SKIP() << "the client or the stand-in servers are not built";
  struct Case {
    std::string name;
    int signal;
    bool toGroup;
    int status;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C in the terminal", SIGINT, true, 130},
      {"SIGINT to the script", SIGINT, false, 130},
      {"SIGTERM to the script", SIGTERM, false, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = fs::temp_directory_path() / ("launch_" + std::to_string(::getpid()) + "_" + std::to_string(c.signal) +
                                                (c.toGroup ? "_group" : "_script"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // No --seconds: only a signal ends this client.
    Launched l = launch(dir, {"--headless", "--seconds", "0"});
    ASSERT_GT(l.pid, 0);
    std::string seen;
    // The client is up once it has shown its first screen.
    bool up = waitForOutput(l, "screen: ", seen);
    EXPECT_TRUE(up) << seen;
    ::kill(c.toGroup ? -l.pid : l.pid, c.signal);
    int status = waitForExit(l.pid);
    if (status < 0) ::kill(-l.pid, SIGKILL);
    EXPECT_EQ(status, c.status) << seen;
    // Nothing of it is left running, and the servers wrote the accounts' state on their way out.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = ::kill(-l.pid, 0) != 0 && errno == ESRCH;
      if (!gone) ::usleep(20000);
    }
    EXPECT_TRUE(gone) << "a process of the run is still there";
    if (!gone) ::kill(-l.pid, SIGKILL);
    EXPECT_TRUE(fs::exists(dir / "run" / "devserver_state.json"));
    ::close(l.out);
    fs::remove_all(dir);
  }
}

// A play run as the README runs it: the script starts servers for each of the play's runs (the plays it runs after
// first, on the same state and device), points the client at them, and ends with the last play's status once the
// play has quit; nothing of the scratch folder is left.
TEST(LaunchScript, APlayRunsAfterThePlaysItNamesOnServersTheClientIsPointedAt) {
  const fs::path client = binaryDir() / "app" / "client";
  const fs::path server = binaryDir() / "devserver" / "devserver";
  if (!fs::exists(client) || !fs::exists(server)) GTEST_SKIP() << "the client or the stand-in servers are not built";
  fs::path dir = fs::temp_directory_path() / ("launch_play_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Launched l = launch(dir,
                      {"--play", (sourceDir() / "scripts" / "plays" / "guest_returning_account.play").string(),
                       "--play-then-quit", "--time-scale", "20"},
                      /*ownDevice=*/false);
  ASSERT_GT(l.pid, 0);
  std::string seen;
  EXPECT_FALSE(waitForOutput(l, "no such line", seen));  // to the end of the output
  const int status = waitForExit(l.pid);
  if (status < 0) ::kill(-l.pid, SIGKILL);
  EXPECT_EQ(status, 0) << seen;
  const size_t first = seen.find("scripts/launch: first scripts/plays/guest_new_account.play (device first)");
  const size_t then = seen.find("scripts/launch: then scripts/plays/guest_returning_account.play (device first)");
  ASSERT_NE(first, std::string::npos) << seen;
  ASSERT_NE(then, std::string::npos) << seen;
  EXPECT_NE(seen.find("screen: create", first), std::string::npos) << "the first run makes the account";
  EXPECT_EQ(seen.find("screen: create", then), std::string::npos) << "the second logs it in again" << seen;
  EXPECT_NE(seen.find("play: done", then), std::string::npos) << seen;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "run"))
    if (e.path().filename().string().rfind("play.", 0) == 0) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  ::close(l.out);
  fs::remove_all(dir);
}

}  // namespace
