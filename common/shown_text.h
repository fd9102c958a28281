// An entry's bytes as a sysop's terminal can show them without acting on
// any of them: printable ASCII as it is, a backslash doubled, and every
// control byte (0 to 31, 127) as \xNN, so that an escape sequence typed
// into an entry shows as text. The bytes 128 to 255 are \xNN too, or, for a
// UTF-8 terminal, the CP437 characters a PC screen shows for them; 0xFF, a
// blank on that screen, stays \xff there so that it cannot pass for one. A
// log file keeps them as they are (kUpperAsIs): no terminal acts on them,
// and a tab, which separates a log's fields, is still escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ShownAs : uint8_t { kEscaped, kUtf8, kUpperAsIs };

// The most bytes one byte is shown as.
constexpr std::size_t kMaxShownBytes = 4;

// How one byte is shown: its bytes in `out`, and how many.
std::size_t ShownByte(uint8_t byte, ShownAs shown, char out[kMaxShownBytes]);
std::string ShownText(std::string_view bytes, ShownAs shown);
