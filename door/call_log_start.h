// The door's call log: started once start-up has filled DoorState, so that
// every call that got past start-up leaves one line, whatever ends it. The
// log is pelnix.log in the door's directory, or the file PELNIX_LOG names
// (PELNIX_LOG=none: no log); the caller's name is PELNIX_CALLER, which the
// bridge sets from the board's drop file.
#pragma once

// Opens the log and prepares the line of a call that the break key or a
// signal ends; each end the call reaches later replaces it with its own.
void StartCallLog();
