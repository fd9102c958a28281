// RunModerate of moderate_run.h: list, remove and its dry run.
#include "moderate/moderate_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/short_text.h"
#include "moderate/entries_location.h"
#include "moderate/entry_list.h"
#include "moderate/entry_removal.h"
#include "moderate/file_rewrite.h"
#include "moderate/moderate_options.h"
#include "moderate/shown_text.h"
#include "moderate/whole_file.h"

namespace {

constexpr const char* kTool = "pelnix-moderate: ";

struct Shown {
  std::string_view bytes;
  const EntryList& list;
  ShownAs as;

  // "N<tab>TEXT", and the note for a text cut to what the picker shows.
  void Entry(std::string& out, std::size_t n) const {
    std::string_view text = EntryText(bytes, list.lines[n - 1]);
    out += std::to_string(n);
    out += '\t';
    out += ShownText(text.substr(0, ShortText::kMaxLength), as);
    if (text.size() > ShortText::kMaxLength) {
      out += "\t(" + std::to_string(text.size()) + " characters, shown cut to the " +
             std::to_string(ShortText::kMaxLength) + " the picker shows)";
    }
    out += '\n';
  }
};

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

Failure ReadEntries(platform::Files& files, const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    ExitCode code = errno == ENOENT ? ExitCode::kNotFound : ExitCode::kFileFailure;
    return Fail(code, path + ": " + std::strerror(errno));
  }
  uint16_t code = ReadToEnd(files, fd, bytes);
  close(fd);
  if (code != 0)
    return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
  return {};
}

Failure Choose(const ModerateOptions& options, std::string_view bytes, const EntryList& list,
               const std::string& path, std::vector<std::size_t>& chosen) {
  Failure f = options.match ? ChooseByMatch(list, bytes, *options.match, chosen)
                            : ChooseByNumber(list, options.numbers, chosen);
  if (f.Failed()) f.message = path + ": " + f.message;
  return f;
}

// Where the entries stop short of the file's end, the sysop learns why.
void NoteEndMarker(std::string& err, std::string_view bytes, const EntryList& list,
                   const std::string& path) {
  if (list.stop == bytes.size()) return;
  err += path + ": the entries end at the end marker (0x1A) at byte " + std::to_string(list.stop) +
         "; the " + Plural(bytes.size() - list.stop, "byte", "bytes") +
         " from it on are no entries and stay as they are\n";
}

// The listing, or what a removal would take (--dry-run): read without the
// lock, as the picker reads.
Failure ShowEntries(platform::Files& files, const ModerateOptions& options, ShownAs as,
                    const std::string& path, ModerateRun& run) {
  std::string bytes;
  if (Failure f = ReadEntries(files, path, bytes); f.Failed()) return f;
  EntryList list = ListEntries(bytes);
  Shown shown{bytes, list, as};
  if (options.action == ModerateAction::kList) {
    for (std::size_t n = 1; n <= list.lines.size(); ++n) shown.Entry(run.out, n);
  } else {
    std::vector<std::size_t> chosen;
    if (Failure f = Choose(options, bytes, list, path, chosen); f.Failed()) return f;
    for (std::size_t n : chosen) shown.Entry(run.out, n);
    run.err += path + ": " + Plural(chosen.size(), "entry", "entries") +
               " would go (--dry-run: nothing was changed)\n";
  }
  NoteEndMarker(run.err, bytes, list, path);
  return {};
}

// The removal, chosen on the bytes as read under the lock; what went is
// shown once the new file is in place.
Failure RemoveEntries(platform::Files& files, const ModerateOptions& options, ShownAs as,
                      const std::string& path, ModerateRun& run) {
  std::string removedLines;
  std::size_t removed = 0;
  bool replaced = false;
  Failure f = RewriteFile(
      files, path,
      [&](std::string_view bytes, std::string& rewritten) {
        EntryList list = ListEntries(bytes);
        std::vector<std::size_t> chosen;
        if (Failure c = Choose(options, bytes, list, path, chosen); c.Failed()) return c;
        Shown shown{bytes, list, as};
        for (std::size_t n : chosen) shown.Entry(removedLines, n);
        removed = chosen.size();
        rewritten = WithoutEntries(bytes, list, chosen);
        return Failure{};
      },
      replaced);
  if (!replaced) return f;
  run.out += removedLines;
  run.err += path + ": " + Plural(removed, "entry", "entries") + " removed\n";
  return f;
}

Failure Run(platform::Files& files, const ModerateOptions& options, ShownAs as, ModerateRun& run) {
  std::string path;
  if (Failure f = FindEntriesFile(files, options, path); f.Failed()) return f;
  if (options.action == ModerateAction::kList || options.dryRun) {
    return ShowEntries(files, options, as, path, run);
  }
  return RemoveEntries(files, options, as, path, run);
}

}  // namespace

ModerateRun RunModerate(platform::Files& files, const std::vector<std::string_view>& args,
                        bool utf8Terminal) {
  ModerateRun run;
  ModerateOptions options;
  Failure f = ParseModerateOptions(args, options);
  if (!f.Failed()) {
    ShownAs as = options.shown.value_or(utf8Terminal ? ShownAs::kUtf8 : ShownAs::kEscaped);
    f = Run(files, options, as, run);
  }
  if (f.Failed()) {
    run.err += kTool + f.message + "\n";
    if (f.code == ExitCode::kBadCommandLine) run.err += "See pelnix-moderate --help.\n";
  }
  run.exitCode = static_cast<int>(f.code);
  return run;
}
