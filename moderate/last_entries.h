// The newest entries of a listing (list --last N): the file is counted
// first, a piece at a time (entry_stream.h), so that the listing that
// follows can skip to the first of them in the same bounded memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "moderate/moderate_failure.h"
#include "platform/seam/platform.h"

namespace moderate {

// How many of the entries of the file open on `h` (read from where it
// stands to its end) that hold `sought`, or of all its entries when it is
// empty, come before the newest `last` of them: 0 when there are no more
// than `last`. A read failure fails with kFileFailure.
Failure CountBeforeLast(platform::Files& files, platform::FileHandle h, std::string_view sought,
                        uint64_t last, uint64_t& before);

}  // namespace moderate
