// The chat window: built hidden at login, the channel stores and their views, the marks, the speakers and
// partners of the recent panel, the tabs, the sending path and lines whose text or name holds markup.
#include "chat_fixture.h"
#include "engine/scene/director.h"

namespace chattest {
namespace {

// Hiding keeps both the nodes and the connection: the second entry shows the same root, and the
// connection count stays at 1. The chosen tab is the disabled one, which is how the world tab
// shows as current.
TEST_F(ChatTest, BuiltHiddenOnceAndConnectedFromTheStart) {
  buildHidden();
  ASSERT_NE(chat->topNode(), nullptr);
  EXPECT_FALSE(chat->shown());
  EXPECT_TRUE(chat->connection.started());
  EXPECT_EQ(chat->curChannelId, CHAT_CHANNEL_WORLD);
  EXPECT_FALSE(chat->mChatLayerWorld->isEnabled());
  EXPECT_TRUE(chat->mChatLayerGonghui->isEnabled());
  EXPECT_EQ(chat->lable_chat_tiele->getString(), lan.MultiLan("chat_world"));
  engine::Node* root = chat->topNode();
  chat->ChatLayerEnter();
  EXPECT_TRUE(chat->shown());
  EXPECT_EQ(chat->topNode(), root) << "shown again, never rebuilt";
  EXPECT_EQ(chat->connection.connects(), 1);
}

TEST_F(ChatTest, TheThirtyFirstLineDropsTheOldest) {
  buildHidden();
  // One line more than the store holds. The oldest has to leave the store and the drawn view
  // together, or the two would drift apart.
  for (int i = 1; i <= 31; ++i) chat->addChannelString(line(7, "Ann", 1, "line " + std::to_string(i)));
  const auto& stored = chat->store.lines(1);
  ASSERT_EQ(stored.size(), CHAT_MAX_LINE);
  EXPECT_EQ(stored.front().info, "line 2");
  EXPECT_EQ(stored.back().info, "line 31");
  const auto shown = texts(1);
  EXPECT_FALSE(hasText(shown, "line 1"));
  EXPECT_TRUE(hasText(shown, "line 2"));
  EXPECT_TRUE(hasText(shown, "line 31"));
}

TEST_F(ChatTest, MarkupInANameOrALineIsShownAsItStands) {
  buildHidden();
  struct Row {
    std::string name;
    std::string text;
  };
  // Tags, placeholders, format signs and a typed backslash with an n must all reach the screen as
  // plain characters. "[7]" and "[99]" look like faces but stay text, since a face code has two
  // digits and 99 is no known face.
  const std::vector<Row> rows = {
      {"<r>Red</r>", "<g>green</g> text"}, {"{#name}", "{#cost} %s %d %n"}, {"\\n<b>", "[7] [99] <br>"}};
  for (const Row& row : rows) {
    chat->addChannelString(line(7, row.name, 1, row.text));
    const auto shown = texts(1);
    // The run "name: " ends its line, where the layout drops the trailing blank.
    EXPECT_TRUE(hasText(shown, row.name + ":")) << row.name;
    EXPECT_TRUE(hasText(shown, row.text)) << row.text;
  }
}

TEST_F(ChatTest, SystemLinesShowTheirTagInRedAndNoSpeaker) {
  buildHidden();
  // Three forms of system line: a key with a translation and parameters, a key without one, which
  // is shown as the key itself, and plain text. Unlike a player's line, a system line leaves
  // "[07]" as text. A uid of 0 adds nobody to the speakers.
  chat->addChannelString({{"id", 201}, {"clid", 1}, {"uid", 0}, {"iss", 1}, {"key", "welcome"}, {"params", {"<r>X"}}});
  chat->addChannelString({{"id", 201}, {"clid", 1}, {"uid", 0}, {"iss", 1}, {"key", "no_such_key_%s"}});
  chat->addChannelString({{"id", 201}, {"clid", 1}, {"uid", 0}, {"s", "[07] stays text"}});
  EXPECT_TRUE(chat->store.speakers(1).empty());
  const auto shown = texts(1);
  EXPECT_TRUE(hasText(shown, fillChatText(lan.MultiLan("chat_key_welcome"), json::array({"<r>X"}))));
  EXPECT_TRUE(hasText(shown, "no_such_key_%s"));
  EXPECT_TRUE(hasText(shown, "[07] stays text"));
  EXPECT_TRUE(hasText(shown, "[" + lan.MultiLan("lan_system") + "]"));
}

TEST_F(ChatTest, ALineOfAnUnknownChannelIsDroppedBeforeAnythingIsRecorded) {
  buildHidden();
  // Channels 4 and 0 lie just outside the valid 1 to 3. The mark callback must not have run
  // either, so talkNote is still empty.
  chat->addChannelString(line(7, "Ann", 4, "lost"));
  chat->addChannelString(line(7, "Ann", 0, "lost"));
  for (int c = 1; c <= 3; ++c) {
    EXPECT_TRUE(chat->store.lines(c).empty());
    EXPECT_TRUE(chat->store.speakers(c).empty());
  }
  EXPECT_FALSE(talkNote.has_value());
}

TEST_F(ChatTest, SwitchedOffLinesAreLostAndTheSendIsRefused) {
  buildHidden();
  // With 201 in the setting list the chat is off in both directions: arriving lines are not
  // stored, and sending gives a note.
  self()["setting"] = {201};
  chat->addChannelString(line(7, "Ann", 1, "unseen"));
  EXPECT_TRUE(chat->store.lines(1).empty());
  chat->ChatLayerEnter();
  chat->editBox()->setText("hello");
  tap(chat->mChatLayerSend);
  EXPECT_NE(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("chat_close")), nullptr);
  EXPECT_EQ(chat->editBox()->getText(), "hello") << "nothing sent, nothing cleared";
  // Switching back on does not bring the missed line back, so "seen" is the only stored line.
  self()["setting"] = json::array();
  chat->addChannelString(line(7, "Ann", 1, "seen"));
  ASSERT_EQ(chat->store.lines(1).size(), 1u);
  EXPECT_EQ(chat->store.lines(1).front().info, "seen");
}

// A mark belongs where the player is not looking. A hidden window reports to the chat buttons
// outside, and a shown window marks the tab of a channel other than the current one.
TEST_F(ChatTest, MarksFollowTheShownViewAndTheWindow) {
  buildHidden();
  chat->addChannelString(line(7, "Ann", 1, "world while hidden"));
  EXPECT_EQ(talkNote, true) << "hidden window: the home and battle chat buttons";
  EXPECT_FALSE(marked(chat->mChatLayerWorld)) << "the world view is the shown one";
  // Without a guild the tap on the guild tab would be refused and the world view would stay
  // current.
  self()["union"] = 9;
  chat->ChatLayerEnter();
  tap(chat->mChatLayerGonghui);
  chat->addChannelString(line(7, "Ann", 1, "world while guild shown"));
  EXPECT_TRUE(marked(chat->mChatLayerWorld));
  chat->addChannelString(line(8, "Bob", 2, "guild while guild shown"));
  EXPECT_FALSE(marked(chat->mChatLayerGonghui));
  tap(chat->mChatLayerWorld);
  EXPECT_FALSE(marked(chat->mChatLayerWorld)) << "choosing the tab takes its mark";
  tap(chat->node("mChatLayerClose"));
  EXPECT_FALSE(chat->shown());
  EXPECT_EQ(talkNote, false) << "closing takes the chat buttons' marks";
}

// A refused tab must leave the current channel as it was, even though a guild line has already
// arrived.
TEST_F(ChatTest, TheGuildTabNeedsAGuild) {
  buildHidden();
  chat->addChannelString(line(8, "Bob", 2, "guild line"));
  chat->ChatLayerEnter();
  tap(chat->mChatLayerGonghui);
  EXPECT_EQ(chat->curChannelId, CHAT_CHANNEL_WORLD);
  EXPECT_NE(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("GCL_unionError")), nullptr);
}

TEST_F(ChatTest, SpeakersMoveToTheEndAndANewSpeakerLeavesThePartners) {
  buildHidden();
  // Bob is added twice under one uid. The second entry lacks most fields, so the match rests on
  // the uid.
  chat->AddToChatPlayer({{"uid", 8}, {"name", "Bob"}, {"level", 3}, {"role", 1}, {"sex", 1}});
  chat->AddToChatPlayer({{"uid", 8}, {"name", "Bob"}});
  ASSERT_EQ(chat->store.partners().size(), 1u) << "the same player listed once";
  chat->addChannelString(line(7, "Ann", 1, "a"));
  chat->addChannelString(line(8, "Bob", 1, "b"));
  EXPECT_TRUE(chat->store.partners().empty()) << "Bob's first world line makes him a world speaker";
  chat->AddToChatPlayer({{"uid", 8}, {"name", "Bob"}});
  // Ann is marked as read first, so the unread flag seen after her next line comes from that line.
  // Her entry moves behind Bob's and is not added a second time.
  chat->store.markRead(1, 7);
  chat->addChannelString(line(7, "Ann", 1, "c"));
  const auto& speakers = chat->store.speakers(1);
  ASSERT_EQ(speakers.size(), 2u);
  EXPECT_EQ(speakers.back().uid(), 7);
  EXPECT_TRUE(speakers.back().unread) << "unread again";
  EXPECT_EQ(chat->store.partners().size(), 1u) << "a speaker already listed removes nobody";
  // Ten more distinct speakers than the list holds, so the oldest entries have to give way.
  for (int uid = 100; uid < 100 + static_cast<int>(kChatMaxSpeakers) + 10; ++uid)
    chat->addChannelString(line(uid, "P" + std::to_string(uid), 1, "x"));
  EXPECT_EQ(chat->store.speakers(1).size(), kChatMaxSpeakers) << "bounded";
}

TEST_F(ChatTest, ThePrivateViewShowsThePartnerAndSystemLinesOnly) {
  buildHidden();
  // The partner is chosen before the private view opens. The title then takes the partner's name
  // in place of a channel name.
  chat->setPartner(7, "Ann");
  chat->ChatLayerEnter();
  chat->onChatLayerLocal(true);
  ASSERT_EQ(chat->curChannelId, CHAT_CHANNEL_LOCAL);
  EXPECT_EQ(chat->lable_chat_tiele->getString(), "Ann");
  // Cleared so that the next check sees the effect of Bob's line alone. The private tab can be
  // marked even while the private view is shown, because Bob's line is filtered out of it.
  marks.clear();
  chat->addChannelString(line(8, "Bob", 3, "from bob"));
  EXPECT_TRUE(marked(chat->mChatLayerConfig)) << "a line of another speaker marks the private tab";
  marks.clear();
  chat->addChannelString(line(7, "Ann", 3, "from ann"));
  EXPECT_FALSE(marked(chat->mChatLayerConfig));
  json own = line(500, "Aldric", 3, "to ann");
  // The player's own line carries uid 500, so it is matched by its recipient. Without toUid it
  // could not be told apart from a line to somebody else.
  own["toUid"] = 7;
  chat->addChannelString(own);
  chat->addChannelString({{"id", 201}, {"clid", 3}, {"uid", 0}, {"s", "system"}});
  const auto shown = texts(3);
  EXPECT_FALSE(hasText(shown, "from bob"));
  EXPECT_TRUE(hasText(shown, "from ann"));
  EXPECT_TRUE(hasText(shown, "to ann"));
  EXPECT_TRUE(hasText(shown, "system"));
}

TEST_F(ChatTest, TheRecentPanelShowsTheNewestSixteenHeadsAndAPrivateHeadChoosesThePartner) {
  buildHidden();
  chat->ChatLayerEnter();
  tap(chat->mChatLayerZuijin);
  // The world channel is current and has no speakers, so the tap leaves the panel closed.
  EXPECT_FALSE(chat->layer_local_chat->isVisible()) << "no world speakers: nothing opens";
  // Twenty speakers for sixteen places: the first 20 - 16 = 4 are left out, so head 1 is P5 and
  // head 16 is P20.
  for (int uid = 1; uid <= 20; ++uid) chat->addChannelString(line(uid, "P" + std::to_string(uid), 3, "hi"));
  chat->AddToChatPlayer({{"uid", 99}, {"name", "Partner"}});
  tap(chat->mChatLayerConfig);
  EXPECT_EQ(chat->curChannelId, CHAT_CHANNEL_LOCAL) << "no partner, private speakers: the private panel";
  ASSERT_TRUE(chat->layer_local_chat->isVisible());
  EXPECT_NE(chat->layer_local_sc->findDescendant("chat_head_16"), nullptr);
  EXPECT_EQ(chat->layer_local_sc->findDescendant("chat_head_17"), nullptr);
  // The newest sixteen of the twenty, in their order: P5 first, P20 last, no room for the partner.
  engine::Node* first = chat->layer_local_sc->findDescendant("chat_head_1");
  EXPECT_TRUE(marked(first)) << "an unread speaker's head is marked";
  EXPECT_NE(uitest::labelWithText(*chat->layer_local_sc, "P20"), nullptr);
  EXPECT_EQ(uitest::labelWithText(*chat->layer_local_sc, "P4"), nullptr);
  EXPECT_EQ(uitest::labelWithText(*chat->layer_local_sc, "Partner"), nullptr);
  // Choosing a head does several things at once: it closes the panel, sets the partner, shows the
  // private view and marks that speaker as read. P5 is at index 4 because the speaker list counts
  // from 0.
  tap(first);
  EXPECT_FALSE(chat->layer_local_chat->isVisible());
  EXPECT_EQ(chat->CHAT_TO_UID, 5);
  EXPECT_EQ(chat->CHAT_TO_NAME, "P5");
  EXPECT_TRUE(chat->channelView(3)->isVisible());
  EXPECT_FALSE(chat->store.speakers(3)[4].unread);
  EXPECT_EQ(chat->lable_chat_tiele->getString(), "P5");
}

TEST_F(ChatTest, WorldHeadsOpenTheDetailAndPutTheWindowAtTheBase) {
  buildHidden();
  chat->addChannelString(line(7, "Ann", 1, "hi"));
  chat->ChatLayerEnter();
  tap(chat->mChatLayerZuijin);
  ASSERT_TRUE(chat->layer_local_chat->isVisible());
  EXPECT_NE(chat->layer_local_sc->findDescendant("chat_head_1"), nullptr);
  ASSERT_EQ(detailCallbacks.size(), 1u);
  // Raised to 5 first, so the 0 that follows is proved to come from the callback.
  chat->topNode()->setLocalZOrder(5);
  detailCallbacks[0]();
  EXPECT_EQ(chat->topNode()->getLocalZOrder(), 0);
}

TEST_F(ChatTest, FacesAreAppendedToTheTextAndShownAsPictures) {
  buildHidden();
  chat->ChatLayerEnter();
  tap(chat->node("mChatFaceOpen"));
  ASSERT_TRUE(chat->layer_face->isVisible());
  chat->editBox()->setText("hi");
  // Face 7 is added to the end of the typed text as "[07]", padded to two digits. That is the form
  // the line parser turns back into a picture.
  tap(chat->layer_face_sc->findDescendant("face_7"));
  EXPECT_EQ(chat->editBox()->getText(), "hi[07]");
  EXPECT_TRUE(chat->layer_face->isVisible()) << "the picker stays open";
  tap(chat->node("mChatFaceClose"));
  EXPECT_FALSE(chat->layer_face->isVisible());
  // 65 is a face and 66 is not. The unknown code stays in the same text run as the word before it,
  // and the known codes split the line into text and pictures.
  chat->addChannelString(line(7, "Ann", 1, "hi[07]there[66][65]"));
  engine::RichText* rich = chat->channelText(1);
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(uitest::spritesWithFrame(*rich, "face_07.png").size(), 1u);
  EXPECT_EQ(uitest::spritesWithFrame(*rich, "face_65.png").size(), 1u);
  EXPECT_TRUE(hasText(texts(1), "there[66]"));
}

TEST_F(ChatTest, SendingClearsTheBoxAndRefusalsSayWhy) {
  buildHidden();
  chat->ChatLayerEnter();
  chat->editBox()->setText("hello");
  tap(chat->mChatLayerSend);
  EXPECT_EQ(chat->editBox()->getText(), "");
  EXPECT_EQ(chat->sending.LAST_SEND_TEXT, "hello");
  // The clock has not moved since the first send, so this one is refused for its speed. The text
  // stays in the box for another try.
  chat->editBox()->setText("again");
  tap(chat->mChatLayerSend);
  EXPECT_NE(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("chat_too_fast")), nullptr);
  EXPECT_EQ(chat->editBox()->getText(), "again");
  now += 10;
  // Ten seconds later the speed check passes and the width check stops the line. Here the box is
  // cleared, unlike after the refusal for speed.
  chat->editBox()->setText(std::string(41, 'x'));
  const size_t before = popupCount();
  tap(chat->mChatLayerSend);
  EXPECT_EQ(popupCount(), before + 1) << "the width popup";
  EXPECT_EQ(chat->editBox()->getText(), "");
  // The popup is closed and given a frame to go before the next send.
  tap(popups()->findDescendant("popup_ok"));
  run(0.05);
  self()["level"] = 4;
  // Moves well past the pause, so the note that follows can come from the level of 4 alone.
  now += 100;
  chat->editBox()->setText("low");
  tap(chat->mChatLayerSend);
  EXPECT_NE(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("chat_level_limit")), nullptr);
}

TEST_F(ChatTest, AWindowLostWithItsPopupLayerIsBuiltAgainFromTheStores) {
  buildHidden();
  chat->addChannelString(line(7, "Ann", 1, "kept"));
  // Destroys the window's nodes from outside, as happens when the popup layer is emptied. The
  // window object itself survives with its stores and its connection.
  popups()->removeAllChildren();
  run(0.05);
  EXPECT_EQ(chat->topNode(), nullptr);
  // Entering finds no root and builds a new one, filled from the stored lines. The connection was
  // started by the first build and is left alone.
  chat->ChatLayerEnter();
  ASSERT_NE(chat->topNode(), nullptr);
  EXPECT_TRUE(hasText(texts(1), "kept"));
  EXPECT_EQ(chat->connection.connects(), 1) << "the connection is not started again";
}

}  // namespace
}  // namespace chattest
