/*
 * Exercises a key/value store kept in a JSON file, mostly by writing through one LocalStorage and
 * reading back through another built on the same path. The fixture gives each test its own scratch
 * directory and collects log lines, so a test can cut the file short or plant a leftover temporary
 * file and then see what the next instance loads, sets aside and logs. The last two tests leave
 * the file format alone: one covers the data directory taken from the environment, the other the
 * replaceable process-wide instance.
 */
#include "engine/platform/local_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LocalStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing_support::TempDir>("storage-test");
    dir_ = scratch_->path();
    file_ = (dir_ / "storage.json").string();
    // The sink captures this fixture, so TearDown swaps in an empty one before logs_ is destroyed.
    engine::setLogSink([this](const std::string& l) { logs_.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink({});
    scratch_.reset();
  }

  // A file that cannot be opened reads as an empty string, not as an error.
  static std::string read(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // caller goes on.
  static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::trunc) << text; }

  std::unique_ptr<testing_support::TempDir> scratch_;
  fs::path dir_;
  std::string file_;
  std::vector<std::string> logs_;
};

TEST_F(LocalStorageTest, ValuesSurviveARestartAndKindsStayApart) {
  {
    // The inner block ends this instance before the second one opens the file, so what is read
    // below came from disk.
    engine::LocalStorage s(file_);
    s.setInteger("MusicTag", 1);
    s.setString("Language", "de");
    // 9000000000 is above 4294967295, the largest 32-bit value, so a store that narrowed its
    // integers would fail here.
    s.setInteger("ServerId", 9000000000LL);
    s.setString("gone", "x");
    s.remove("gone");
  }
  engine::LocalStorage s(file_);
  EXPECT_EQ(s.getInteger("MusicTag"), 1);
  EXPECT_EQ(s.getString("Language"), "de");
  EXPECT_EQ(s.getInteger("ServerId"), 9000000000LL);
  EXPECT_FALSE(s.has("gone"));
  EXPECT_EQ(s.getInteger("EffectTag"), 0) << "a missing key reads the default";
  EXPECT_EQ(s.getInteger("EffectTag", 7), 7);
  EXPECT_EQ(s.getInteger("Language", -1), -1) << "a string is not an integer";
  EXPECT_EQ(s.getString("MusicTag", "none"), "none");
  EXPECT_FALSE(fs::exists(file_ + ".tmp")) << "the temporary file is renamed away";
}

TEST_F(LocalStorageTest, WriteCutOffHalfWayLeavesTheLastCompleteVersion) {
  {
    engine::LocalStorage s(file_);
    s.setString("long_lastLoginType", "Guest");
    s.setInteger("ServerId", 3);
  }
  // A crash while writing the next version: the temporary file holds half of it and was never renamed.
  std::string next = R"({"long_lastLoginType":"GooglePlay","ServerId":4})";
  // The text has 48 characters, so the half kept is the first 24 and breaks off inside the login
  // type, right after the G.
  write(file_ + ".tmp", next.substr(0, next.size() / 2));

  engine::LocalStorage s(file_);
  EXPECT_EQ(s.getString("long_lastLoginType"), "Guest");
  EXPECT_EQ(s.getInteger("ServerId"), 3);
  EXPECT_TRUE(s.setAsidePath().empty());

  s.setInteger("ServerId", 5);  // the stale temporary file is simply overwritten
  // Opened while s is still alive, so the new value must have reached the file during setInteger
  // and not in a destructor.
  engine::LocalStorage again(file_);
  EXPECT_EQ(again.getInteger("ServerId"), 5);
  EXPECT_EQ(again.getString("long_lastLoginType"), "Guest");
}

TEST_F(LocalStorageTest, CorruptFileIsSetAsideWithALogLineAndStorageStartsEmpty) {
  {
    engine::LocalStorage s(file_);
    s.setString("Language", "fr");
  }
  std::string whole = read(file_);
  // Half of a JSON object lacks its closing brace, so it cannot parse.
  write(file_, whole.substr(0, whole.size() / 2));  // a file cut off half-way

  engine::LocalStorage s(file_);
  EXPECT_FALSE(s.has("Language"));
  ASSERT_FALSE(s.setAsidePath().empty());
  EXPECT_TRUE(fs::exists(s.setAsidePath()));
  EXPECT_EQ(read(s.setAsidePath()), whole.substr(0, whole.size() / 2)) << "kept for a later look";
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("set aside"), std::string::npos);

  s.setString("Language", "en");
  EXPECT_EQ(engine::LocalStorage(file_).getString("Language"), "en");
}

TEST_F(LocalStorageTest, ForeignMembersAreIgnoredNotFatal) {
  write(file_, R"({"MusicTag":1,"weird":[1,2],"f":1.5,"Language":"it"})");
  engine::LocalStorage s(file_);
  EXPECT_EQ(s.getInteger("MusicTag"), 1);
  EXPECT_EQ(s.getString("Language"), "it");
  EXPECT_FALSE(s.has("weird"));
  EXPECT_TRUE(s.setAsidePath().empty());
}

TEST_F(LocalStorageTest, UserDataDirFollowsTheSettingAndIsCreated) {
  const char* old = std::getenv("CLIENT_DATA_DIR");
  // Copied before setenv, which may invalidate the pointer getenv returned. Below, old is only
  // tested against null, which tells an unset variable from an empty one.
  std::string keep = old ? old : "";
  std::string want = (dir_ / "nested" / "data").string();
  setenv("CLIENT_DATA_DIR", want.c_str(), 1);
  EXPECT_EQ(engine::userDataDir(), want);
  EXPECT_TRUE(fs::is_directory(want));
  if (old) {
    setenv("CLIENT_DATA_DIR", keep.c_str(), 1);
  } else {
    unsetenv("CLIENT_DATA_DIR");
  }
}

TEST_F(LocalStorageTest, ProcessWideStorageCanBeReplaced) {
  engine::LocalStorage mine(file_);
  engine::setLocalStorage(&mine);
  engine::localStorage().setInteger("EffectTag", 1);
  // mine is a local, so the process-wide pointer must let go of it before the test returns.
  engine::setLocalStorage(nullptr);
  EXPECT_EQ(mine.getInteger("EffectTag"), 1);
  EXPECT_NE(&engine::localStorage(), &mine);
}

}  // namespace
