#pragma once
// Where the tests find the fixtures and the game data: the folders that CTest names, else the source tree as
// seen from the working directory that CTest sets.
#include <cstdlib>
#include <string>

#include "support/test_paths.h"

namespace devserver::testing {

inline std::string fixturesDir() {
  return (testing_support::sourceDir() / "devserver" / "fixtures").string();
}

inline std::string resourcesDir() {
  const char* resources = std::getenv("CLIENT_RESOURCES");
  return resources ? std::string(resources) : std::string("resources");
}

}  // namespace devserver::testing
