/*
 * Copies the client's resource folder into the temp directory and replaces the login address in
 * the copy's GameConfig.json, leaving the source folder untouched.
 */
#include "support/client_resources.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/layout/resources.h"

namespace testsupport {

namespace fs = std::filesystem;

fs::path resourcesWithLoginAddress(const std::string& loginAddress, const std::string& tag) {
  fs::path from = engine::resourceRoot();
  fs::path to = fs::temp_directory_path() / (tag + "_resources_" + std::to_string(::getpid()));
  // The process id separates concurrent runs; reusing a tag within one process discards its
  // earlier copy.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  std::ifstream in(to / "GameConfig.json");
  nlohmann::json config = nlohmann::json::parse(in);
  in.close();
  config["LoginAddress"] = loginAddress;
  std::ofstream(to / "GameConfig.json") << config.dump(1);
  return to;
}

}  // namespace testsupport
