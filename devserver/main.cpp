// The stand-in login, game and chat servers as a program, for local play beside the client.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "devserver/dev_servers.h"
#include "devserver/play_header.h"
#include "devserver/server_options.h"

int main(int argc, char** argv) {
  devserver::DevServerOptions options;
  options.loginPort = 18080;
  if (const char* env = std::getenv("CLIENT_DEVSERVER_FAULT"); env && *env) {
    auto settings = devserver::parseFaultSettings(env);
    if (!settings) {
      std::cerr << "devserver: bad fault mode in CLIENT_DEVSERVER_FAULT: " << env << "\n";
      return 2;
    }
    options.fault = *settings;
  }

  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << devserver::serverUsage();
      return 0;
    }
    if (args[i] == "--play-runs") {
      if (i + 1 >= args.size()) {
        std::cerr << "devserver: --play-runs needs a play file\n";
        return 2;
      }
      std::string error;
      auto runs = devserver::playRuns(args[i + 1], &error);
      if (!runs) {
        std::cerr << error << "\n";
        return 2;
      }
      std::cout << devserver::playRunsText(*runs);
      return 0;
    }
  }
  std::string error;
  if (!devserver::parseServerOptions(args, options, &error)) {
    std::cerr << "devserver: " << error << "\n" << devserver::serverUsage();
    return 2;
  }

  // The signals are taken by sigwait below; blocked before any server thread starts, so none of them gets one.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  devserver::DevServers servers;
  if (!servers.start(options, &error)) {
    std::cerr << "devserver: " << error << "\n";
    return 1;
  }
  size_t shownWarnings = servers.warnings().size();
  for (const std::string& warning : servers.warnings()) std::cerr << "devserver: " << warning << "\n";
  auto ports = servers.ports();
  std::printf("devserver: login=%s:%d game=%s:%d chat=%s:%d\n", options.bindHost.c_str(), ports.login,
              options.bindHost.c_str(), ports.game, options.bindHost.c_str(), ports.chat);
  if (options.fault.mode != devserver::FaultMode::None) {
    std::printf("devserver: fault mode %s\n", devserver::faultModeName(options.fault.mode).c_str());
  }
  if (options.noticeFault != devserver::NoticeFault::None) {
    std::printf("devserver: notice fault %s\n", devserver::noticeFaultName(options.noticeFault).c_str());
  }
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  servers.stop();
  auto warnings = servers.warnings();
  for (size_t i = shownWarnings; i < warnings.size(); ++i) std::cerr << "devserver: " << warnings[i] << "\n";
  std::printf("devserver: stopped\n");
  return 0;
}
