// The standard streams held taken for the run. A board may start a program
// with one of them closed; the first file or socket the program opened would
// then take that descriptor, and console text, the run-time error report or
// a child's inherited output would land in it.
#pragma once

namespace platform {

// Opens /dev/null in place of each closed standard stream: output to it goes
// nowhere, input from it has ended. Called first thing, before any open.
void KeepStandardStreamsOpen();

}  // namespace platform
