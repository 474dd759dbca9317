#include "native/desktop_assets_update.h"

#include <cstdlib>

#include "engine/scene/log.h"

namespace native {

VersionParts parseVersion(const std::string& text) {
  int parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3 && pos <= text.size(); ++i) {
    size_t dot = text.find('.', pos);
    std::string piece = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    char* end = nullptr;
    long v = std::strtol(piece.c_str(), &end, 10);
    parts[i] = (end != piece.c_str() && v >= 0 && v < 1000000) ? static_cast<int>(v) : 0;
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

void DesktopAssetsUpdate::onEnter(const std::string& loginAddress, const std::string& appVersion) {
  loginAddress_ = loginAddress;
  if (onLoginAddress_) onLoginAddress_(loginAddress);
  if (onVersion_) onVersion_(appVersion);
  unsigned gen = ++generation_;
  // First pump: the screen learns the version and that nothing newer exists; the next pump hands over, so the
  // screen is drawn once with its state before the reset replaces it.
  post([this, alive = life_.token(), gen, appVersion] {
    if (!alive.alive() || gen != generation_) return;
    VersionParts v = parseVersion(appVersion);
    callAssetsUpdateSetCurVersion(v.major, v.minor, v.patch);
    callAssetsUpdateEvent(kUpdateNoNewVersion);
    post([this, alive, gen] {
      if (!alive.alive() || gen != generation_) return;
      callModulesClear();
    });
  });
}

void DesktopAssetsUpdate::DownloadApp() { engine::logLine("native: a desktop build has no app download"); }

}  // namespace native
