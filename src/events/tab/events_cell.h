#pragma once
// `EventsCell`: one row of the activity list (layout events/tab/EventsCell, 548 x 140): the kind's row picture,
// its title picture and title text, the lifetime card's glow, and the red dot while the entry can be claimed. The
// whole row is one button that lets touches through, so the list scrolls under a finger that starts on a row.
#include <functional>
#include <memory>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

inline constexpr float kEventsCellWidth = 548;
inline constexpr float kEventsCellHeight = 140;
inline constexpr const char* kLifetimeRowPicture = "board_zhongshenka.png";

class EventsCell : public engine::LayoutOwner {
 public:
  struct Data {
    std::function<void(int position)> actClick;
    std::string imbg;       // the entry's `back`
    std::string title;      // the row text
    std::string pic_title;  // the entry's title picture
    int tag = 0;            // the entry's position
    bool canReward = false;
    // The red dot on the row picture (the guide's mark); the mark node, or null.
    std::function<engine::Node*(engine::Node& on, engine::Vec2 pos, float scale)> setButtonNote;
  };

  EventsCell();
  static engine::Size getCellSize() { return {kEventsCellWidth, kEventsCellHeight}; }
  // The row's top node, which owns the cell. markNode receives the dot (null when none is shown).
  static std::unique_ptr<engine::Node> create(Data data, engine::Node** markNode = nullptr);
  void onClickBtn(engine::Node& sender);

  engine::Button* clickButton = nullptr;
  engine::Sprite* imBg = nullptr;
  engine::Node* effectlayer = nullptr;
  engine::Label* lbTitle = nullptr;

 private:
  Data data_;
};
