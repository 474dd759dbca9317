#include "battle/loop/battle_screen.h"

std::string LogEntry::plain() const {
  std::string out;
  for (const LogPiece& piece : pieces) out += piece.lineBreak ? std::string("\n") : piece.text;
  return out;
}
