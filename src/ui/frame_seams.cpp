/*
 * Logs that a named seam has nothing behind it yet.
 */
#include "ui/frame_seams.h"

#include "engine/log.h"

void logEmptyFrameSeam(const char* name) {
  engine::logLine(std::string("frame: ") + name + " is not built yet; the call does nothing");
}
