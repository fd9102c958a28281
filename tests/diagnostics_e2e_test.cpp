// The lines the built programs add on standard error: each starts with the
// program's installed name, whatever name it was started under, and ends in
// LF on a pipe; on the door's local terminal, whose output processing it
// turns off for the run, the line still returns the carriage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "version.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

// The line of the text that starts with the prefix, with its line end.
string LineStartingWith(const string& text, const string& prefix) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == string::npos ? text.size() : end + 1;
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at, end - at);
    at = end;
  }
  return "";
}

TEST(Diagnostics, EveryProgramNamesItselfByItsInstalledName) {
  struct Case {
    const char* program;  // in the build tree
    std::vector<string> args;
    std::vector<string> setEnv;
    string says;  // the diagnostic behind "pelnix-PROGRAM: ", up to a part of it
  } const kCases[] = {
      // RA names a directory without CONFIG.RA.
      {"door", {"5", "2", "$D/", "$D/"}, {"RA=$D"}, "cannot open $D/CONFIG.RA"},
      {"picker", {"$D/"}, {}, "cannot open $D/pelnix.set"},
      {"bridge", {}, {}, "give the drop file"},
      {"moderate", {"frobnicate"}, {}, "unknown command frobnicate"},
      {"trialhost", {"--frobnicate"}, {}, "unknown option --frobnicate"},
  };
  for (const Case& c : kCases) {
    const string installed = string("pelnix-") + c.program;
    TempDir dir;
    const auto inDir = [&dir](string text) {
      for (std::size_t at; (at = text.find("$D")) != string::npos;) {
        text.replace(at, 2, dir.Path());
      }
      return text;
    };
    // From the build tree, and through a link of a name a board might give it.
    const string link = dir.PathOf("PROGRAM.EXE");
    std::filesystem::create_symlink(std::filesystem::absolute(ProgramPath(c.program)), link);
    for (const string& started : {ProgramPath(c.program), link}) {
      SCOPED_TRACE(installed + " started as " + started);
      RunOptions question;
      question.args = {"--version"};
      RunResult version = RunProgram(started, question);
      EXPECT_EQ(version.output, installed + " " PELNIX_VERSION "\n");

      RunOptions options;
      for (const string& arg : c.args) options.args.push_back(inDir(arg));
      for (const string& setting : c.setEnv) options.setEnv.push_back(inDir(setting));
      options.unsetEnv = {"RA"};
      options.workingDirectory = dir.Path();
      RunResult r = RunProgram(started, options);
      const string line = LineStartingWith(r.errors, installed + ": ");
      EXPECT_TRUE(line.starts_with(installed + ": " + inDir(c.says))) << r.errors;
      EXPECT_TRUE(line.ends_with("\n") && !line.ends_with("\r\n")) << r.errors;
    }
  }
}

// With standard error on the local terminal, as a board's node window may
// have it: the door's line ends where the terminal returns the carriage and
// goes down one line, whether the board left the terminal raw or in line
// mode, never on a lone LF (a stair step) or with a CR doubled.
TEST(Diagnostics, OnTheDoorsOwnTerminalTheLineReturnsTheCarriage) {
  for (const bool raw : {true, false}) {
    SCOPED_TRACE(raw ? "a raw terminal" : "a terminal in line mode");
    DoorDirectory dir;
    std::filesystem::remove(dir.PathOf("CONFIG.RA"));
    DoorSession door("/bin/sh", dir,
                     {"-c", "exec \"$0\" \"$@\" 2>&1", ProgramPath("door"), "1", "2", dir.Prefix(),
                      dir.Prefix()},
                     {}, raw);
    EXPECT_EQ(door.Wait(), 0);
    const string line = "pelnix-door: cannot open " + dir.PathOf("CONFIG.RA") +
                        " for reading and writing: No such file or directory (RA is " +
                        dir.Prefix() + ")";
    EXPECT_TRUE(door.Local().ends_with("halting \r\n" + line + "\r\n")) << door.Local();
  }
}

}  // namespace
}  // namespace e2e
