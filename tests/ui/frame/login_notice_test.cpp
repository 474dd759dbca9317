/*
 * Checks how a LoginNotice fetches its document, holds it in UniqueNoticeData and opens it as a
 * popup. GameNoticeShow sends a GET through the fake transport, and the test plays the server by
 * answering with a chosen status and body. Only a JSON list replaces the held document; its popup
 * follows at once or, while the guide holds the screen, later. The review flag stops the sequence
 * before the request, and the end of the run stops it before the reply is used.
 */
#include "ui/frame/login_notice.h"

#include <gtest/gtest.h>

#include "core/net/request_path_fakes.h"
#include "engine/scene/log.h"
#include "native/fake_native.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

class LoginNoticeTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    addRootLayers();
    fake.noticeUrl = "http://notice.test/board/";
    engine::setLogSink([this](const std::string& line) { log.push_back(line); });
    make();
  }
  void TearDown() override {
    // The sink writes into this fixture's log, so it is taken out before the fixture goes; a later
    // line would otherwise land in a destroyed vector.
    engine::setLogSink({});
    UiTest::TearDown();
  }
  void make() {
    LoginNoticeDeps deps;
    deps.transport = &transport;
    deps.runToken = runLife.token();
    // Read through the fixture at each call, so a test can still change inExamine after make() has
    // run.
    deps.isInExamine = [this] { return inExamine; };
    notice = std::make_unique<LoginNotice>(std::move(deps));
  }
  bool logged(const std::string& part) const {
    for (const auto& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  native::FakeNative fake;
  reqtest::FakeTransport transport;
  engine::Lifetime runLife;
  bool inExamine = false;
  std::unique_ptr<LoginNotice> notice;
  std::vector<std::string> log;
};

TEST_F(LoginNoticeTest, TheNoticeIsFetchedAndShownInTheNewsPopup) {
  // The id goes into the file name: 7 gives NOTICE_7.json below the address set in SetUp.
  notice->NOTICE_ID = 7;
  notice->GameNoticeShow();
  ASSERT_EQ(transport.gets.size(), 1u);
  EXPECT_EQ(transport.gets[0].url, "http://notice.test/board/NOTICE_7.json");
  EXPECT_EQ(transport.gets[0].body, "") << "a plain GET: no items, signature or token";
  EXPECT_EQ(popupCount(), 0u);
  transport.answerLastGet(200, R"([{"t": 1, "d": "Season two"}, {"t": 3, "d": "New stages"}])");
  ASSERT_TRUE(notice->UniqueNoticeData.has_value());
  EXPECT_EQ((*notice->UniqueNoticeData)[0]["d"], "Season two");
  EXPECT_EQ(popupCount(), 1u);
}

TEST_F(LoginNoticeTest, WhatIsNotANoticeShowsNothingAndKeepsTheLastOne) {
  // Leaves one good document in place, then clears its popup, so each row below can check both
  // that it stays and that nothing new opens.
  notice->GameNoticeShow();
  transport.answerLastGet(200, R"([{"t": 1, "d": "first"}])");
  popups()->removeAllChildren();
  struct Row {
    int status;
    std::string body;
    std::string why;
  };
  // The first two rows fail on their status. The other four arrive with 200 and fail on their
  // body.
  const Row rows[] = {{0, "", "fetch failed"},
                      {404, "<html>not found</html>", "fetch failed"},
                      {200, "<html>oops</html>", "not a JSON list"},
                      {200, R"({"t": 1, "d": "an object"})", "not a JSON list"},
                      {200, "", "not a JSON list"},
                      // A list of lines nested past the decoder's depth limit.
                      {200, "[" + std::string(12000, '[') + std::string(12000, ']') + "]", "not a JSON list"}};
  for (const Row& r : rows) {
    // Cleared for each row, or a reason logged by an earlier row would satisfy the check.
    log.clear();
    notice->GameNoticeShow();
    transport.answerLastGet(r.status, r.body);
    // The message is cut to 40 characters because the nested body is 24,002 characters long.
    EXPECT_EQ(popupCount(), 0u) << r.body.substr(0, 40);
    EXPECT_EQ((*notice->UniqueNoticeData)[0]["d"], "first") << r.body.substr(0, 40);
    EXPECT_TRUE(logged(r.why)) << r.body.substr(0, 40);
  }
}

TEST_F(LoginNoticeTest, TheReviewModeFetchesNothing) {
  inExamine = true;
  notice->GameNoticeShow();
  EXPECT_TRUE(transport.gets.empty());
  EXPECT_FALSE(notice->UniqueNoticeData.has_value());
}

TEST_F(LoginNoticeTest, EveryOpeningFetchesAgainAndTheLastDocumentStays) {
  notice->GameNoticeShow();
  transport.answerLastGet(200, R"([{"t": 1, "d": "one"}])");
  notice->GameNoticeShow();
  transport.answerLastGet(200, R"([{"t": 1, "d": "two"}])");
  EXPECT_EQ(transport.gets.size(), 2u);
  EXPECT_EQ((*notice->UniqueNoticeData)[0]["d"], "two");
  // Nothing closes the first popup, so the second opening adds to it.
  EXPECT_EQ(popupCount(), 2u);
}

// The guide's layer stands over every popup: a news popup opened beneath its board or its mask could be neither
// closed nor passed, so a document read while the guide holds the screen opens once it lets go.
TEST_F(LoginNoticeTest, ANoticeThatComesWhileTheGuideHoldsTheScreenOpensOnceItLetsGo) {
  auto guide = std::make_unique<engine::Layer>();
  engine::Layer* layer = scene->addChild(std::move(guide), 6, 6);
  ctx.roots.GUILD_LAYER = engine::WeakHandle<engine::Layer>(layer);
  // The board is the only child of the guide's layer. While it stands the popup waits, and its
  // removal below is what lets the popup open.
  engine::Node* board = layer->addChild(std::make_unique<engine::Node>());
  notice->GameNoticeShow();
  transport.answerLastGet(200, R"([{"t": 1, "d": "Season two"}])");
  ASSERT_TRUE(notice->UniqueNoticeData.has_value()) << "the document is read at once";
  run(2);
  EXPECT_EQ(popupCount(), 0u);
  board->removeFromParent();
  run(0.5);
  EXPECT_EQ(popupCount(), 1u);
  run(2);
  EXPECT_EQ(popupCount(), 1u) << "it opens once";
}

TEST_F(LoginNoticeTest, ANoticeArrivingAfterItsRunEndedIsDropped) {
  notice->GameNoticeShow();
  // Ends the run between request and reply. The token given in make() belongs to this run, so the
  // late document is neither stored nor shown.
  runLife.end();
  transport.answerLastGet(200, R"([{"t": 1, "d": "late"}])");
  EXPECT_FALSE(notice->UniqueNoticeData.has_value());
  EXPECT_EQ(popupCount(), 0u);
  notice.reset();
  // Answers the same GET once more, by its index, now that the LoginNotice is destroyed; the reply
  // must not reach into it.
  transport.answerGet(0, 200, "[]");  // the notice itself is gone as well
  SUCCEED();
}

}  // namespace
