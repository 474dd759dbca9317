#pragma once
// The one resource root (resources/ unless a setting says otherwise) and the search paths below it. Every file
// the client reads from its own data goes through here, so a different root (tests, --resources) moves all of it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Replaces the root; an empty string restores the default: env CLIENT_RESOURCES, else a `resources` folder next
// to or above the executable, else ./resources.
void setResourceRoot(std::string dir);
const std::string& resourceRoot();
// Sub-folders of the root tried, newest first, before the root itself.
void addSearchPath(std::string subdir);
// Forgets every search path (tests).
void clearSearchPaths();

// Empty when the file is absent. Paths are relative to the root (or a search path); a path that climbs out of
// the root with ".." is never opened.
std::optional<std::string> readResourceText(const std::string& path);
std::optional<std::vector<uint8_t>> readResourceBytes(const std::string& path);
// The full path of an existing resource file, or an empty string.
std::string fullResourcePath(const std::string& path);
// A file named by its full path (one found through fullResourcePath before), empty when it cannot be read.
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& fullPath);
std::optional<std::string> readFileText(const std::string& fullPath);

}  // namespace engine
