// RunModerate of moderate_run.h: list, remove and its dry run, each
// reading the entries file a piece at a time (entry_stream.h).
#include "moderate/moderate_run.h"

#include <functional>
#include <new>
#include <optional>
#include <string>

#include "common/shown_text.h"
#include "common/whole_file.h"
#include "moderate/call_log_location.h"
#include "moderate/entries_location.h"
#include "moderate/entry_removal.h"
#include "moderate/entry_stream.h"
#include "moderate/file_rewrite.h"
#include "moderate/last_entries.h"
#include "moderate/logged_entries.h"
#include "moderate/moderate_failure.h"
#include "moderate/moderate_options.h"
#include "moderate/read_only_file.h"
#include "moderate/shown_entries.h"

namespace moderate {

namespace {

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

Failure OnFile(Failure f, const std::string& path) {
  if (f.Failed()) f.message = path + ": " + f.message;
  return f;
}

// Where the entries stop short of the file's end, the sysop learns why.
void NoteEndMarker(ModerateOutput& output, const EntryCount& count, const std::string& path) {
  if (count.stop == count.size) return;
  output.Err(path + ": the entries end at the end marker (0x1A) at byte " +
             std::to_string(count.stop) + "; the " +
             Plural(count.size - count.stop, "byte", "bytes") +
             " from it on are no entries and stay as they are\n");
}

using TakeEntry = std::function<Failure(const StreamedEntry&)>;

// Hands `take` the entries the choice takes (all of them without one) but
// the first `skip` of them, reading from the file's start; the count of
// all.
Failure ForChosen(platform::Files& files, platform::FileHandle h, const EntryChoice* choice,
                  uint64_t skip, EntryCount& count, const TakeEntry& take) {
  count = {};
  EntryStream stream(files, h, choice != nullptr ? std::string_view(choice->text) : "");
  StreamedEntry entry;
  uint64_t chosen = 0;
  while (stream.Next(entry)) {
    ++count.entries;
    if (choice != nullptr && !choice->Takes(entry)) continue;
    if (++chosen <= skip) continue;
    ++count.taken;
    if (Failure f = take(entry); f.Failed()) return f;
  }
  count.stop = stream.Stop();
  count.size = stream.Size();
  if (stream.code() != 0) {
    return Fail(ExitCode::kFileFailure, "cannot read it: " + CodeMeaning(stream.code()));
  }
  return {};
}

Failure ShowChosen(platform::Files& files, platform::FileHandle h, const EntryChoice& choice,
                   ShownEntries& shown, EntryCount& count) {
  return ForChosen(files, h, &choice, 0, count, [&](const StreamedEntry& entry) {
    shown.Show(entry);
    return Failure{};
  });
}

Failure CannotRead(const std::string& path, uint16_t code) {
  return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
}

// The call log for list --log, open in `log`; nothing, after a note, when
// there is none.
Failure OpenCallLog(const ModerateOptions& options, std::string_view logVariable, ReadOnlyFile& log,
                    std::string& logPath, ModerateOutput& output) {
  logPath = CallLogPath(options, logVariable);
  if (logPath.empty()) {
    output.Err("PELNIX_LOG=none: no call log is kept; the entries are listed without calls\n");
    return {};
  }
  Failure f = log.Open(logPath);
  if (f.code == ExitCode::kNotFound) {
    output.Err(logPath + ": no call log there yet; the entries are listed without calls\n");
    return {};
  }
  return f;
}

// The listing: every entry, those holding the --match text, the newest N
// of them (--last), each with its calls (--log).
Failure ListEntries(platform::Files& files, const ModerateOptions& options, ShownAs as,
                    std::string_view logVariable, const std::string& path, ModerateOutput& output) {
  ReadOnlyFile file;
  if (Failure f = file.Open(path); f.Failed()) return f;
  const EntryChoice choice = EntryChoice::Of(options);
  const EntryChoice* chosen = options.match ? &choice : nullptr;
  uint64_t skip = 0;
  if (options.last) {
    if (Failure f = CountBeforeLast(files, file.fd, choice.text, *options.last, skip); f.Failed()) {
      return OnFile(f, path);
    }
    if (uint16_t code = files.Seek(file.fd, 0); code != 0) return CannotRead(path, code);
  }
  ShownEntries shown(output, as);
  ReadOnlyFile log;
  std::string logPath;
  std::optional<LoggedEntries> logged;
  if (options.log) {
    if (Failure f = OpenCallLog(options, logVariable, log, logPath, output); f.Failed()) return f;
    if (log.fd >= 0) logged.emplace(files, log.fd, logPath, shown);
  }
  EntryCount count;
  Failure logFailure;
  Failure f = ForChosen(files, file.fd, chosen, skip, count, [&](const StreamedEntry& entry) {
    if (logged) return logFailure = logged->Add(entry);
    shown.Show(entry);
    return Failure{};
  });
  if (logFailure.Failed()) return logFailure;
  if (f.Failed()) return OnFile(f, path);
  if (logged) {
    if (Failure done = logged->Finish(); done.Failed()) return done;
  }
  shown.Flush();
  NoteEndMarker(output, count, path);
  return {};
}

// What a removal would take (--dry-run).
Failure ShowRemoval(platform::Files& files, const ModerateOptions& options, ShownAs as,
                    const std::string& path, ModerateOutput& output) {
  ReadOnlyFile file;
  if (Failure f = file.Open(path); f.Failed()) return f;
  ShownEntries shown(output, as);
  EntryCount count;
  const EntryChoice choice = EntryChoice::Of(options);
  if (Failure f = CheckChoice(files, file.fd, choice, count); f.Failed()) return OnFile(f, path);
  if (uint16_t code = files.Seek(file.fd, 0); code != 0) return CannotRead(path, code);
  if (Failure f = ShowChosen(files, file.fd, choice, shown, count); f.Failed()) {
    return OnFile(f, path);
  }
  shown.Flush();
  output.Err(path + ": " + Plural(count.taken, "entry", "entries") +
             " would go (--dry-run: nothing was changed)\n");
  NoteEndMarker(output, count, path);
  return {};
}

// The removal, chosen on the bytes as read under the lock; what went is
// shown once the new file is in place.
Failure RemoveEntries(platform::Files& files, const ModerateOptions& options, ShownAs as,
                      const std::string& path, ModerateOutput& output) {
  const EntryChoice choice = EntryChoice::Of(options);
  EntryCount removed;
  FileEdit edit;
  edit.check = [&](platform::FileHandle old) {
    EntryCount count;
    return OnFile(CheckChoice(files, old, choice, count), path);
  };
  edit.write = [&](platform::FileHandle scan, platform::FileHandle copy,
                   platform::FileHandle next) {
    return OnFile(CopyWithout(files, scan, copy, next, choice), path);
  };
  edit.done = [&](platform::FileHandle old) {
    // The removal is done: what went is shown where it can be.
    try {
      ShownEntries shown(output, as);
      ShowChosen(files, old, choice, shown, removed);
    } catch (const std::bad_alloc&) {
      output.Err(kToolPrefix + path + ": out of memory: the removed entries are not shown\n");
    }
  };
  bool replaced = false;
  Failure f = RewriteFile(files, path, edit, replaced);
  if (replaced) output.Err(path + ": " + Plural(removed.taken, "entry", "entries") + " removed\n");
  return f;
}

Failure Run(platform::Files& files, const ModerateOptions& options, ShownAs as,
            std::string_view logVariable, ModerateOutput& output) {
  std::string path;
  if (Failure f = FindEntriesFile(files, options, path); f.Failed()) return f;
  if (options.action == ModerateAction::kList) {
    return ListEntries(files, options, as, logVariable, path, output);
  }
  if (options.dryRun) return ShowRemoval(files, options, as, path, output);
  return RemoveEntries(files, options, as, path, output);
}

}  // namespace

int RunModerate(platform::Files& files, const std::vector<std::string_view>& args,
                bool utf8Terminal, std::string_view logVariable, ModerateOutput& output) {
  Failure f;
  try {
    ModerateOptions options;
    f = ParseModerateOptions(args, options);
    if (!f.Failed()) {
      ShownAs as = options.shown.value_or(utf8Terminal ? ShownAs::kUtf8 : ShownAs::kEscaped);
      f = Run(files, options, as, logVariable, output);
    }
  } catch (const std::bad_alloc&) {
    // Only before a rename: the new file went with the objects that held
    // it, and the entries file is as it was.
    f = Fail(ExitCode::kFileFailure, "out of memory: the file is as it was");
  }
  if (f.Failed()) {
    output.Err(kToolPrefix + f.message + "\n");
    if (f.code == ExitCode::kBadCommandLine) output.Err("See pelnix-moderate --help.\n");
  }
  return static_cast<int>(f.code);
}

}  // namespace moderate
