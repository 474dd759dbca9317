/*
 * Tests the desktop side of the native layer: URL encoding, request signing, settings, the device
 * id, the update layer, the queue of posted work and the registry that picks the implementation.
 * Much of this is process-wide state, namely environment variables, client slots, queue, log sink
 * and local storage, so the NativeTest fixture sets it up and takes it down around each test.
 * Posted work runs only when native::pump() is called, which lets the tests look at what has
 * happened between two steps. The helpers read their key and notice folder from the environment
 * and from settings.json in the fixture's private folder, so tests write those before they build
 * or reload a helper.
 */
#include "native/native_part.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/scene/error_boundary.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"
#include "native/desktop_assets_update.h"
#include "native/desktop_helper.h"
#include "native/desktop_platform.h"
#include "native/fake_native.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets or, given null, unsets an environment variable for one scope. The name is kept as a pointer
// and not copied, so it must outlive the object; string literals do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is read before it is overwritten and copied into a string, since the text from
    // getenv may change with the next setenv. An empty optional means the variable was not set,
    // which differs from set to nothing.
    if (const char* v = std::getenv(name)) old_ = v;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that did not exist before is removed again and not left behind as an empty one.
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A private data folder and storage, a log capture, and clean native slots for every test.
class NativeTest : public ::testing::Test {
 protected:
  // The order matters: the folder comes first, then the variable that points to it, then the
  // storage file inside it.
  void SetUp() override {
    scratch_ = std::make_unique<testing_support::TempDir>("native-test");
    dir_ = scratch_->path();
    // The optional delays construction until the folder's path is known, and lets TearDown put the
    // variable back at a chosen moment.
    dataDir_.emplace("CLIENT_DATA_DIR", dir_.c_str());
    storage_ = std::make_unique<engine::LocalStorage>((dir_ / "storage.json").string());
    engine::setLocalStorage(storage_.get());
    // The sink captures this fixture, so TearDown has to replace it before the log list is
    // destroyed.
    engine::setLogSink([this](const std::string& l) { logs_.push_back(l); });
    native::client() = {};
    native::clearPosts();
  }
  // Slots and queued work go first, because they may refer to locals of the finished test. The
  // storage is unregistered before it is destroyed, and the folder goes last because the variable
  // and the storage file point into it.
  void TearDown() override {
    native::client() = {};
    native::clearPosts();
    engine::setLogSink({});
    engine::setLocalStorage(nullptr);
    storage_.reset();
    dataDir_.reset();
    scratch_.reset();
  }
  // The stream is a temporary, so the file is closed and complete when this statement ends.
  // Writing again replaces the earlier settings.
  void writeSettings(const std::string& text) { std::ofstream(dir_ / "settings.json") << text; }
  bool logged(const std::string& part) const {
    for (const auto& l : logs_) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<testing_support::TempDir> scratch_;
  fs::path dir_;
  std::optional<ScopedEnv> dataDir_;
  std::unique_ptr<engine::LocalStorage> storage_;
  std::vector<std::string> logs_;
};

// ---------------------------------------------------------------- URL encoding and signature

struct EncodeCase {
  std::string in;
  std::string out;
};

class UrlEncode : public ::testing::TestWithParam<EncodeCase> {};

// Works on bytes, not characters: "ö" is two bytes in UTF-8 and becomes %C3%B6. Letters, digits
// and -._~ stay as they are, a space becomes %20 and not a plus, and the hex digits are upper
// case.
TEST_P(UrlEncode, Rfc3986) {
  native::DesktopHelper h;
  EXPECT_EQ(h.getURLEncode(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlEncode,
                         ::testing::Values(EncodeCase{"", ""}, EncodeCase{"AZaz09-._~", "AZaz09-._~"},
                                           EncodeCase{"a b", "a%20b"}, EncodeCase{"x&y=z+1", "x%26y%3Dz%2B1"},
                                           EncodeCase{"/?#%*", "%2F%3F%23%25%2A"}, EncodeCase{"ö", "%C3%B6"},
                                           EncodeCase{"\n", "%0A"}, EncodeCase{"1,2,3", "1%2C2%2C3"}));

TEST(Hmac, MatchesTheStandardVector) {
  // RFC 4231, test case 2.
  EXPECT_EQ(native::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The signed text here is "equip/strengthen", a line feed, then the items exactly as passed. The
// file holds a different key, so a match with s3cret proves which source was used.
TEST_F(NativeTest, SignatureIsHmacOverInterfaceNewlineAndItemsWithTheEnvKey) {
  ScopedEnv key("CLIENT_SIGN_KEY", "s3cret");
  writeSettings(R"({"signKey":"other"})");  // the environment wins
  native::DesktopHelper h;
  const std::string items = "id=5&request_num=12&token=T";
  std::string sig = h.getHTTPRequestSignature("equip/strengthen", items);
  EXPECT_EQ(sig, native::hmacSha256Hex("s3cret", "equip/strengthen\n" + items));
  // HMAC-SHA256 gives 32 bytes, so 64 lower-case hex digits.
  EXPECT_TRUE(std::regex_match(sig, std::regex("[0-9a-f]{64}")));
  // Changing one digit of the items, or only the interface name, must change the signature, so
  // both parts are covered by it.
  EXPECT_NE(sig, h.getHTTPRequestSignature("equip/strengthen", "id=6&request_num=12&token=T"));
  EXPECT_NE(sig, h.getHTTPRequestSignature("equip/refine", items));
  for (const auto& l : logs_) EXPECT_EQ(l.find("s3cret"), std::string::npos) << "a key never reaches the log";
}

TEST_F(NativeTest, SignatureKeyFallsBackToTheSettingsFile) {
  // Null unsets the variable for this test, so a key set on the machine that runs it cannot hide
  // the one in the file.
  ScopedEnv key("CLIENT_SIGN_KEY", nullptr);
  writeSettings(R"({"signKey":"from-file","noticeUrl":"http://127.0.0.1:9/n/","noticeId":7})");
  native::DesktopHelper h;
  EXPECT_EQ(h.getHTTPRequestSignature("user/info", "a=1"), native::hmacSha256Hex("from-file", "user/info\na=1"));
  EXPECT_EQ(h.getNoticeUrl(), "http://127.0.0.1:9/n/");
  EXPECT_EQ(h.getNoticeId(), 7);
  EXPECT_FALSE(logged("no request signing key"));
}

TEST_F(NativeTest, WithoutAKeyItSignsWithTheEmptyKeyAndSaysSoOnce) {
  ScopedEnv key("CLIENT_SIGN_KEY", nullptr);
  native::DesktopHelper h;
  EXPECT_EQ(h.getHTTPRequestSignature("game/login", "a=1"), native::hmacSha256Hex("", "game/login\na=1"));
  h.getHTTPRequestSignature("game/login", "a=2");
  int lines = 0;
  // Each comparison adds 0 or 1, so the sum is the number of matching lines. Two requests were
  // signed, and only one warning may appear.
  for (const auto& l : logs_) lines += l.find("no request signing key") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // No settings file was written, so this is the notice id used without one.
  EXPECT_EQ(h.getNoticeId(), 1);
}

TEST_F(NativeTest, NoticesLieBesideTheLoginServerUnlessTheSettingsNameAFolder) {
  ScopedEnv key("CLIENT_SIGN_KEY", "k");
  native::DesktopHelper h;
  EXPECT_EQ(h.getNoticeUrl(), "") << "no login server known yet";
  // The desktop registry hands every start's login address to its helper.
  auto* desktop = dynamic_cast<native::DesktopHelper*>(&native::helper());
  ASSERT_NE(desktop, nullptr);
  // The registry's helper lives on between tests and may hold settings from another folder.
  // Reloading makes it read this test's folder, which has no settings file yet.
  desktop->reloadSettings();
  native::assetsUpdate().onEnter("http://127.0.0.1:18080/", "1.0.0");
  EXPECT_EQ(desktop->getNoticeUrl(), "http://127.0.0.1:18080/notice/");
  // onEnter queued its update report, which this test does not want to run.
  native::clearPosts();
  // This helper is not the registry's, so the onEnter above did not reach it and it needs its own
  // address. The folder is the address with "notice/" added, so the address must end in a slash.
  h.setLoginAddress("http://127.0.0.1:5000/");
  EXPECT_EQ(h.getNoticeUrl(), "http://127.0.0.1:5000/notice/");
  writeSettings(R"({"noticeUrl":"http://127.0.0.1:9/board/"})");
  // The login address is still set at this point, so the answer below shows that a folder from the
  // settings comes before the derived one.
  h.reloadSettings();
  EXPECT_EQ(h.getNoticeUrl(), "http://127.0.0.1:9/board/");
  // A folder set to nothing on purpose stays nothing.
  writeSettings(R"({"noticeUrl":""})");
  h.reloadSettings();
  EXPECT_EQ(h.getNoticeUrl(), "");
}

// ---------------------------------------------------------------- desktop platform

TEST_F(NativeTest, DesktopPlatformIsTheDeveloperChannelWithAStableDeviceId) {
  native::DesktopPlatform p;
  EXPECT_EQ(p.getSdkPlatform(), "SDK_NONE");
  std::string id = p.getDeviceID();
  // The pattern of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
  // 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(p.getDeviceID(), id);
  EXPECT_EQ(storage_->getString(native::kDeviceIdKey), id);

  // A second object over the same storage has no id of its own yet, so an equal answer can only
  // come from the stored value.
  native::DesktopPlatform nextRun;  // a later start of the app reads the stored id
  EXPECT_EQ(nextRun.getDeviceID(), id);
  EXPECT_NE(native::makeDeviceId(), native::makeDeviceId());
}

TEST_F(NativeTest, DesktopPlatformAnswersAsADesktopCan) {
  std::vector<std::string> opened;
  // The opener is passed in, so addresses end up in a list and no browser is started.
  native::DesktopPlatform p([&](const std::string& u) { opened.push_back(u); });
  int events = 0;
  native::client().raiseEvent = [&](const std::string&, const nlohmann::json&) { ++events; };

  EXPECT_EQ(p.getDeviceToken(), "");
  p.setDeviceToken(p.getDeviceID());  // the guest login
  EXPECT_EQ(p.getDeviceToken(), p.getDeviceID());
  p.logout();
  EXPECT_EQ(p.getDeviceToken(), "");
  p.setUid("tok");
  EXPECT_EQ(p.uid(), "tok");
  EXPECT_FALSE(p.getDeviceInfomation().empty());

  p.fbLogin();
  p.showLogin();
  p.buy({{"productId", "x"}, {"buyNum", 1}});
  p.fbSendRequest("1", "hi");
  p.sdkExtraFunction({{"eventType", "2"}, {"roleId", "9"}});
  // Runs whatever the calls above may have queued, so a late event would be counted as well.
  native::pump();
  EXPECT_EQ(events, 0) << "no sign-in or purchase can complete on a desktop";
  EXPECT_EQ(p.getFBUserId(), "");

  p.openUrl("https://example.invalid/privacy");
  p.openUrl("file:///etc/passwd");
  p.openUrl("javascript:alert(1)");
  ASSERT_EQ(opened.size(), 1u) << "only web addresses reach the browser";
  EXPECT_EQ(opened[0], "https://example.invalid/privacy");
}

// ---------------------------------------------------------------- desktop update layer

struct UpdateLog {
  std::vector<std::string> calls;
  void attach() {
    auto& c = native::client();
    c.AssetsUpdateSetCurVersion = [this](int a, int b, int d) {
      calls.push_back("version " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(d));
    };
    c.AssetsUpdateEvent = [this](int id) { calls.push_back("event " + std::to_string(id)); };
    c.ModulesClear = [this] { calls.push_back("ModulesClear"); };
  }
};

// The report takes two pumps: the first brings the version and event 2, the second ModulesClear,
// and a third brings nothing more. Only the version callback runs at once, inside onEnter.
TEST_F(NativeTest, DesktopUpdateReportsNoNewerVersionThenHandsOver) {
  UpdateLog log;
  log.attach();
  std::string finalVersion;
  native::DesktopAssetsUpdate u([&](const std::string& v) { finalVersion = v; });
  u.onEnter("http://127.0.0.1:18080/", "1.2.3");
  EXPECT_TRUE(log.calls.empty()) << "nothing arrives before the update screen is up";
  EXPECT_EQ(finalVersion, "1.2.3");
  native::pump();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"version 1.2.3", "event 2"}));
  native::pump();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"version 1.2.3", "event 2", "ModulesClear"}));
  native::pump();
  EXPECT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(u.loginAddress(), "http://127.0.0.1:18080/");
}

TEST_F(NativeTest, ARetriedUpdateHandsOverOnce) {
  UpdateLog log;
  log.attach();
  native::DesktopAssetsUpdate u;
  u.onEnter("a", "1.0.0");
  native::pump();           // first update reported, its hand-over queued
  u.onEnter("a", "1.0.0");  // the retry button: gameEntrance again
  // Two updates need fewer than four pumps, so a second hand-over would have had time to show up.
  for (int i = 0; i < 4; ++i) native::pump();
  int clears = 0;
  for (const auto& c : log.calls) clears += c == "ModulesClear";
  EXPECT_EQ(clears, 1);
}

// The work queued by onEnter outlives the layer, so it has to notice that its owner is gone. Two
// pumps are run because the hand-over would come in the second.
TEST_F(NativeTest, AGoneUpdateLayerReportsNothing) {
  UpdateLog log;
  log.attach();
  {
    native::DesktopAssetsUpdate u;
    u.onEnter("a", "1.0.0");
  }
  native::pump();
  native::pump();
  EXPECT_TRUE(log.calls.empty());
}

// Parts are whole numbers, so the middle of "2.10.7" is 10. A missing part or one that is not a
// number counts as 0.
TEST(VersionParts, ParsesWhatItCan) {
  auto v = native::parseVersion("2.10.7");
  EXPECT_EQ(v.major, 2);
  EXPECT_EQ(v.minor, 10);
  EXPECT_EQ(v.patch, 7);
  auto w = native::parseVersion("3");
  EXPECT_EQ(w.major, 3);
  EXPECT_EQ(w.minor, 0);
  auto x = native::parseVersion("x.y");
  EXPECT_EQ(x.major, 0);
}

// ---------------------------------------------------------------- queue and slots

TEST_F(NativeTest, WorkPostedWhilePumpingWaitsForTheNextPump) {
  std::vector<int> order;
  native::post([&] {
    order.push_back(1);
    native::post([&] { order.push_back(3); });
  });
  native::post([&] { order.push_back(2); });
  native::pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  native::pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(NativeTest, EmptyOrThrowingSlotsDoNotTakeTheClientDown) {
  // Calling an empty std::function would throw, so the wrapper logs the slot's name instead.
  native::callModulesClear();  // nobody serves it yet
  EXPECT_TRUE(logged("ModulesClear"));
  std::vector<std::string> errors;
  // The handler captures a local vector, so it is taken off again below before that vector goes
  // out of scope.
  engine::setScriptErrorHandler([&](const std::string& m, const std::string&) { errors.push_back(m); });
  native::client().AssetsUpdateEvent = [](int) { throw std::runtime_error("screen gone"); };
  bool after = false;
  native::post([] { native::callAssetsUpdateEvent(1); });
  // Queued behind the throwing task: it runs only if the pump carries on after the error has been
  // reported.
  native::post([&] { after = true; });
  native::pump();
  engine::setScriptErrorHandler({});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("screen gone"), std::string::npos);
  EXPECT_TRUE(after);
}

TEST_F(NativeTest, RegistryServesTheDesktopUntilAFakeIsInstalled) {
  EXPECT_EQ(native::platform().getSdkPlatform(), "SDK_NONE");
  EXPECT_NE(dynamic_cast<native::DesktopHelper*>(&native::helper()), nullptr);
  {
    native::FakeNative fake;
    fake.sdkPlatform = "SDK_WEIBO_IOS";
    EXPECT_EQ(native::platform().getSdkPlatform(), "SDK_WEIBO_IOS");
    // Compared as base pointers because the fake serves several interfaces, and its address may
    // differ from one base to the next.
    EXPECT_EQ(&native::helper(), static_cast<native::IHelper*>(&fake));
    EXPECT_EQ(&native::assetsUpdate(), static_cast<native::AssetsUpdateLayer*>(&fake));
  }
  EXPECT_EQ(native::platform().getSdkPlatform(), "SDK_NONE");
  EXPECT_NE(dynamic_cast<native::DesktopAssetsUpdate*>(&native::assetsUpdate()), nullptr);
}

}  // namespace
