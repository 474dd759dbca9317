/*
 * Draws the five grade buttons with their counts, names and one selection mark. `setNames` and
 * `draw` use the pointers registered by `bind` unchecked, so the owner's widgets must be in place
 * first.
 */
#include "companions/tokens/token_grades.h"

#include <string>

#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

namespace {
constexpr int kSelectedTag = 1;
constexpr float kSelectedScale = 0.93f;
}  // namespace

void TokenGradeStrip::bind(engine::NodeTable& owner) {
  for (int g = 1; g <= kTokenGrades; ++g) {
    owner.bindMember("btToken" + std::to_string(g), btToken[g - 1]);
    owner.bindMember("lb_token_num_" + std::to_string(g), lb_token_num[g - 1]);
    owner.bindMember("token_name" + std::to_string(g), token_name[g - 1]);
  }
}

void TokenGradeStrip::setNames() {
  for (int g = 1; g <= kTokenGrades; ++g)
    token_name[g - 1]->setString(uiText("prop_name_" + numberText(tokenPropId(g))));
}

void TokenGradeStrip::draw(const TokenCounts& counts, int selected) {
  for (int g = 1; g <= kTokenGrades; ++g) {
    lb_token_num[g - 1]->setString("x" + numberText(counts[static_cast<std::size_t>(g)]));
    engine::Button* b = btToken[g - 1];
    // Each button loses its old mark before the selected one gets a new mark, so repeated draws
    // never stack two.
    if (engine::Node* mark = b->getChildByTag(kSelectedTag)) removeSelf(mark);
    if (g == selected) {
      auto mark = CreateCommonSprite("effect_selected01.png", Pos(b->getContentSize()), kSelectedScale);
      mark->setTag(kSelectedTag);
      b->addChild(std::move(mark), 2);
    }
  }
}

int TokenGradeStrip::marked() const {
  for (int g = 1; g <= kTokenGrades; ++g) {
    const engine::Node* mark = btToken[g - 1]->getChildByTag(kSelectedTag);
    // A mark that is already cleaned up does not count, even if the button still finds it by tag.
    if (mark && !mark->isCleanedUp()) return g;
  }
  return 0;
}
