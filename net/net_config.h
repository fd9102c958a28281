// The net program's configuration: one small text file of "key value"
// lines ('#' starts a comment line, blank lines are skipped). Keys:
//   address   the board's address, Z:N/F
//   point     the wall's own address, a point of the board: Z:N/F.P
//   area      the echomail area's tag
//   password  the packet password, at most 8 characters (optional)
//   inbound   the tosser's inbound, where exported packets go
//   outbound  the tosser's Binkley-style outbound for the board's zone
//   entries   the wall's entries file (pelnix.dat)
//   control   the door's pelnix.ctl (default: beside the entries file)
//   origin    the board's name for the Origin line (default: the control
//             file's fifth line)
//   ignore    an origin address whose messages are not imported (repeatable)
//   state     the program's state file (default: pelnix-net.state beside
//             the entries file)
//   log       the call log (default: pelnix.log beside the entries file)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/ftn_address.h"

struct NetConfig {
  FtnAddress board;
  FtnAddress wall;
  std::string area;
  std::string password;
  std::string inbound;
  std::string outbound;
  std::string entries;
  std::string control;
  std::string origin;  // "" until given or read from the control file
  std::vector<FtnAddress> ignored;
  std::string state;
  std::string log;
};

// Reads the file's text; each fault is one line in `faults` ("line 3:
// ..."), and the configuration is usable only when there are none. Paths
// that are relative are taken from `directory` (the config file's own).
NetConfig ParseNetConfig(std::string_view text, const std::string& directory,
                         std::vector<std::string>& faults);

// Looks at what the configuration names on the disk: the two directories
// and the entries file must exist, and a board's name must be had. What
// works but is likely wrong goes into `warnings`: an entries path longer
// than the 79 characters of a name the door takes, so that the door's
// wall cannot be this file by this name.
void CheckNetPlaces(const NetConfig& config, std::vector<std::string>& faults,
                    std::vector<std::string>& warnings);

// Reads the configuration file with both checks, and the board's name from
// the control file where the configuration gives none.
NetConfig LoadNetConfig(const std::string& path, std::vector<std::string>& faults,
                        std::vector<std::string>& warnings);
