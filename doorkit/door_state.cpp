// The one DoorState of the run.
#include "doorkit/door_state.h"

DoorStateRecord DoorState;
