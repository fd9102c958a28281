// The newest entries of a listing (list --last N): the file is counted
// first, a piece at a time (entry_stream.h), so that the listing that
// follows can start at the first of them in the same bounded memory.
#pragma once

#include <cstdint>

#include "moderate/moderate_failure.h"
#include "platform/seam/platform.h"

namespace moderate {

// The number of the first of the newest `last` entries of the file open on
// `h`, read from where it stands to its end: 1 when it has no more than
// `last`. A read failure fails with kFileFailure.
Failure FirstOfLast(platform::Files& files, platform::FileHandle h, uint64_t last, uint64_t& first);

}  // namespace moderate
