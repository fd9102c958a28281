// The local keyboard as the caller's line uses it. The line and the
// keyboard know nothing of each other: the POSIX binding
// (posix_platform.cpp) hands the line the run's keyboard through this
// interface (TieFossilLineToKeyboard, fossil_line.h), which the terminal
// keyboard (terminal_keyboard.h) implements.
#pragma once

namespace platform {

class LineKeyboard {
 public:
  // The caller of a `none` line types on the keyboard (the board handed the
  // caller over on standard input), or no longer does.
  virtual void SetCallerTypesHere(bool caller) = 0;
  // While the caller's line takes nothing, a write waiting for room watches
  // this descriptor for what is typed locally; -1 while it need not.
  virtual int TypeAheadHandle() const = 0;
  // Reads what was typed meanwhile: holds the keys for the kit, and ends the
  // run on the break key.
  virtual void TakeTypeAhead() = 0;

 protected:
  ~LineKeyboard() = default;
};

}  // namespace platform
