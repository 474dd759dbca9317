// The chat's pure rules: the sending checks, the switch-off test, a stored line, the safe filling of system
// texts, the faces in a line and the outgoing messages on the wire.
#include "guild/chat/chat_message.h"

#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "engine/net/msgpack_codec.h"

namespace {

using nlohmann::json;

// A channel that has not been sent on carries time 0, so starting this far on lets its first check
// pass the interval test.
constexpr int64_t kT0 = 100000;  // a device clock well after the start value 0

// One attempt to send. Steps run in order against a single state, so a row's result depends on the
// rows before it.
struct SendStep {
  int64_t at;  // seconds after kT0
  int channel;
  std::string text;
  SendVerdict verdict;
  // CHAT_INTERVAL in seconds once the step has been checked, that is, the wait the next attempt
  // has to meet.
  int64_t intervalAfter;
};

// Feeds the steps to one ChatSendState and compares the verdict and the interval after each. The
// default level of 30 keeps the level check out of the way, and EXPECT lets later steps report
// after a mismatch.
void walk(const std::vector<SendStep>& steps, int level = 30) {
  ChatSendState state;
  for (size_t i = 0; i < steps.size(); ++i) {
    const SendStep& s = steps[i];
    EXPECT_EQ(state.check(level, kT0 + s.at, s.channel, s.text), s.verdict) << "step " << i;
    EXPECT_EQ(state.CHAT_INTERVAL, s.intervalAfter) << "step " << i;
  }
}

// The interval starts at 3 and a new text cannot take it lower. The repeat at 3 doubles it to 6,
// so the attempt at 8 is only 5 s after the last send and is refused without changing anything. At
// 9 the full 6 s have passed and the interval becomes 12; "b" at 21 meets those 12 s and halves it
// to 6.
TEST(ChatSending, RepeatsDoubleTheIntervalAndANewTextHalvesIt) {
  walk({{0, 1, "a", SendVerdict::Send, 3},
        {3, 1, "a", SendVerdict::Send, 6},
        {8, 1, "a", SendVerdict::TooFast, 6},
        {9, 1, "a", SendVerdict::Send, 12},
        {21, 1, "b", SendVerdict::Send, 6}});
}

// The last text is shared as well: "hey" on channel 2 counts as a repeat of channel 1 and doubles
// 3 to 6. The refused "other" is not remembered as the last text, so the same words on channel 3
// still count as new and halve 6 to 3.
TEST(ChatSending, EachChannelHasItsOwnClockButTheIntervalIsShared) {
  walk({{0, 1, "hey", SendVerdict::Send, 3},
        {0, 2, "hey", SendVerdict::Send, 6},
        {1, 1, "other", SendVerdict::TooFast, 6},
        {1, 3, "other", SendVerdict::Send, 3}});
}

// The empty text equals the initial LAST_SEND_TEXT, so it is taken as a repeat and doubles 3 to 6
// before the width check refuses it. It also stamps the channel's clock: "x" is too early at 5 and
// goes through at 6, halving the interval back to 3.
TEST(ChatSending, AnEmptyFirstSendIsRefusedButCounts) {
  walk({{0, 1, "", SendVerdict::BadWidth, 6}, {5, 1, "x", SendVerdict::TooFast, 6}, {6, 1, "x", SendVerdict::Send, 3}});
}

// The limit is 40 columns, not bytes or characters: twenty wide characters take 60 bytes in UTF-8
// yet fit exactly, and one more "a" makes 41.
TEST(ChatSending, WidthCountsWideCharactersTwice) {
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "\xE4\xBD\xA0";  // 20 characters of width 2
  struct Row {
    std::string text;
    SendVerdict verdict;
  };
  const std::vector<Row> rows = {{std::string(40, 'a'), SendVerdict::Send},
                                 {std::string(41, 'a'), SendVerdict::BadWidth},
                                 {wide, SendVerdict::Send},
                                 {wide + "a", SendVerdict::BadWidth}};
  for (const Row& row : rows) {
    // A fresh state for each row, since all rows are sent at the same second on the same channel
    // and would otherwise be refused as too fast.
    ChatSendState state;
    EXPECT_EQ(state.check(30, kT0, 1, row.text), row.verdict) << row.text.size();
  }
}

// Level 5 is the lowest that may talk. The level is tested before the state is touched, so a
// refusal leaves the interval, the last text and the channel's clock alone.
TEST(ChatSending, ALowLevelIsRefusedAndChangesNothing) {
  ChatSendState state;
  EXPECT_EQ(state.check(4, kT0, 1, "hi"), SendVerdict::LevelLimit);
  EXPECT_EQ(state.CHAT_INTERVAL, 3);
  EXPECT_EQ(state.LAST_SEND_TEXT, "");
  EXPECT_EQ(state.recentChatTime[1], 0);
  // Sent in the same second as the refusal, this passes only because the refusal did not stamp the
  // clock.
  EXPECT_EQ(state.check(5, kT0, 1, "hi"), SendVerdict::Send);
}

// Without a cap, 3 doubled 62 times no longer fits in an int64_t, and 80 repeats go beyond that.
// Advancing the time by the current interval makes each attempt just late enough to be accepted
// and to double again.
TEST(ChatSending, TheIntervalStopsGrowingInsteadOfOverflowing) {
  ChatSendState state;
  int64_t at = kT0;
  for (int i = 0; i < 80; ++i) {
    state.check(30, at, 1, "same");
    at += state.CHAT_INTERVAL;
  }
  EXPECT_EQ(state.CHAT_INTERVAL, kChatMaxInterval);
}

// Code 201 in the "setting" array mutes the player, and the number may arrive as 201.0. A missing,
// null or non-array setting, the string "201" and a null player document all leave him able to
// talk.
TEST(ChatCanTalk, OnlyTheSwitchOffToggleMutes) {
  struct Row {
    json self;
    bool canTalk;
  };
  const std::vector<Row> rows = {{json::object(), true},
                                 {{{"setting", nullptr}}, true},
                                 {{{"setting", json::array()}}, true},
                                 {{{"setting", {101, 105}}}, true},
                                 {{{"setting", {101, 201}}}, false},
                                 {{{"setting", {201.0}}}, false},
                                 {{{"setting", "201"}}, true}};
  for (const Row& row : rows) EXPECT_EQ(getCanTalk(&row.self), row.canTalk) << row.self.dump();
  EXPECT_TRUE(getCanTalk(nullptr));
}

// Values go in one after another and are copied as they are, never scanned again. Width and
// precision are dropped, so %5.2f shows 99.5 and not 99.50, while %% becomes a single percent
// sign.
TEST(ChatFill, SystemTextsAreFilledByOurOwnSubstitution) {
  struct Row {
    std::string format;
    json params;
    std::string shown;
  };
  const std::vector<Row> rows = {
      {"%s beat %s", {"Ann", "Bob"}, "Ann beat Bob"},
      {"%s beat %s", {"Ann"}, "Ann beat "},                      // a missing value is empty
      {"%s won", {"Ann", "extra", 3}, "Ann won"},                // extra values are ignored
      {"stage %d at %5.2f%%", {12, 99.5}, "stage 12 at 99.5%"},  // numbers as numbers
      {"%s", {"%n%s%x"}, "%n%s%x"},                              // a value is never read as a format
      {"%s", {"<r>red</r>{#name}"}, "<r>red</r>{#name}"},        // nor as markup
      {"100% sure %q", json(), "100% sure %q"},                  // no conversion: stays
      {"%s and %s", json(), " and "},                            // a keyed line without params
  };
  for (const Row& row : rows) EXPECT_EQ(fillChatText(row.format, row.params), row.shown) << row.format;
}

// The lookup key is "chat_key_" plus the line's key. A translator that hands back the key it was
// given signals a missing text, and then the bare key is shown without filling in the params.
TEST(ChatLine, SystemLinesShowTheirKeyWhenTheTextIsMissing) {
  auto lan = [](const std::string& key) -> std::string {
    if (key == "chat_key_boss") return "%s slew the boss";
    return key;
  };
  ChatLine keyed = chatLineOf({{"uid", 0}, {"iss", 1}, {"key", "boss"}, {"params", {"Ann"}}}, 1, lan, 0, 0);
  EXPECT_EQ(systemLineText(keyed, lan), "Ann slew the boss");
  ChatLine missing = chatLineOf({{"uid", 0}, {"iss", 1}, {"key", "%s%s%n"}, {"params", {"x"}}}, 1, lan, 0, 0);
  EXPECT_EQ(systemLineText(missing, lan), "%s%s%n") << "the bare key, not read as a format";
  ChatLine plain = chatLineOf({{"uid", 0}, {"s", "maintenance at 5"}}, 1, lan, 0, 0);
  EXPECT_EQ(systemLineText(plain, lan), "maintenance at 5");
  // A line with uid 0 gets the system tag and red even though it came in on channel 1.
  EXPECT_EQ(plain.channel, "[lan_system]");
  EXPECT_EQ(plain.channelColor, COLOR_RED);
}

// The last two arguments of chatLineOf are the player's own uid and current title. A line whose
// uid matches takes that title, 105 here, over the 102 stored in the message; title 0 gives an
// empty string.
TEST(ChatLine, TagsTitlesAndTheOwnTitle) {
  auto lan = [](const std::string& key) { return key; };
  ChatLine other = chatLineOf({{"uid", 7}, {"name", "Ann"}, {"title", 102}, {"s", "hi"}}, 2, lan, 9, 105);
  EXPECT_EQ(other.channel, "[lan_union]");
  EXPECT_EQ(other.channelColor, COLOR_GREEN);
  EXPECT_EQ(other.title, "[description_102]");
  // The extra parentheses are needed because the preprocessor would split the braced colour at its
  // commas into further macro arguments.
  EXPECT_EQ(other.titleColor, (engine::Color3{0, 32, 255}));
  ChatLine own = chatLineOf({{"uid", 9}, {"name", "Me"}, {"title", 102}}, 3, lan, 9, 105);
  EXPECT_EQ(own.channel, "[word_Personal]");
  EXPECT_EQ(own.title, "[description_105]") << "the player's own current title";
  EXPECT_EQ(own.titleColor, (engine::Color3{255, 206, 122}));
  ChatLine none = chatLineOf({{"uid", 7}, {"title", 0}}, 1, lan, 9, 0);
  EXPECT_EQ(none.title, "");
  EXPECT_EQ(chatTitleColor(113), COLOR_WHITE);
  EXPECT_EQ(chatTitleColor(104), (engine::Color3{175, 14, 150}));
}

// The channel must be a whole number from 1 to 3. A fraction, a numeric string, null or an absent
// "clid" yields no channel, not a rounded or converted one.
TEST(ChatLine, OnlyChannelsOneToThreeHaveAStore) {
  struct Row {
    json clid;
    std::optional<int> channel;
  };
  const std::vector<Row> rows = {{1, 1},
                                 {2, 2},
                                 {3, 3},
                                 {0, std::nullopt},
                                 {4, std::nullopt},
                                 {1.5, std::nullopt},
                                 {"1", std::nullopt},
                                 {nullptr, std::nullopt}};
  for (const Row& row : rows) EXPECT_EQ(lineChannel({{"clid", row.clid}}), row.channel) << row.clid.dump();
  EXPECT_EQ(lineChannel(json::object()), std::nullopt);
}

// A token is exactly two digits in brackets, 01 to 65; anything else stays in the surrounding
// text, as [66] does. The pieces begin with a text piece even when it is empty, but no empty one
// is added after a closing face.
TEST(ChatFaces, TokensFromOneToSixtyFiveBecomeFaces) {
  using P = ChatPiece;
  struct Row {
    std::string text;
    std::vector<ChatPiece> pieces;
  };
  const std::vector<Row> rows = {
      {"hi[07]there[66][65]", {P{false, "hi"}, P{true, "face_07.png"}, P{false, "there[66]"}, P{true, "face_65.png"}}},
      {"[01]", {P{false, ""}, P{true, "face_01.png"}}},
      {"[1] [00] [ab] [6]", {P{false, "[1] [00] [ab] [6]"}}},
      {"", {P{false, ""}}},
      {"[[12]]", {P{false, "["}, P{true, "face_12.png"}, P{false, "]"}}},
  };
  for (const Row& row : rows) EXPECT_EQ(splitFaces(row.text), row.pieces) << row.text;
  EXPECT_EQ(faceToken(7), "[07]");
  EXPECT_EQ(faceToken(42), "[42]");
  EXPECT_EQ(faceFrame(3), "face_03.png");
}

// A frame is a two-byte length followed by the msgpack body, and the length counts the body alone.
// The recipient is written only for channel 3, which also changes the id from 102 to 103, and a
// toUid of 0 is still sent.
TEST(ChatWire, OutgoingMessagesInTheirFrames) {
  struct Row {
    json message;
    json expected;
  };
  const std::vector<Row> rows = {
      {authMessage("T0K"), {{"id", 101}, {"token", "T0K"}}},
      {heartbeatMessage(), {{"id", 100}}},
      {lineMessage(1, "hello", 55), {{"id", 102}, {"clid", 1}, {"s", "hello"}}},
      {lineMessage(2, "guild", 55), {{"id", 102}, {"clid", 2}, {"s", "guild"}}},
      {lineMessage(3, "psst", 0), {{"id", 103}, {"clid", 3}, {"s", "psst"}, {"toUid", 0}}},
  };
  for (const Row& row : rows) {
    auto frame = chatFrameOf(row.message);
    ASSERT_TRUE(frame);
    auto length = engine::readFrameLength(*frame);
    ASSERT_TRUE(length);
    EXPECT_EQ(static_cast<size_t>(*length) + 2, frame->size());
    EXPECT_EQ(engine::msgpackDecode(frame->substr(2)), row.expected);
  }
  // The body would fit an unsigned 16-bit count, yet no frame is made, so callers must handle an
  // empty result.
  EXPECT_FALSE(chatFrameOf(lineMessage(1, std::string(40000, 'x'), 0))) << "too long for one frame";
}

}  // namespace
