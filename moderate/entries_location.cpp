// FindEntriesFile of entries_location.h.
#include "moderate/entries_location.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/entry_lines.h"
#include "common/short_text.h"
#include "common/whole_file.h"
#include "platform/files/planted_link.h"
#include "platform/files/posix_files.h"

namespace moderate {

namespace {

// Works out the real path of the entries file and reports each obstacle as a Failure with a
// message. FindEntriesFile takes --file, or has EntriesName read the name from the settings file,
// and then resolves the links. The planted link check must come before realpath, whose result has
// no links left to find. The path is set before the last two checks, so only a Failure that has
// not failed makes it usable.
Failure NotFound(const std::string& what) {
  return Fail(ExitCode::kNotFound, what + ": does not exist");
}

// The second line of the settings file, as the picker's second ReadLine
// gives it; "" when there is none.
Failure EntriesName(platform::Files& files, const ModerateOptions& options, std::string& name) {
  platform::HostPath settings = platform::ToHostPath("pelnix.set", options.dir);
  std::string shown = options.dir + "/pelnix.set";
  if (settings.code != 0) return NotFound(shown);
  int fd = open(settings.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // ENOTDIR means that a part of the path is no directory, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return NotFound(shown);
    return Fail(ExitCode::kFileFailure, shown + ": " + std::strerror(errno));
  }
  std::string bytes;
  uint16_t code = ReadToEnd(files, fd, bytes);
  close(fd);
  if (code != 0) return Fail(ExitCode::kFileFailure, shown + ": " + CodeMeaning(code));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EntryLine line;
  name.clear();
  // The second call starts where the first line ended: with "news.ans" and CR LF that is offset
  // 10.
  if (NextEntryLine(data, bytes.size(), 0, line) &&
      NextEntryLine(data, bytes.size(), line.end, line)) {
    name = ShortText(std::string_view(bytes).substr(line.start, line.textEnd - line.start)).View();
  }
  // A leading NUL counts as no name, since a C string made from it would be empty.
  if (name.empty() || name[0] == '\0') {
    return Fail(ExitCode::kNotFound,
                shown +
                    ": its second line names no entries file (the picker would read its "
                    "standard input)");
  }
  return {};
}

}  // namespace

Failure FindEntriesFile(platform::Files& files, const ModerateOptions& options, std::string& path) {
  std::string given;
  if (options.file) {
    given = *options.file;
  } else {
    std::string name;
    if (Failure f = EntriesName(files, options, name); f.Failed()) return f;
    platform::HostPath host = platform::ToHostPath(name, options.dir);
    // The lookup may leave no path on failure; the name as read then stands in the message.
    if (host.code != 0) return NotFound(host.path.empty() ? name : host.path);
    given = host.path;
  }
  // A removal writes the file: not through a link another user planted.
  if (options.action == ModerateAction::kRemove) {
    if (std::optional<platform::PlantedLink> planted = platform::FindPlantedLink(given)) {
      return Fail(ExitCode::kFileFailure, given + ": " + platform::DescribePlantedLink(*planted));
    }
  }
  char* real = realpath(given.c_str(), nullptr);
  if (real == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return NotFound(given);
    return Fail(ExitCode::kFileFailure, given + ": " + std::strerror(errno));
  }
  path = real;
  // realpath allocated this buffer, and the path already holds its own copy.
  free(real);
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return Fail(ExitCode::kFileFailure, path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(ExitCode::kFileFailure, path + ": not a regular file");
  return {};
}

}  // namespace moderate
