// Capitals for the names echomail compares without regard to case (area
// tags, character sets, packet passwords): only the ASCII letters change,
// so a CP437 byte above 127 stays the byte it is.
#pragma once

#include <string>
#include <string_view>

std::string AsciiUpper(std::string_view text);
