// The argument and environment vectors that exec takes: pointers into
// strings the caller keeps alive, ended by a null pointer. Built before a
// fork, since the child may only make async-signal-safe calls.
#pragma once

#include <string>
#include <vector>

namespace e2e {

inline std::vector<char*> ExecTexts(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace e2e
