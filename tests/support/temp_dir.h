#pragma once
// A scratch folder of one test, made unique by the system (mkdtemp) so that test programs running side by side
// never share one, and removed with everything in it when the folder object goes.
#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
 public:
  // A new empty folder "<prefix>-XXXXXX" under the system's temporary folder; throws when none can be made.
  explicit TempDir(const std::string& prefix = "client-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
