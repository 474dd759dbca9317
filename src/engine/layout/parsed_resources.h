#pragma once
// JSON resource files (layouts, sprite sheets) as parsed. With keeping on, each file is kept as parsed and parsed
// again only when its text changed (off at first). Kept documents cost memory for every file read, and the run
// reads each sheet once and builds a screen from its layout only when it opens, so the run leaves it off; the
// screen tests and fuzz targets, which build the same screens over and over, turn it on. Turning it off forgets
// what was kept.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

void keepParsedResources(bool keep);

// The resource file (a path under the root, as readResourceText takes it) parsed: nullptr when the file is absent,
// a discarded value when its text is not JSON. A kept document is never changed, and one in use stays alive while
// the cache takes a newer text of its file.
std::shared_ptr<const nlohmann::json> parsedResource(const std::string& file);

}  // namespace engine
