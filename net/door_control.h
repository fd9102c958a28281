// What the net program takes from the door's control file (pelnix.ctl):
// the entry field's length (its third line, a number as the door reads it)
// and the board's name (its fifth line, optional). A file that cannot be
// read gives a length of 0 and no name.
#pragma once

#include <cstdint>
#include <string>

struct DoorControl {
  bool read = false;
  uint8_t fieldLength = 0;
  std::string boardName;
};

DoorControl ReadDoorControl(const std::string& path);
