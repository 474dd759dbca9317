#pragma once
// A copy of the client's resources whose configuration points the client at a stand-in login server, for tests
// that run the client (in-process or as a program) against servers on free ports.
#include <filesystem>
#include <string>

namespace testsupport {

// Copies the resource root into a fresh folder under the temporary folder (named after `tag` and the process)
// and sets its LoginAddress; the caller removes the folder.
std::filesystem::path resourcesWithLoginAddress(const std::string& loginAddress, const std::string& tag);

}  // namespace testsupport
