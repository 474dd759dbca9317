#pragma once
// The devserver program's command line, as one reader for the program and for whatever starts the servers the way
// the program would (the play tests, with the options a play names: play_header.h).
#include <string>
#include <vector>

#include "devserver/dev_servers.h"

namespace devserver {

std::string serverUsage();

// Reads the options (without the program's name) into `options`; false and a message on an unknown option or a
// bad value. Unnamed options keep what `options` held.
bool parseServerOptions(const std::vector<std::string>& args, DevServerOptions& options, std::string* error);

// Whether a play may name this option: what the servers do, not where and on whose behalf they run (ports,
// address, state, fixtures, resources, signature key and the settings a play has lines of its own for).
bool isPlayServerOption(const std::string& flag);

}  // namespace devserver
