// The environment of the process (getenv), behind the Environment seam.
#pragma once

#include "platform/seam/platform.h"

namespace platform {

Environment& PosixEnvironment();

}  // namespace platform
