#include "ui/frame/frame_seams.h"

#include "engine/scene/log.h"

void logEmptyFrameSeam(const char* name) {
  engine::logLine(std::string("frame: ") + name + " is not built yet; the call does nothing");
}
