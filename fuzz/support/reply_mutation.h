#pragma once
// Mutations of a well-formed server reply, steered by the fuzzer's bytes: each picks one value of the document
// (in pre-order) and drops it, swaps its type, puts a huge, negative or non-finite number or an odd text in
// its place, buries it under deep nesting or repeats an array's entry. The result is JSON text as a server
// would send it: infinities are written as 1e999, which a JSON reader takes for infinity, and deep nesting is
// written as text, so no recursive writer runs on it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/fuzz_input.h"

namespace fuzzsupport {

// Up to maxMutations mutations of base, as text. Fewer bytes left means fewer mutations; none left leaves the
// reply as the server wrote it.
std::string mutateReply(const nlohmann::json& base, FuzzedDataProvider& in, int maxMutations = 4);

// A mutated reply as the client reads it: the text through the request path's reply decoder. A base that is
// not an object (a gain list, chat lines) travels as the `data` of an envelope and comes back out of it (null
// when the mutation dropped it). None when the text does not decode.
std::optional<nlohmann::json> decodedMutation(const nlohmann::json& base, FuzzedDataProvider& in, int maxMutations = 4);

// `slot` becomes a decoded mutation of what it holds, as a document read from a server is; it keeps what it holds
// when the mutation does not decode. Returns whether it took the mutation.
bool mutateInPlace(nlohmann::json& slot, FuzzedDataProvider& in);

}  // namespace fuzzsupport
