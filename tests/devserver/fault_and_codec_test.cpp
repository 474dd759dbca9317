#include <gtest/gtest.h>

#include "devserver/chat_codec.h"
#include "devserver/fault.h"

namespace devserver {
namespace {

using nlohmann::json;

TEST(FaultSettings, ParsesModesAndParameters) {
  auto s = parseFaultSettings("delay:ms=1500,every=3,iface=pve/fight");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->mode, FaultMode::Delay);
  EXPECT_EQ(s->delayMs, 1500);
  EXPECT_EQ(s->every, 3);
  EXPECT_EQ(s->interfaceName, "pve/fight");
  EXPECT_EQ(parseFaultSettings("chatframe:kind=truncated")->chatBreak, ChatBreak::Truncated);
  EXPECT_EQ(parseFaultSettings("chatframe:kind=drop")->chatBreak, ChatBreak::Drop);
  EXPECT_EQ(parseFaultSettings("chatframe:kind=stall")->chatBreak, ChatBreak::Stall);
  EXPECT_EQ(parseFaultSettings("")->mode, FaultMode::None);
  for (const char* mode : {"none", "drop", "delay", "http500", "notjson", "chatframe", "arenarefuse", "activityrefuse",
                           "paylate", "paynever"}) {
    ASSERT_TRUE(parseFaultSettings(mode)) << mode;
    EXPECT_EQ(faultModeName(parseFaultSettings(mode)->mode), mode);
  }
  for (const char* bad :
       {"explode", "drop:every=0", "drop:every=x", "delay:ms", "drop:colour=red", "chatframe:kind=odd"}) {
    EXPECT_FALSE(parseFaultSettings(bad)) << bad;
  }
}

TEST(FaultPlan, StrikesEveryNthMatchingRequestOnly) {
  FaultPlan plan;
  plan.set(*parseFaultSettings("http500:every=2,iface=pve/fight"));
  EXPECT_FALSE(plan.nextHttp("user/info"));  // other interfaces neither strike nor count
  EXPECT_FALSE(plan.nextHttp("pve/fight"));
  EXPECT_EQ(plan.nextHttp("pve/fight"), FaultMode::Http500);
  EXPECT_FALSE(plan.nextHttp("pve/fight"));
  EXPECT_FALSE(plan.nextChatFrame());

  EXPECT_FALSE(plan.nextArenaRefusal());

  plan.set(*parseFaultSettings("chatframe"));
  EXPECT_FALSE(plan.nextHttp("user/info"));
  EXPECT_EQ(plan.nextChatFrame(), ChatBreak::BadBody);

  // The arena refusal is an answer of the game service, not a broken HTTP reply.
  plan.set(*parseFaultSettings("arenarefuse:every=2"));
  EXPECT_FALSE(plan.nextHttp("arena/fight"));
  EXPECT_FALSE(plan.nextArenaRefusal());
  EXPECT_TRUE(plan.nextArenaRefusal());
  EXPECT_FALSE(plan.nextChatFrame());
  EXPECT_FALSE(plan.nextActivityRefusal());

  // So is the activity refusal.
  plan.set(*parseFaultSettings("activityrefuse"));
  EXPECT_FALSE(plan.nextHttp("activity/exp"));
  EXPECT_FALSE(plan.nextArenaRefusal());
  EXPECT_TRUE(plan.nextActivityRefusal());

  // The payment modes hold a credit back; they break no reply.
  EXPECT_EQ(plan.payCreditAfterPolls(), 0);
  plan.set(*parseFaultSettings("paylate"));
  EXPECT_FALSE(plan.nextHttp("user/payinfo"));
  EXPECT_EQ(plan.payCreditAfterPolls(), 2);
  plan.set(*parseFaultSettings("paynever"));
  EXPECT_EQ(plan.payCreditAfterPolls(), -1);
}

TEST(ChatCodec, FrameRoundTrip) {
  json message = {{"id", 102}, {"clid", 1},    {"s", "hello \xC3\xA9"},
                  {"uid", -5}, {"big", 70000}, {"list", {1, nullptr, true}},
                  {"f", 1.5}};
  auto frame = encodeChatFrame(message);
  ASSERT_TRUE(frame);
  ASSERT_GE(frame->size(), 2u);
  EXPECT_EQ((static_cast<unsigned char>((*frame)[0]) << 8) | static_cast<unsigned char>((*frame)[1]),
            static_cast<int>(frame->size() - 2));
  std::string buffer = *frame + *frame;
  json out;
  ASSERT_EQ(takeChatFrame(buffer, out), FrameStatus::Frame);
  EXPECT_EQ(out, message);
  ASSERT_EQ(takeChatFrame(buffer, out), FrameStatus::Frame);
  EXPECT_TRUE(buffer.empty());
}

TEST(ChatCodec, IncompleteAndBrokenFrames) {
  auto frame = *encodeChatFrame({{"id", 100}});
  json out;
  for (size_t cut : {size_t{0}, size_t{1}, frame.size() - 1}) {
    std::string partial = frame.substr(0, cut);
    EXPECT_EQ(takeChatFrame(partial, out), FrameStatus::Incomplete) << cut;
    EXPECT_EQ(partial.size(), cut);  // nothing consumed until the frame is whole
  }
  std::string negative("\xff\xf0xx", 4);
  EXPECT_EQ(takeChatFrame(negative, out), FrameStatus::Broken);
  std::string zero("\x00\x00", 2);
  EXPECT_EQ(takeChatFrame(zero, out), FrameStatus::Broken);
  std::string notMsgpack("\x00\x02\xc1\xc1", 4);
  EXPECT_EQ(takeChatFrame(notMsgpack, out), FrameStatus::Broken);
  std::string trailing("\x00\x02\x01\x02", 4);  // two values where one is expected
  EXPECT_EQ(takeChatFrame(trailing, out), FrameStatus::Broken);
}

TEST(ChatCodec, OversizedBodyIsNotFramed) { EXPECT_FALSE(encodeChatFrame({{"s", std::string(kMaxChatBody, 'x')}})); }

TEST(ChatCodec, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += '\x91';  // fixarray of one, nested
  deep += '\x01';
  EXPECT_FALSE(fromMsgpack(deep));
}

}  // namespace
}  // namespace devserver
