/*
 * Finds files below a single root folder and reads them whole, as text or bytes. A requested path
 * is first reduced to one relative to the root, then tried under each usable search path and last
 * under the root itself; the first regular file found wins. The root and the search paths sit in
 * one function-local static that every lookup shares, and the root is worked out on first use
 * unless it was set before. Failures come back as an empty string or nullopt.
 */
#include "engine/layout/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

std::string defaultRoot() {
  // A non-empty variable wins outright and is not checked for existence.
  if (const char* env = std::getenv("CLIENT_RESOURCES"); env && *env) return env;
  std::error_code ec;
  std::string start = executableDir();
  if (!start.empty()) {
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
      fs::path candidate = dir / "resources";
      if (fs::is_directory(candidate, ec)) return candidate.string();
      // The parent of "/" is "/" again, so without this break the climb would never end.
      if (dir == dir.parent_path()) break;
    }
  }
  // The fallback is returned even when no such folder exists; lookups below it then find nothing.
  return (fs::current_path(ec) / "resources").string();
}

struct ResourceState {
  std::string root;
  bool rootSet = false;
  std::vector<std::string> searchPaths;  // newest first
};

ResourceState& state() {
  static ResourceState s;
  return s;
}

// A resource path names a file below the root: no climbing out with "..", and an absolute path only when it
// already lies inside the root (a full path handed back in).
std::optional<fs::path> safeRelative(const std::string& path) {
  if (path.empty()) return std::nullopt;
  fs::path p(path);
  if (p.is_absolute()) {
    fs::path root = fs::path(resourceRoot()).lexically_normal();
    fs::path rel = p.lexically_normal().lexically_relative(root);
    // With root /app/resources, /app/resources/ui/a.json becomes ui/a.json, while
    // /app/other/a.json becomes ../other/a.json and is refused. The result is empty when the two
    // cannot be related, as with a relative root.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    p = rel;
  }
  for (const auto& part : p) {
    if (part == "..") return std::nullopt;
  }
  return p;
}

}  // namespace

void setResourceRoot(std::string dir) {
  auto& s = state();
  if (dir.empty()) {
    // Only marks the root as unset: the next resourceRoot() call works out the default afresh,
    // environment included.
    s.rootSet = false;
    s.root.clear();
    return;
  }
  s.root = std::move(dir);
  s.rootSet = true;
}

const std::string& resourceRoot() {
  auto& s = state();
  if (!s.rootSet) {
    s.root = defaultRoot();
    s.rootSet = true;
  }
  return s.root;
}

// Adding a known sub-folder again moves it to the front instead of listing it twice.
void addSearchPath(std::string subdir) {
  auto& v = state().searchPaths;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == subdir) {
      v.erase(it);
      break;
    }
  }
  v.insert(v.begin(), std::move(subdir));
}

void clearSearchPaths() { state().searchPaths.clear(); }

std::string fullResourcePath(const std::string& path) {
  auto rel = safeRelative(path);
  if (!rel) return {};
  fs::path root(resourceRoot());
  std::error_code ec;
  for (const auto& sub : state().searchPaths) {
    fs::path sp(sub);
    // Joining an absolute path with / would discard the root, so such a search path is skipped, as
    // is one containing "..".
    bool safe = !sp.is_absolute();
    for (const auto& part : sp) safe = safe && part != "..";
    if (!safe) continue;
    fs::path candidate = root / sp / *rel;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  fs::path candidate = root / *rel;
  if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return {};
}

namespace {

// The whole file in one read of its size (sheets' images are hundreds of kilobytes).
template <typename Bytes>
std::optional<Bytes> readWhole(const std::string& full) {
  if (full.empty()) return std::nullopt;
  std::ifstream in(full, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // The file was opened at its end, so the position is its size; -1 means it could not be told.
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(size), 0);
  in.seekg(0);
  // An empty file yields an empty value, not nullopt; a read that falls short yields nullopt.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> readResourceBytes(const std::string& path) {
  return readWhole<std::vector<uint8_t>>(fullResourcePath(path));
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& fullPath) {
  return readWhole<std::vector<uint8_t>>(fullPath);
}

std::optional<std::string> readFileText(const std::string& fullPath) { return readWhole<std::string>(fullPath); }

std::optional<std::string> readResourceText(const std::string& path) {
  return readWhole<std::string>(fullResourcePath(path));
}

}  // namespace engine
