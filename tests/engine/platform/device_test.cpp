/*
 * Checks how the device language is picked from LC_ALL and LANG, and that a request to exit stays
 * set until cleared. Both depend on state shared by the whole process, so each test puts back or
 * clears what it changed.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive the
  // object, as a literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty means the variable was not set, which differs from set to an empty string.
  std::optional<std::string> old_;
};

struct LangCase {
  const char* lcAll;
  const char* lang;
  const char* expect;
};

class DeviceLanguage : public ::testing::TestWithParam<LangCase> {};

TEST_P(DeviceLanguage, TwoLetterCode) {
  ScopedEnv a("LC_ALL", GetParam().lcAll);
  ScopedEnv b("LANG", GetParam().lang);
  EXPECT_EQ(engine::deviceLanguage(), GetParam().expect);
}

// LC_ALL wins over LANG when it names a language; "C.UTF-8" and an empty value are passed over.
// With no language in either, the answer is "en". "ZH" shows that the code is lowercased.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceLanguage,
                         ::testing::Values(LangCase{nullptr, "de_DE.UTF-8", "de"}, LangCase{"fr_FR", "de_DE", "fr"},
                                           LangCase{"C.UTF-8", "pt_BR.UTF-8", "pt"}, LangCase{nullptr, "C", "en"},
                                           LangCase{"POSIX", nullptr, "en"}, LangCase{nullptr, nullptr, "en"},
                                           LangCase{nullptr, "ZH", "zh"}, LangCase{"", "th_TH", "th"}));

TEST(DeviceExit, RequestIsSeenUntilCleared) {
  // Cleared first, so a request left from elsewhere in the process cannot fail the next check.
  engine::clearExitRequest();
  EXPECT_FALSE(engine::exitRequested());
  engine::requestExit();
  EXPECT_TRUE(engine::exitRequested());
  engine::clearExitRequest();
  EXPECT_FALSE(engine::exitRequested());
}

}  // namespace
