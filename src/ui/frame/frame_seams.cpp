/*
 * Keeps the logging and throwing of FrameSeam out of its template: one reports an empty call, one
 * a second fill.
 */
#include "ui/frame/frame_seams.h"

#include "engine/scene/log.h"

void logEmptyFrameSeam(const char* name) {
  engine::logLine(std::string("frame: ") + name + " is not built yet; the call does nothing");
}

void throwSeamFilledTwice(const char* name, const std::string& first, const std::string& second) {
  throw std::logic_error(std::string("frame seam ") + name + " filled by " + first + " and again by " + second);
}
