// Start-up checks of the trial host's paths and the host files it writes for
// the door; see host_paths.h.
#include "trialhost/host_paths.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/tools/door_names.h"
#include "platform/tools/drop_kinds.h"
#include "platform/tools/program_path.h"

namespace trialhost {
namespace fs = std::filesystem;

namespace {

// Turns the start-up options into absolute paths and writes the zero-filled records that the door
// reads. PrepareHostPaths has to succeed first, because it fills the HostPaths from which NodeDir,
// ScreenLog and WriteNodeFiles build their names. It resolves the directories, checks the names
// built on them, then the programs, and stops at the first failure; absent door files only add
// warnings. Directory strings carry a closing slash throughout, so names are simply appended.
constexpr std::array<std::string_view, 4> kDoorFiles = {"pelnix.ctl", "pelnix.ans", "pelnix.dat",
                                                        "pelnix.set"};

// An empty path becomes "/", "/srv/door" becomes "/srv/door/", and a path that already ends in a
// slash is unchanged.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The size must be at least 2, since the first word is stored low byte first in bytes 0 and 1:
// 38400 is 0x9600, giving 0x00 then 0x96. The rest stays zero. An empty result means success.
std::string WriteRecord(const std::string& path, std::size_t size, uint16_t firstWord) {
  std::string record(size, '\0');
  record[0] = static_cast<char>(firstWord & 0xFF);
  record[1] = static_cast<char>(firstWord >> 8);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
  // Closing flushes the buffered bytes, so the test below also catches a write that fails only at
  // that point, such as on a full disk.
  out.close();
  if (!out) return "cannot write " + path;
  return {};
}

// Only the directory's names are lowered, so the name passed in must already be lower case. A
// directory that cannot be opened yields no entries and so false.
bool HasFileIgnoringCase(const std::string& dir, std::string_view name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string found = entry.path().filename().string();
    // Both ranges have an end, so lengths must match too: "PELNIX.CTL" matches "pelnix.ctl",
    // "pelnix.ctl.bak" does not.
    if (std::equal(found.begin(), found.end(), name.begin(), name.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

Failure CannotStart(std::string message) {
  return Fail(ExitCode::kCannotStart, std::move(message));
}

// Updates the program in place: an empty path is looked up beside the host, and the result is made
// absolute so it no longer depends on the current directory.
Failure CheckProgram(std::string& program, std::string_view name) {
  if (program.empty()) program = platform::ProgramBesideSelf(name);
  if (program.empty()) {
    return CannotStart("no " + std::string(name) + " or pelnix-" + std::string(name) +
                       " program beside the trial host (give its path with --" + std::string(name) +
                       ")");
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(program, ec);
  if (!ec) program = absolute.string();
  if (access(program.c_str(), X_OK) != 0) {
    return CannotStart("the " + std::string(name) + " program " + program +
                       " is not there or not runnable");
  }
  return {};
}

// A path the door could not take, as a failure to start.
Failure CheckDoorName(std::string_view dir, std::string_view file) {
  std::string problem = platform::DoorNameProblem(dir, file);
  if (problem.empty()) return {};
  return CannotStart(std::move(problem));
}

}  // namespace

std::string HostPaths::NodeDir(uint8_t node) const {
  return workDir + "node" + std::to_string(node) + "/";
}

std::string HostPaths::ScreenLog(uint8_t node) const { return NodeDir(node) + "screen.log"; }

Failure PrepareHostPaths(const HostOptions& options, HostPaths& paths,
                         std::vector<std::string>& warnings) {
  std::error_code ec;
  const fs::path doorDir = fs::canonical(options.doorDir, ec);
  if (ec || !fs::is_directory(doorDir)) return CannotStart("no door directory " + options.doorDir);
  paths.doorDir = WithSlash(doorDir.string());

  // This comes before canonical, which fails on a path that does not exist.
  fs::create_directories(options.workDir, ec);
  const fs::path workDir = fs::canonical(options.workDir, ec);
  if (ec) return CannotStart("cannot make the work directory " + options.workDir);
  paths.workDir = WithSlash(workDir.string());
  paths.raDir = paths.workDir + "ra/";
  paths.pickerLog = paths.workDir + "picker.log";

  // Node 255 stands for every node, as no node number has more digits; the first door file stands
  // for all four, whose names are equally long.
  for (const auto& [dir, file] :
       {std::pair{paths.doorDir, kDoorFiles[0]},
        std::pair{paths.raDir, std::string_view("CONFIG.RA")},
        std::pair{paths.NodeDir(255), std::string_view("EXITINFO.BBS")}}) {
    if (Failure f = CheckDoorName(dir, file); f.Failed()) return f;
  }
  for (std::string_view file : kDoorFiles) {
    if (!HasFileIgnoringCase(paths.doorDir, file)) {
      warnings.push_back("the door directory " + paths.doorDir + " has no " + std::string(file));
    }
  }

  paths.doorProgram = options.doorProgram;
  paths.pickerProgram = options.pickerProgram;
  if (Failure f = CheckProgram(paths.doorProgram, "door"); f.Failed()) return f;
  if (Failure f = CheckProgram(paths.pickerProgram, "picker"); f.Failed()) return f;
  if (!options.recentTemplate.empty()) {
    // The picker takes it on its command line, which splits at blanks.
    const fs::path recent = fs::absolute(options.recentTemplate, ec);
    if (ec || !fs::is_regular_file(recent)) {
      return Fail(ExitCode::kCannotStart, "no recent-wall template " + options.recentTemplate);
    }
    paths.recentTemplate = recent.string();
    if (Failure f = CheckDoorName(recent.parent_path().string() + "/", recent.filename().string());
        f.Failed()) {
      return f;
    }
  }
  // Returns before the RA directory and CONFIG.RA are made; the work directory exists by now in
  // either mode.
  if (options.dropFile) {
    paths.bridgeProgram = options.bridgeProgram;
    if (Failure f = CheckProgram(paths.bridgeProgram, "bridge"); f.Failed()) return f;
    // The bridge writes the door's host files into a directory of its own
    // in the node's, so the node's directory must leave room for it.
    return CheckDoorName(paths.NodeDir(255) + platform::LongestCallDirName() + "/", "EXITINFO.BBS");
  }

  // An ofstream creates no directories, so this one must exist before the record is written.
  fs::create_directories(paths.raDir, ec);
  if (ec) return CannotStart("cannot make " + paths.raDir);
  std::string problem = WriteRecord(paths.raDir + "CONFIG.RA", kConfigRecordSize, 0);
  if (!problem.empty()) return CannotStart(std::move(problem));
  return {};
}

// Truncation replaces the record an earlier caller left on a reused node number.
std::string WriteNodeFiles(const HostPaths& paths, uint8_t node) {
  const std::string dir = paths.NodeDir(node);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot make " + dir;
  return WriteRecord(dir + "EXITINFO.BBS", kExitInfoRecordSize, kConnectSpeed);
}

}  // namespace trialhost
