// An entry's bytes as a sysop's terminal can show them without acting on
// any of them: printable ASCII as it is, a backslash doubled, and every
// control byte (0 to 31, 127) as \xNN, so that an escape sequence typed
// into an entry shows as text. The bytes 128 to 255 are \xNN too, or, for a
// UTF-8 terminal, the CP437 characters a PC screen shows for them; 0xFF, a
// blank on that screen, stays \xff there so that it cannot pass for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moderate {

enum class ShownAs : uint8_t { kEscaped, kUtf8 };

std::string ShownText(std::string_view bytes, ShownAs shown);

}  // namespace moderate
