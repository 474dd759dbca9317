/*
 * Gives a battle-log entry its two forms, plain text and wrapped rich text; both walk the pieces
 * in order, so lines break at the same places.
 */
#include "battle/loop/battle_screen.h"

#include "engine/widgets/rich_text.h"
#include "ui/toolkit/text_helpers.h"

std::string LogEntry::plain() const {
  std::string out;
  for (const LogPiece& piece : pieces) out += piece.lineBreak ? std::string("\n") : piece.text;
  return out;
}

std::unique_ptr<engine::RichText> drawLogEntry(const LogEntry& entry, float width, engine::Color3 background) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);
  rich->setWrapWidth(width);
  for (const LogPiece& piece : entry.pieces) {
    if (piece.lineBreak) {
      rich->pushLineBreak();
    } else {
      rich->pushText(piece.text, piece.size > 0 ? piece.size : entry.fontSize, readableOn(piece.color, background));
    }
  }
  rich->setLayoutDeferred(false);
  return rich;
}
