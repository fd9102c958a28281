// The sizes of the two records a board leaves for the door: CONFIG.RA, the
// board's configuration, and EXITINFO.BBS, the record of this call, whose
// first word is the connect speed. The door reads each whole; the bridge,
// the trial host and the tests write them for it at these sizes.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kConfigRecordSize = 6331;
inline constexpr std::size_t kExitInfoRecordSize = 2363;

}  // namespace platform
