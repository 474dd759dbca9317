#pragma once
// Floating notes: a short line of text near the middle of the screen that stands for a moment and fades,
// blocking nothing. Notes that follow each other quickly stack below one another while the note layer, and with
// it the whole stack, drifts upwards; the stack returns to its start state whenever the last note has gone.
// A note lives 3.8 s from its first frame: 0.1 s to settle, 2.5 s standing, 1.2 s fading.
//
// Notes go to the note layer of the current UI context; while it does not exist (before the main frame is
// built) nothing is shown and no callback runs.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/label.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"

// The state all notes share, kept for the whole run (the UI context holds it).
struct FloatingNoteStack {
  std::vector<engine::WeakHandle<engine::Label>> notesOnScreen;  // oldest first
  std::optional<double> top;     // note-layer y of the newest note's top edge
  std::optional<double> layerY;  // the note layer's vertical position
  double goneHeight = 0;         // 0.6 x the heights of the notes gone since the last one was added
};

// One colour for every note, or one per note of a series (a note beyond the list is white).
struct NoteColours {
  NoteColours() = default;
  NoteColours(std::nullopt_t) {}
  NoteColours(engine::Color3 c) : single(c) {}
  NoteColours(std::optional<engine::Color3> c) : single(c) {}
  NoteColours(std::vector<engine::Color3> list) : perNote(std::move(list)), isList(true) {}
  std::optional<engine::Color3> single;
  std::vector<engine::Color3> perNote;
  bool isList = false;
};

inline constexpr double kNoteSeriesInterval = 0.08;
// The most notes one series shows: a reply's gains or purchases note one line each, and 40 lines already run
// for over three seconds; a longer list (a broken reply of thousands of gains) notes its first 40.
inline constexpr std::size_t kNoteSeriesMost = 40;
inline constexpr double kNoteLifeSeconds = 3.8;

// One note. callback, when given, runs once as the note starts (on the next frame).
void CommonNote(const std::string& text, NoteColours colour = {}, std::function<void()> callback = {},
                std::optional<double> interval = std::nullopt);
void CommonNote(const char* text, NoteColours colour = {}, std::function<void()> callback = {},
                std::optional<double> interval = std::nullopt);
// A series: text k shows (k - 1) x interval seconds after the call (0.08 s by default), in list order, up to
// kNoteSeriesMost texts; the callback runs once per note.
void CommonNote(const std::vector<std::string>& texts, NoteColours colour = {}, std::function<void()> callback = {},
                std::optional<double> interval = std::nullopt);
// A value from a reply: a text is one note, a list a series (entries that are not texts show nothing), anything
// else (a number, null) shows nothing and runs no callback.
void CommonNote(const nlohmann::json& text, NoteColours colour = {}, std::function<void()> callback = {},
                std::optional<double> interval = std::nullopt);

// A daily count is used up.
void CommonTodayLimit();
// Too few coupons: the recharge popup with title "prompt".
void CommonCouponNeed();
