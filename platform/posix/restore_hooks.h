// Restore actions that must run on every way out of the run (normal end,
// break key, fatal signal): put the terminal and the line back as the board
// left them. Running them is async-signal-safe and happens at most once.
#pragma once

namespace platform {

// Registers a hook; hooks run in the reverse order of registration.
void AddRestoreHook(void (*hook)());
void RunRestoreHooks();

}  // namespace platform
