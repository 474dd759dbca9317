#pragma once
// One field of a reply payload broken in each of the ways a server gets it wrong, for the table tests that hold
// every reply handler to "an absent, null or wrong-typed field keeps what the document holds". `Intact` is the
// table's control: the reply as it should be, which must change what a case watches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

namespace testing_support {

enum class FieldForm { Intact, Absent, Null, WrongType };

inline constexpr FieldForm kFieldForms[] = {FieldForm::Intact, FieldForm::Absent, FieldForm::Null,
                                            FieldForm::WrongType};

// The payload with `field` as it is, taken out, set to null, or set to a value of another kind (a number for a
// text, a text for anything else).
inline nlohmann::json withField(nlohmann::json payload, const std::string& field, FieldForm form) {
  switch (form) {
    case FieldForm::Intact:
      break;
    case FieldForm::Absent:
      payload.erase(field);
      break;
    case FieldForm::Null:
      payload[field] = nullptr;
      break;
    case FieldForm::WrongType:
      payload[field] = payload[field].is_string() ? nlohmann::json(7) : nlohmann::json("x");
      break;
  }
  return payload;
}

// "Intact", "Absent", "Null", "WrongType": the end of a case's test name.
inline const char* fieldFormName(FieldForm form) {
  switch (form) {
    case FieldForm::Intact:
      return "Intact";
    case FieldForm::Absent:
      return "Absent";
    case FieldForm::Null:
      return "Null";
    case FieldForm::WrongType:
      return "WrongType";
  }
  return "";
}

// The table's check of one case in one form: the request is out; `kept` is what must come out of the reply as it
// went in, `wrong` what must not hold after it, and `reply` answers with the payload. The intact reply must change
// what is kept or make `wrong` hold, so a case that never reaches its handler fails.
template <class Fixture, class Case>
void expectFieldKept(Fixture& t, const Case& c, const nlohmann::json& payload, FieldForm form) {
  const nlohmann::json before = c.kept(t);
  t.reply(withField(payload, c.field, form));
  if (form == FieldForm::Intact) {
    EXPECT_TRUE(c.kept(t) != before || c.wrong(t)) << c.name << ": the whole reply changes nothing watched";
    return;
  }
  EXPECT_EQ(c.kept(t), before) << c.name;
  EXPECT_FALSE(c.wrong(t)) << c.name;
}

// The test name of a case in a form: its name and the form's.
template <class Case>
std::string fieldCaseName(const testing::TestParamInfo<std::tuple<Case, FieldForm>>& info) {
  return std::string(std::get<0>(info.param).name) + fieldFormName(std::get<1>(info.param));
}

}  // namespace testing_support
