#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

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
  // Each name parses to a mode that prints as the same name again, so the parser and the printer
  // cannot drift apart.
  for (const char* mode : {"none", "drop", "delay", "http500", "notjson", "chatframe", "arenarefuse", "activityrefuse",
                           "paylate", "paynever", "dropfield"}) {
    ASSERT_TRUE(parseFaultSettings(mode)) << mode;
    EXPECT_EQ(faultModeName(parseFaultSettings(mode)->mode), mode);
  }
  // A seed that is left out counts as 1, so a bare dropfield is repeatable too.
  EXPECT_EQ(parseFaultSettings("dropfield:seed=42")->seed, 42u);
  EXPECT_EQ(parseFaultSettings("dropfield")->seed, 1u);
  // Refused rather than replaced by a default: an unknown mode, parameter or kind, a value that is
  // missing or not a number, a zero interval and a negative seed.
  for (const char* bad : {"explode", "drop:every=0", "drop:every=x", "delay:ms", "drop:colour=red",
                          "chatframe:kind=odd", "dropfield:seed=x", "dropfield:seed=-1"}) {
    EXPECT_FALSE(parseFaultSettings(bad)) << bad;
  }
}

TEST(FaultPlan, StrikesEveryNthMatchingRequestOnly) {
  FaultPlan plan;
  // With every=2 the first pve/fight passes and the second is struck. If user/info counted as
  // well, the first pve/fight would already be the second request.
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
  // The number is how many polls of the payment go by before the credit: 0 for at once, 2 for
  // paylate, and -1 for a credit that stays away.
  plan.set(*parseFaultSettings("paylate"));
  EXPECT_FALSE(plan.nextHttp("user/payinfo"));
  EXPECT_EQ(plan.payCreditAfterPolls(), 2);
  plan.set(*parseFaultSettings("paynever"));
  EXPECT_EQ(plan.payCreditAfterPolls(), -1);
}

// Every member of every map in a value, by JSON pointer.
std::vector<std::string> pointersOf(const json& value, const std::string& at = "") {
  // A member is listed before its own members, and an array's elements count through the maps
  // inside them. Keys are joined unescaped, so they must hold no slash or tilde.
  std::vector<std::string> out;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      out.push_back(at + "/" + it.key());
      for (const std::string& p : pointersOf(it.value(), at + "/" + it.key())) out.push_back(p);
    }
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i)
      for (const std::string& p : pointersOf(value[i], at + "/" + std::to_string(i))) out.push_back(p);
  }
  return out;
}

TEST(FaultPlan, DropFieldLeavesOneMemberOfEachSuccessOutAsTheSeedSays) {
  const json reply = json::parse(
      R"({"ret":0,"msg":"ok","data":{"info":{"gold":5,"cash":7},"list":[{"id":1,"n":2},{"id":3}],"count":4}})");
  // Eight pointers here: info with gold and cash, list with id and n of its first entry and id of
  // its second, and count.
  const std::vector<std::string> all = pointersOf(reply["data"], "/data");
  // The members a plan with this seed leaves out of eight copies of the reply.
  auto dropsOf = [&](uint64_t seed) {
    FaultPlan plan;
    FaultSettings settings = *parseFaultSettings("dropfield");
    settings.seed = seed;
    plan.set(settings);
    std::vector<std::string> pointers;
    for (int i = 0; i < 8; ++i) {
      // Asking comes first and decides the strike; dropField then removes a member and logs its
      // pointer, which is how the test learns the choice.
      EXPECT_EQ(plan.nextHttp("shop/buy"), FaultMode::DropField);
      const json broken = plan.dropField("shop/buy", reply);
      EXPECT_EQ(plan.droppedFields().size(), static_cast<size_t>(i + 1));
      const std::string dropped = plan.droppedFields().back().pointer;
      pointers.push_back(dropped);
      EXPECT_EQ(plan.droppedFields().back().interfaceName, "shop/buy");
      EXPECT_NE(std::find(all.begin(), all.end(), dropped), all.end()) << dropped;
      // Exactly that member (with what it held) is gone; everything else is as it was.
      EXPECT_FALSE(broken.contains(json::json_pointer(dropped))) << dropped;
      json back = broken;
      // Putting the member back must give the whole reply again. For a pointer such as /data/info
      // this restores its gold and cash with it.
      back[json::json_pointer(dropped)] = reply[json::json_pointer(dropped)];
      EXPECT_EQ(back, reply) << dropped;
    }
    return pointers;
  };
  EXPECT_EQ(dropsOf(7), dropsOf(7)) << "the same seed leaves the same members out";
  std::set<std::string> reached;
  // 40 seeds with 8 drops make 320 choices over 8 members, enough for each of them to turn up.
  for (uint64_t seed = 1; seed <= 40; ++seed)
    for (const std::string& p : dropsOf(seed)) reached.insert(p);
  EXPECT_EQ(reached, std::set<std::string>(all.begin(), all.end())) << "every member, at every depth, can go";

  // Only a success with a payload that has members loses one; the rest pass as they are, and count for nothing.
  FaultPlan plan;
  plan.set(*parseFaultSettings("dropfield"));
  for (const char* text : {R"({"ret":7,"msg":"no","data":{"a":1}})", R"({"ret":0,"msg":"ok","data":null})",
                           R"({"ret":0,"msg":"ok","data":{}})", R"({"ret":0,"msg":"ok","data":[1,2]})",
                           R"({"ret":0,"msg":"ok"})", R"({"ret":"0","data":{"a":1}})", R"([1])"}) {
    const json untouched = json::parse(text);
    EXPECT_EQ(plan.dropField("user/guide", untouched), untouched) << text;
  }
  EXPECT_TRUE(plan.droppedFields().empty());
  plan.set(*parseFaultSettings("dropfield:every=2,iface=shop/buy"));
  EXPECT_FALSE(plan.nextHttp("user/info"));
  EXPECT_FALSE(plan.nextHttp("shop/buy"));
  EXPECT_EQ(plan.nextHttp("shop/buy"), FaultMode::DropField);
}

// Which member a reply loses hangs on its own interface's replies only: the battle loop's requests come between
// the player's as timing has it, and the same play must lose the same members in every run.
TEST(FaultPlan, DropFieldChoicesOfOneInterfaceIgnoreTheOthersBetween) {
  const json reply = json::parse(R"({"ret":0,"msg":"ok","data":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7}})");
  auto dropsOfShop = [&](int othersBetween) {
    FaultPlan plan;
    plan.set(*parseFaultSettings("dropfield:seed=3"));
    std::vector<std::string> pointers;
    for (int i = 0; i < 12; ++i) {
      // Other draws are put in before each shop draw; a single random sequence shared by the
      // interfaces would shift and pick other members.
      for (int k = 0; k < othersBetween; ++k) plan.dropField("battle/fight", reply);
      plan.dropField("shop/buy", reply);
      pointers.push_back(plan.droppedFields().back().pointer);
    }
    return pointers;
  };
  const std::vector<std::string> alone = dropsOfShop(0);
  EXPECT_EQ(dropsOfShop(1), alone);
  EXPECT_EQ(dropsOfShop(3), alone);
  // A plan that dropped the same member each time would pass the comparisons above as well.
  EXPECT_GT(std::set<std::string>(alone.begin(), alone.end()).size(), 1u) << "the choices still vary";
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
  // Two frames in one buffer, as a stream may deliver them: the first take must leave the second
  // whole.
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
  // 0xfff0 read as a signed 16-bit length is -16, which is refused at once; as an unsigned length
  // of 65520 it would look like a frame still on its way.
  std::string negative("\xff\xf0xx", 4);
  EXPECT_EQ(takeChatFrame(negative, out), FrameStatus::Broken);
  std::string zero("\x00\x00", 2);
  EXPECT_EQ(takeChatFrame(zero, out), FrameStatus::Broken);
  std::string notMsgpack("\x00\x02\xc1\xc1", 4);
  EXPECT_EQ(takeChatFrame(notMsgpack, out), FrameStatus::Broken);
  std::string trailing("\x00\x02\x01\x02", 4);  // two values where one is expected
  EXPECT_EQ(takeChatFrame(trailing, out), FrameStatus::Broken);
}

// The string by itself fills the limit, so the map and key bytes around it push the body over.
TEST(ChatCodec, OversizedBodyIsNotFramed) { EXPECT_FALSE(encodeChatFrame({{"s", std::string(kMaxChatBody, 'x')}})); }

TEST(ChatCodec, DeepNestingIsRefused) {
  // Each byte opens one more level, so a short input asks for 200 levels; the decoder gives up
  // instead of following them down.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += '\x91';  // fixarray of one, nested
  deep += '\x01';
  EXPECT_FALSE(fromMsgpack(deep));
}

}  // namespace
}  // namespace devserver
