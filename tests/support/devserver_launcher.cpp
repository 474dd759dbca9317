/*
 * Wraps the server group for one test: the constructor starts it, the destructor stops it, and the
 * address methods read the ports it reports.
 */
#include "support/devserver_launcher.h"

#include <gtest/gtest.h>

namespace testsupport {

devserver::DevServerOptions DevServerLauncher::testOptions() {
  devserver::DevServerOptions options;
  options.fightPacing = false;
  options.systemLineSeconds = 0;
  options.broadcastSeconds = 0;
  return options;
}

DevServerLauncher::DevServerLauncher() : DevServerLauncher(testOptions()) {}

DevServerLauncher::DevServerLauncher(const devserver::DevServerOptions& options) {
  devserver::DevServerOptions onLoopback = options;
  onLoopback.bindHost = "127.0.0.1";
  if (!servers_.start(onLoopback, &error_)) ADD_FAILURE() << "stand-in servers did not start: " << error_;
}

DevServerLauncher::~DevServerLauncher() { servers_.stop(); }

std::string DevServerLauncher::loginAddress() const { return servers_.loginAddress(); }

std::string DevServerLauncher::gameAddress() const {
  return "http://127.0.0.1:" + std::to_string(servers_.ports().game) + "/";
}

// Parsing comes first, so text that does not parse leaves the current fault setting untouched.
bool DevServerLauncher::setFault(const std::string& text) {
  auto settings = devserver::parseFaultSettings(text);
  if (!settings) return false;
  servers_.setFault(*settings);
  return true;
}

}  // namespace testsupport
