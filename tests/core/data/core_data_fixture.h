/*
 * Two scope guards replace global engine settings for the length of a test, the resource root and
 * the log sink, and put back the empty setting when they go. Copying is deleted because a second
 * owner would reset the setting too early.
 */
#pragma once
// Shared by the core data tests: a temporary resource root with files written by the test, and a log capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene/log.h"
#include "engine/layout/resources.h"
#include "support/temp_dir.h"

namespace coredata_test {

class TempResources {
 public:
  TempResources() { engine::setResourceRoot(dir_.path().string()); }
  // Runs before dir_ is destroyed, so the root does not point at the directory while it goes.
  ~TempResources() { engine::setResourceRoot(""); }
  TempResources(const TempResources&) = delete;
  TempResources& operator=(const TempResources&) = delete;

  void write(const std::string& rel, const std::string& content) const {
    auto path = dir_ / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

 private:
  testing_support::TempDir dir_{"coredata-test"};
};

class LogCapture {
 public:
  LogCapture() {
    engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  // The sink holds this object's address, so it must be removed before lines is destroyed.
  ~LogCapture() { engine::setLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool contains(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace coredata_test
