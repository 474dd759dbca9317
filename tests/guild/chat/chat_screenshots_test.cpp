// Headless pictures of the chat window: the world, guild and private channels with lines of players and the
// system, and the face picker, compared with tests/reference/guild/chat/.
#include "chat_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "support/reference_image.h"

namespace chattest {
namespace {

// Adds an offscreen renderer to the chat fixture. The director gets only a raw pointer to it,
// which TearDown clears while the renderer still exists.
class ChatScreenshots : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    // A guild and a current title for the player; his own lines take their title from here and not
    // from the message.
    self()["union"] = 9;
    self()["title"] = 103;
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    engine::SpriteFrameCache::instance().unloadSheet("Chat");
    ChatTest::TearDown();
  }
  // Lets a tenth of a second pass so that the last tap shows in the picture. A mismatch does not
  // end the test, so the following pictures are still compared.
  void shoot(const std::string& name) {
    run(0.1);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "guild/chat/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

// The lines arrive while the window is still hidden and must be there once it is entered. Uid 500
// is the player himself.
TEST_F(ChatScreenshots, ChannelsAndFaces) {
  buildHidden();
  json titled = line(7, "Mira", 1, "Anyone up for the boss at stage 12?[07]");
  titled["title"] = 104;
  chat->addChannelString(titled);
  chat->addChannelString(
      {{"id", 201}, {"clid", 1}, {"uid", 0}, {"iss", 1}, {"key", "welcome"}, {"params", {"Aldric"}}});
  // Tags in both the name and the text, so the picture pins down how markup typed by a player is
  // drawn.
  chat->addChannelString(line(8, "<r>Tom</r>", 1, "count me in [12][33] <g>really</g>"));
  json own = line(500, "Aldric", 1, "On my way!");
  chat->addChannelString(own);
  chat->addChannelString(line(9, "Sela", 2, "Guild boss tonight, everyone sign in first."));
  chat->addChannelString(line(500, "Aldric", 2, "Signed in.[41]"));
  json whisper = line(7, "Mira", 3, "Thanks for the help earlier!");
  whisper["toUid"] = 500;
  chat->addChannelString(whisper);
  json reply = line(500, "Aldric", 3, "Any time.[02]");
  reply["toUid"] = 7;
  chat->addChannelString(reply);

  chat->ChatLayerEnter();
  shoot("world");
  tap(chat->mChatLayerGonghui);
  shoot("guild");
  // With a partner chosen first, the private channel opens on the conversation; the next test
  // chooses none and gets the recent speakers.
  chat->setPartner(7, "Mira");
  tap(chat->mChatLayerConfig);
  shoot("private");
  tap(chat->node("mChatFaceOpen"));
  shoot("faces");
}

TEST_F(ChatScreenshots, RecentPrivateSpeakersAndPartners) {
  // The portraits come from the home tab's sheet, which the home tab has loaded by the time chat opens.
  engine::SpriteFrameCache::instance().loadSheet("Home");
  buildHidden();
  const char* names[] = {"Mira", "Tom", "Sela", "Corvin", "Ysolde", "<b>Bram</b>"};
  for (int i = 0; i < 6; ++i) {
    json whisper = line(10 + i, names[i], 3, "psst");
    // Periods of 3 and 2 give the six speakers all six pairs of role and sex, so each portrait
    // variant appears once.
    whisper["role"] = 1 + i % 3;
    whisper["sex"] = 1 + i % 2;
    whisper["level"] = 12 + 7 * i;
    whisper["toUid"] = 500;
    chat->addChannelString(whisper);
  }
  // Only Tom, uid 11, is marked as read, which puts read and unread speakers in one picture.
  chat->store.markRead(3, 11);
  // A partner who has not whispered anything, next to the six who have.
  chat->AddToChatPlayer({{"uid", 40}, {"name", "Partner"}, {"level", 33}, {"role", 2}, {"sex", 2}});
  chat->ChatLayerEnter();
  tap(chat->mChatLayerConfig);
  shoot("recent");
  engine::SpriteFrameCache::instance().unloadSheet("Home");
}

}  // namespace
}  // namespace chattest
