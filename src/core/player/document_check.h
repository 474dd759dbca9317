#pragma once
// The player document as this client holds it, held against the account as the stand-in game server keeps it: what
// a play's `expect document` step checks. The stand-in answers "dev/document" (a request of the logged-in account,
// signed and numbered like every other) with its copy; a real server knows no such interface.
//
// The two are compared on the fields both hold: members that only one side has are passed over (the client adds
// its bag cells and item grades, the server keeps what no reply carries), and everything the two share must be
// equal. Lists of records that each carry an `id` are compared record by record by their ids (the client sorts its
// bag, the server keeps the order of its own stacks); any other list element by element. Numbers are compared as
// numbers (5 and 5.0 are one value). Two kinds of member are held apart on purpose and passed over: every
// `countdown` (the seconds left when each side last wrote it) and the player record's `last_passid` (the client's
// is the pass of the idle fights at login, the server's the pass of the last fight).
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The parts of the document that a subsystem above keeps apart from it while the run lasts (the activity registry
// holds the live copy of each activity's record from login on): each source writes its live copy into the copy of
// the document that is compared. A part of the run, filled by the subsystems' builders.
struct DocumentCheckSources {
  std::vector<std::function<void(nlohmann::json& document)>> sources;
};

// The first place where the two documents differ, as "PATH: MINE here, THEIRS on the server" (PATH like
// `info.gold` or `bag_equip[id=13].master_level`); none when they agree.
std::optional<std::string> firstDocumentDifference(const nlohmann::json& mine, const nlohmann::json& theirs);

// Asks the stand-in for the account of the current run's login and calls `done` once with an empty text when the
// client's document agrees, else with what is wrong. The request waits for one in flight, and while it is out no
// other goes, so the two documents are read with the same replies applied. A run that ends first never calls it.
void checkDocumentWithServer(std::function<void(const std::string& failure)> done);
