// Reading a whole file through the platform's files, and what their DOS
// codes mean, for the tools' messages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seam/platform.h"

// Reads the open file from where it stands to its end; 0 or the DOS code.
uint16_t ReadToEnd(platform::Files& files, platform::FileHandle h, std::string& bytes);

// A DOS code in words: "access denied", "the disk is full", "error 36".
std::string CodeMeaning(uint16_t code);
