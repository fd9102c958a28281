// DoorStartup: the first thing the door does. It takes the node and the port
// from the command line, reads the host's CONFIG.RA and EXITINFO.BBS, opens
// the caller's port and decides whether the call is local, filling DoorState.
#pragma once

// Returns only after a successful start-up, with the port initialised. Any
// failure writes one message to the local screen (never to the caller) and
// ends the run: exit code 0 for its own messages, the failure's code when a
// host file is short or cannot be read.
void DoorStartup();
