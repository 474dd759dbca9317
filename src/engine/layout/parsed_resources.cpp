#include "engine/layout/parsed_resources.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/layout/resources.h"

namespace engine {

namespace {

// Files as parsed, by full path (the root can change between two reads), each with the text it was parsed from:
// a kept file is read again each time, so a changed file is never served stale.
struct ParsedResources {
  struct Entry {
    std::string text;
    std::shared_ptr<const nlohmann::json> doc;
  };
  std::mutex mutex;
  bool keep = false;
  std::map<std::string, Entry, std::less<>> byPath;
};

ParsedResources& parsedResources() {
  static ParsedResources cache;
  return cache;
}

std::shared_ptr<const nlohmann::json> parse(const std::string& text) {
  return std::make_shared<const nlohmann::json>(nlohmann::json::parse(text, nullptr, false));
}

}  // namespace

void keepParsedResources(bool keep) {
  ParsedResources& cache = parsedResources();
  std::lock_guard lock(cache.mutex);
  cache.keep = keep;
  if (!keep) cache.byPath.clear();
}

std::shared_ptr<const nlohmann::json> parsedResource(const std::string& file) {
  const std::string path = fullResourcePath(file);
  std::optional<std::string> text = path.empty() ? std::nullopt : readFileText(path);
  if (!text) return nullptr;
  ParsedResources& cache = parsedResources();
  std::lock_guard lock(cache.mutex);
  if (!cache.keep) return parse(*text);
  auto it = cache.byPath.find(path);
  if (it != cache.byPath.end() && it->second.text == *text) return it->second.doc;
  auto doc = parse(*text);
  cache.byPath[path] = {std::move(*text), doc};
  return doc;
}

}  // namespace engine
