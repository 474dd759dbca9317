#pragma once
// The row of five grade buttons that the hero-token screen and the merge popup share: each button with its
// count ("x" and the count) and its token's name; the selected grade wears the selection mark.
#include "companions/tokens/token_rules.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

struct TokenGradeStrip {
  engine::Button* btToken[kTokenGrades] = {};
  engine::Label* lb_token_num[kTokenGrades] = {};
  engine::Label* token_name[kTokenGrades] = {};

  // Binds btToken1..5, lb_token_num_1..5 and token_name1..5 into the owner.
  void bind(engine::NodeTable& owner);
  // The five names "prop_name_100701" .. "prop_name_100705".
  void setNames();
  // The counts, and the mark on grade `selected` only.
  void draw(const TokenCounts& counts, int selected);
  // The grade whose mark shows, 0 for none.
  int marked() const;
};
