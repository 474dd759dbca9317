#pragma once
// Where the tests find the source tree and write their pictures. The build names both folders at compile
// time; an environment variable of the same name wins, for a test program run by hand against another tree.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path sourceDir() {
  if (const char* env = std::getenv("CLIENT_SOURCE_DIR")) return env;
  return CLIENT_TEST_SOURCE_DIR;
}

inline std::filesystem::path binaryDir() {
  if (const char* env = std::getenv("CLIENT_BINARY_DIR")) return env;
  return CLIENT_TEST_BINARY_DIR;
}

// The folder of the headless screenshots (render/ under the build folder), made on first use.
inline std::string renderDir() {
  std::filesystem::path dir = binaryDir() / "render";
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace testing_support
