#pragma once
// `SkillExchangeCell`: one row of the mastery popup's exchange list (layout companions/mastery/skillExChangeCell,
// 570 x 140): a book of the player's class with its price in mastery points and its exchange button, which asks
// "skill/exchange" for it. The reply's book joins the bag, the points leave it and the popup's points line is
// redrawn.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class SkillExchangeCell : public engine::LayoutOwner {
 public:
  struct Data {
    nlohmann::json skillData;          // the book's static row
    RunView view;
    std::function<void()> setBookDesc;  // redraws the popup's points line
    std::function<void(const std::string& event)> sdkEvent;
    std::function<void(double index)> setMainTaskByIndex;
  };

  SkillExchangeCell();
  static std::unique_ptr<engine::Node> create(Data data, SkillExchangeCell** cellOut = nullptr);
  static engine::Size getCellSize() { return {570, 140}; }
  void initUI();
  void onClickExchange(engine::Node& sender);
  // A reply's book and spent points into the player document (whether or not the row still stands); whether it was
  // applied.
  static bool applyExchange(const RunView& view, const std::function<void(double)>& setMainTaskByIndex,
                            const nlohmann::json& reply);

  engine::Sprite* inSkillHead = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbNum = nullptr;
  engine::Label* lbDesc = nullptr;
  engine::Button* btExchange = nullptr;

 private:
  Data data_;
};
