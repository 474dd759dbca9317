// The client's player document held against the server's copy on the fields both hold: the first difference, or
// none.
#include "core/player/document_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using nlohmann::json;

// The result is the path of the first difference with both values, or nothing. Fields that just
// one side holds are passed over, but a record of a list with ids must be on both sides.
TEST(DocumentCheck, TheFirstDifferenceOnTheFieldsBothHold) {
  const json server = json::parse(R"({
    "info": {"gold": 1200, "level": 5, "name": "Ann", "last_passid": 1005, "guide": 7},
    "bag_prop": [{"id": 1, "prop_id": 100009, "amount": 3}, {"id": 2, "prop_id": 100012, "amount": 1}],
    "quest": [{"id": 10001}, {"id": 20001}],
    "skill": [101, 102],
    "activity": {"daily_pay": {"accpay": 50, "countdown": 86000}},
    "kept_by_the_server": 1
  })");
  struct Case {
    const char* name;
    const char* mine;  // the client's document
    std::optional<std::string> difference;
  };
  // In the first row 1200.0 equals 1200, the records with ids are in another order, and the
  // countdowns are 10 apart; none of this counts as a difference. In the last row both fields
  // differ and "activity" is reported, because the parsed objects keep their keys sorted and it
  // comes before "info".
  const Case cases[] = {
      {"the same, plus what the client adds to its records",
       R"({"info": {"gold": 1200.0, "level": 5, "name": "Ann", "last_passid": 1005, "guide": 7, "score": 9},
           "bag_prop": [{"id": 2, "prop_id": 100012, "amount": 1, "bagBtn": 4}, {"id": 1, "prop_id": 100009, "amount": 3}],
           "quest": [{"id": 20001}, {"id": 10001}], "skill": [101, 102],
           "activity": {"daily_pay": {"accpay": 50, "countdown": 85990}}, "server_time": 17})",
       std::nullopt},
      {"a number", R"({"info": {"gold": 1100}})", "info.gold: 1100 here, 1200 on the server"},
      {"a type", R"({"info": {"name": 7}})", "info.name: 7 here, \"Ann\" on the server"},
      {"the pass at login is the client's own", R"({"info": {"last_passid": 1001}})", std::nullopt},
      {"a record of a list by its id", R"({"bag_prop": [{"id": 1, "amount": 2}, {"id": 2, "amount": 1}]})",
       "bag_prop[id=1].amount: 2 here, 3 on the server"},
      {"a record the client lacks", R"({"bag_prop": [{"id": 1, "amount": 3}]})",
       "bag_prop[id=2]: missing here, {\"amount\":1,\"id\":2,\"prop_id\":100012} on the server"},
      {"a record the server lacks",
       R"({"bag_prop": [{"id": 1, "amount": 3}, {"id": 2, "amount": 1}, {"id": 7, "amount": 1}]})",
       "bag_prop[id=7]: {\"amount\":1,\"id\":7} here, missing on the server"},
      {"a list without ids, element by element", R"({"skill": [102, 101]})", "skill[0]: 102 here, 101 on the server"},
      {"a list of another length", R"({"skill": [101]})",
       "skill: 1 entries here, 2 on the server ([101] here, [101,102] there)"},
      {"the first of two in the server's order", R"({"activity": {"daily_pay": {"accpay": 10}}, "info": {"gold": 1}})",
       "activity.daily_pay.accpay: 10 here, 50 on the server"},
  };
  for (const Case& c : cases) {
    // The whole text is compared, so the path, both values and the wording are fixed by the table.
    EXPECT_EQ(firstDocumentDifference(json::parse(c.mine), server), c.difference) << c.name;
  }
}

TEST(DocumentCheck, AWholeDocumentOfAnotherKindAndALongValueAreShownShort) {
  // When the documents themselves differ in kind there is no path to name, so the message speaks
  // of "the document".
  EXPECT_EQ(firstDocumentDifference(json::array(), json::object()), "the document: [] here, {} on the server");
  const std::string longText(100, 'x');
  // The value alone has 100 characters, so a message below 100 shows that it was cut.
  const auto d = firstDocumentDifference(json{{"t", longText}}, json{{"t", "y"}});
  // Stops the test before the empty result would be dereferenced below.
  ASSERT_TRUE(d);
  EXPECT_LT(d->size(), 100u);
  // The dots stand right before "here", so it is the client's long value that was shortened.
  EXPECT_NE(d->find("... here"), std::string::npos) << *d;
}

}  // namespace
