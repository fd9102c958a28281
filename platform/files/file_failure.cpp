// The wording of a file failure (file_failure.h).
#include "platform/files/file_failure.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace platform {
namespace {

// Builds the text for a failed file operation from the inside out: the object's name, the action
// around it, then the reason and any notes in brackets. The number of a standard stream wins over
// the path, so the path is used only when the stream is none of those three. Making a path
// absolute is a separate step that reads the working directory at the time of the call.
std::string Target(const FileFailure& f) {
  switch (f.stream) {
    case kStandardInput:
      return "standard input";
    case kStandardOutput:
      return "standard output";
    case kStandardError:
      return "standard error";
    default:
      return f.path.empty() ? "an empty name" : f.path;
  }
}

std::string Doing(const FileFailure& f) {
  std::string target = Target(f);
  switch (f.action) {
    case FileAction::kOpenForReading:
      return "cannot open " + target + " for reading";
    case FileAction::kOpenForReadingAndWriting:
      return "cannot open " + target + " for reading and writing";
    case FileAction::kCreate:
      return "cannot create " + target;
    case FileAction::kRead:
      return "cannot read " + target;
    case FileAction::kWrite:
      return "cannot write " + target;
    case FileAction::kSeek:
      return "cannot seek in " + target;
    case FileAction::kTakeSize:
      return "cannot take the size of " + target;
    case FileAction::kCut:
      return "cannot shorten " + target;
    case FileAction::kClose:
      return "cannot close " + target;
    case FileAction::kLock:
      return "cannot lock " + target;
    case FileAction::kUnlock:
      return "cannot unlock " + target;
    case FileAction::kSync:
      return "cannot write " + target + " out to the disk";
    case FileAction::kRename:
      return "cannot put the new " + target + " in place of the old";
  }
  // Reached only by a value outside the enumerators above; with no default case, a compiler can
  // warn when a new action lacks its wording.
  return "cannot use " + target;
}

}  // namespace

std::string DescribeFileFailure(const FileFailure& failure, std::string_view note) {
  std::string text = Doing(failure) + ": ";
  // A nonzero err hides the reason text, so a failure with its own wording must keep err at 0.
  text += failure.err != 0 ? std::strerror(failure.err) : failure.reason;
  std::string notes;
  if (failure.nameCut) notes = "only the first 79 characters of the name count";
  if (!note.empty()) {
    if (!notes.empty()) notes += "; ";
    notes.append(note);
  }
  if (!notes.empty()) text += " (" + notes + ")";
  return text;
}

// Joins text only, so ".." stays in the result. An empty path gives the working directory with a
// slash behind it, and a failed getcwd gives the path back still relative.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string absolute = cwd;
  // In the root directory cwd is already "/", and a second slash would turn "a" into "//a".
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

}  // namespace platform
