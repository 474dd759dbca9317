/*
 * Keeps integers and strings in memory and mirrors them to a JSON file. The constructor loads the
 * file once; reads are then answered from memory, and each change rewrites the whole file through
 * save(). A failed save is only logged, so memory holds the new value while the file keeps the old
 * one. localStorage() hands out the installed instance, or else a default built on first need.
 */
#include "engine/platform/local_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/scene/clock.h"
#include "engine/scene/log.h"

namespace engine {

namespace fs = std::filesystem;

std::string userDataDir() {
  fs::path dir;
  // A variable that is set but empty counts as unset, so the next one is tried. This folder is
  // used as given, without an "idle-client" subfolder.
  if (const char* d = std::getenv("CLIENT_DATA_DIR"); d && *d) {
    dir = d;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    dir = fs::path(x) / "idle-client";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    dir = fs::path(h) / ".local" / "share" / "idle-client";
  } else {
    dir = fs::path(".") / "idle-client";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) logLine("storage: cannot create data folder " + dir.string() + ": " + ec.message());
  return dir.string();
}

LocalStorage::LocalStorage(std::string filePath) : path_(std::move(filePath)) { load(); }

void LocalStorage::load() {
  values_ = nlohmann::json::object();
  std::error_code ec;
  // A missing file is an ordinary first start: storage is empty and nothing is set aside.
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  bool good = false;
  if (in || in.eof()) {
    // With exceptions off, broken text parses to a discarded value, which is no object. It is
    // therefore set aside just like valid JSON of another shape, such as "[1]".
    auto parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) {
      good = true;
      // Only the two kinds this storage writes are kept; a hand-edited member of another kind is ignored.
      for (auto& [k, v] : parsed.items()) {
        if (v.is_number_integer() || v.is_string()) values_[k] = v;
      }
    }
  }
  if (good) return;
  // Set the unreadable file aside so it can be looked at later and the next save does not mix with it.
  setAside_ = path_ + ".corrupt-" + std::to_string(static_cast<long long>(RealClock().wallSeconds()));
  fs::rename(path_, setAside_, ec);
  if (ec) {
    logLine("storage: " + path_ + " is unreadable and could not be set aside (" + ec.message() + "); starting empty");
    // Cleared so that setAsidePath() never names a file that was not made.
    setAside_.clear();
  } else {
    logLine("storage: " + path_ + " is unreadable; set aside as " + setAside_ + ", starting empty");
  }
}

void LocalStorage::save() const {
  const std::string tmp = path_ + ".tmp";
  const std::string text = values_.dump();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    logLine("storage: cannot write " + tmp + ": " + std::strerror(errno));
    return;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    // One write may take only part of the text: if 60 of 100 bytes go out, the next call starts at
    // byte 60 with 40 left.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a power cut could leave an empty file.
  if (ok && ::fsync(fd) != 0) ok = false;
  // A write error may surface only at close, so it too keeps the old file in place.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    logLine("storage: writing " + tmp + " failed: " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return;
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    logLine("storage: cannot replace " + path_ + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
  }
}

bool LocalStorage::has(const std::string& key) const { return values_.contains(key); }

int64_t LocalStorage::getInteger(const std::string& key, int64_t def) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_number_integer()) return def;
  return it->get<int64_t>();
}

std::string LocalStorage::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_string()) return def;
  return it->get<std::string>();
}

void LocalStorage::setInteger(const std::string& key, int64_t v) {
  values_[key] = v;
  save();
}

void LocalStorage::setString(const std::string& key, const std::string& v) {
  values_[key] = v;
  save();
}

void LocalStorage::remove(const std::string& key) {
  // Removing an absent key leaves the file untouched.
  if (values_.erase(key) > 0) save();
}

namespace {
// Not owned: whoever installs an instance must keep it alive until it is replaced.
LocalStorage* g_installed = nullptr;
}

LocalStorage& localStorage() {
  if (g_installed) return *g_installed;
  static LocalStorage def((fs::path(userDataDir()) / "storage.json").string());
  return def;
}

void setLocalStorage(LocalStorage* s) { g_installed = s; }

}  // namespace engine
