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

namespace coredata_test {

class TempResources {
 public:
  TempResources() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("coredata_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    engine::setResourceRoot(dir_.string());
  }
  ~TempResources() {
    engine::setResourceRoot("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempResources(const TempResources&) = delete;
  TempResources& operator=(const TempResources&) = delete;

  void write(const std::string& rel, const std::string& content) const {
    auto path = dir_ / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

 private:
  std::filesystem::path dir_;
};

class LogCapture {
 public:
  LogCapture() {
    engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
  }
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
