#pragma once
// Whether loadLayout (layout_reader.h) keeps each layout file as parsed and parses it again only when its text
// changed (off at first). Kept documents cost memory for every layout read, so the run leaves it off; the screen
// tests and fuzz targets, which build the same screens over and over, turn it on. Turning it off forgets what was
// kept.
namespace engine {

void keepParsedLayouts(bool keep);

}  // namespace engine
