#pragma once
// The desktop resource update: there is never a newer version to fetch, so it reports the app's version and
// "no newer version", then hands over to ModulesClear. Its reports come from the native queue (native::pump),
// after the update screen has been shown; a new onEnter (a retry) makes the reports of an older one void.
#include <functional>
#include <string>

#include "engine/scene/lifetime.h"
#include "native/native_part.h"

namespace native {

class DesktopAssetsUpdate final : public AssetsUpdateLayer {
 public:
  using VersionSink = std::function<void(const std::string& version)>;
  using AddressSink = std::function<void(const std::string& loginAddress)>;
  // `onVersion` learns the version the update ends at (the desktop helper's final version); `onLoginAddress` the
  // login address of every start (where the desktop helper finds the notices).
  explicit DesktopAssetsUpdate(VersionSink onVersion = {}, AddressSink onLoginAddress = {})
      : onVersion_(std::move(onVersion)), onLoginAddress_(std::move(onLoginAddress)) {}

  void onEnter(const std::string& loginAddress, const std::string& appVersion) override;
  void DownloadApp() override;

  const std::string& loginAddress() const { return loginAddress_; }

 private:
  VersionSink onVersion_;
  AddressSink onLoginAddress_;
  std::string loginAddress_;
  unsigned generation_ = 0;
  engine::Lifetime life_;  // queued reports of a destroyed layer are dropped
};

struct VersionParts {
  int major = 0;
  int minor = 0;
  int patch = 0;
};
// "1.2.3" -> {1, 2, 3}; missing or unreadable parts are 0.
VersionParts parseVersion(const std::string& text);

}  // namespace native
