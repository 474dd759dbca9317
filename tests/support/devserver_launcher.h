#pragma once
// Starts the stand-in login, game and chat servers in-process on free loopback ports for one test, and stops
// them when it goes out of scope. A failed start is reported as a test failure (and ok() is false).
//
//   testsupport::DevServerLauncher servers;
//   ASSERT_TRUE(servers.ok());
//   config.loginAddress = servers.loginAddress();   // "http://127.0.0.1:PORT/"
#include <string>

#include "devserver/dev_servers.h"

namespace testsupport {

class DevServerLauncher {
 public:
  // For clients on a fake clock: fights are answered at once (no pacing) and no chat line comes by itself.
  // The signature key is the one the client uses: CLIENT_SIGN_KEY, else the empty key.
  static devserver::DevServerOptions testOptions();

  DevServerLauncher();
  explicit DevServerLauncher(const devserver::DevServerOptions& options);
  ~DevServerLauncher();
  DevServerLauncher(const DevServerLauncher&) = delete;
  DevServerLauncher& operator=(const DevServerLauncher&) = delete;

  bool ok() const { return servers_.running(); }
  const std::string& error() const { return error_; }
  void stop() { servers_.stop(); }

  std::string loginAddress() const;  // "http://127.0.0.1:PORT/"
  std::string gameAddress() const;   // "http://127.0.0.1:PORT/"
  std::string chatHost() const { return "127.0.0.1"; }
  int loginPort() const { return servers_.ports().login; }
  int gamePort() const { return servers_.ports().game; }
  int chatPort() const { return servers_.ports().chat; }

  // A fault in its text form ("http500", "delay:ms=500", "chatframe:kind=truncated", "none"); false when the
  // text does not parse.
  bool setFault(const std::string& text);
  devserver::DevServers& servers() { return servers_; }

 private:
  devserver::DevServers servers_;
  std::string error_;
};

}  // namespace testsupport
