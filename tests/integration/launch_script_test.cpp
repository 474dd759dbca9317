// scripts/launch, the second half of scripts/run: the stand-in servers and the headless client from the built
// tree, stopped as a terminal's Ctrl+C stops them (SIGINT to the whole process group) and as a process manager
// does (SIGTERM to the script alone).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

// A loopback port that nothing listens on right now.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// A resource root that is the shipped one but for the login address, which names `port`.
fs::path resourcesOnPort(const fs::path& dir, int port) {
  fs::path root = dir / "resources";
  fs::create_directories(root);
  for (const auto& entry : fs::directory_iterator(sourceDir() / "resources")) {
    if (entry.path().filename() == "GameConfig.json") continue;
    fs::create_symlink(entry.path(), root / entry.path().filename());
  }
  std::ifstream in(sourceDir() / "resources" / "GameConfig.json");
  std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "127.0.0.1:18080";
  for (size_t at = config.find(from); at != std::string::npos; at = config.find(from))
    config.replace(at, from.size(), "127.0.0.1:" + std::to_string(port));
  std::ofstream(root / "GameConfig.json") << config;
  return root;
}

struct Launched {
  pid_t pid = -1;
  int out = -1;  // the script's standard output
};

Launched launch(const fs::path& dir, int port) {
  fs::path resources = resourcesOnPort(dir, port);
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
    ::setenv("CLIENT_DATA_DIR", (dir / "data").c_str(), 1);
    ::setenv("CLIENT_LOGIN_PORT", std::to_string(port).c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::string script = (sourceDir() / "scripts" / "launch").string();
    // No --seconds: only a signal ends this client.
    ::execl("/bin/bash", "bash", script.c_str(), "--headless", "--seconds", "0", "--resources", resources.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(pipeFds[1]);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  return {pid, pipeFds[0]};
}

// Reads the script's output until `text` has appeared or the script has ended; a stop for a script that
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    int port = freePort();
    ASSERT_NE(port, 0);
    Launched l = launch(dir, port);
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

}  // namespace
