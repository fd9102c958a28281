// RunModerate of moderate_run.h: list, remove and its dry run, each
// reading the entries file a piece at a time (entry_stream.h).
#include "moderate/moderate_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "common/short_text.h"
#include "common/shown_text.h"
#include "common/whole_file.h"
#include "moderate/entries_location.h"
#include "moderate/entry_removal.h"
#include "moderate/entry_stream.h"
#include "moderate/file_rewrite.h"
#include "moderate/last_entries.h"
#include "moderate/moderate_failure.h"
#include "moderate/moderate_options.h"

namespace moderate {

namespace {

// Entries shown on standard output, gathered into pieces of a bounded size.
class ShownEntries {
 public:
  ShownEntries(ModerateOutput& output, ShownAs as) : output_(output), as_(as) {}
  ~ShownEntries() { Flush(); }
  ShownEntries(const ShownEntries&) = delete;
  ShownEntries& operator=(const ShownEntries&) = delete;

  // "N<tab>TEXT", and the note for a text cut to what the picker shows.
  void Show(const StreamedEntry& entry) {
    text_ += std::to_string(entry.number);
    text_ += '\t';
    text_ += ShownText(entry.head, as_);
    if (entry.Length() > ShortText::kMaxLength) {
      text_ += "\t(" + std::to_string(entry.Length()) + " characters, shown cut to the " +
               std::to_string(ShortText::kMaxLength) + " the picker shows)";
    }
    text_ += '\n';
    if (text_.size() >= 65536) Flush();
  }
  void Flush() {
    if (!text_.empty()) output_.Out(text_);
    text_.clear();
  }

 private:
  ModerateOutput& output_;
  ShownAs as_;
  std::string text_;
};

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

// Shows the entries the choice takes (all of them without one) from the
// entry numbered `first` on, reading from the file's start; the count of
// all.
Failure ShowChosen(platform::Files& files, platform::FileHandle h, const EntryChoice* choice,
                   ShownEntries& shown, EntryCount& count, uint64_t first = 1) {
  count = {};
  EntryStream stream(files, h, choice != nullptr ? std::string_view(choice->text) : "");
  StreamedEntry entry;
  while (stream.Next(entry)) {
    ++count.entries;
    if (entry.number < first) continue;
    if (choice != nullptr && !choice->Takes(entry)) continue;
    ++count.taken;
    shown.Show(entry);
  }
  count.stop = stream.Stop();
  count.size = stream.Size();
  if (stream.code() != 0) {
    return Fail(ExitCode::kFileFailure, "cannot read it: " + CodeMeaning(stream.code()));
  }
  return {};
}

// A descriptor to read the file without the lock, as the picker reads.
class ReadOnly {
 public:
  Failure Open(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return {};
    ExitCode code = errno == ENOENT ? ExitCode::kNotFound : ExitCode::kFileFailure;
    return Fail(code, path + ": " + std::strerror(errno));
  }
  ~ReadOnly() {
    if (fd >= 0) close(fd);
  }

  int fd = -1;
};

// The listing, or what a removal would take (--dry-run).
Failure ShowEntries(platform::Files& files, const ModerateOptions& options, ShownAs as,
                    const std::string& path, ModerateOutput& output) {
  ReadOnly file;
  if (Failure f = file.Open(path); f.Failed()) return f;
  ShownEntries shown(output, as);
  EntryCount count;
  if (options.action == ModerateAction::kList) {
    uint64_t first = 1;
    if (options.last) {
      if (Failure f = FirstOfLast(files, file.fd, *options.last, first); f.Failed()) {
        return OnFile(f, path);
      }
      if (uint16_t code = files.Seek(file.fd, 0); code != 0) {
        return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
      }
    }
    if (Failure f = ShowChosen(files, file.fd, nullptr, shown, count, first); f.Failed()) {
      return OnFile(f, path);
    }
  } else {
    const EntryChoice choice = EntryChoice::Of(options);
    if (Failure f = CheckChoice(files, file.fd, choice, count); f.Failed()) return OnFile(f, path);
    if (uint16_t code = files.Seek(file.fd, 0); code != 0) {
      return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
    }
    if (Failure f = ShowChosen(files, file.fd, &choice, shown, count); f.Failed()) {
      return OnFile(f, path);
    }
    shown.Flush();
    output.Err(path + ": " + Plural(count.taken, "entry", "entries") +
               " would go (--dry-run: nothing was changed)\n");
  }
  shown.Flush();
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
      ShowChosen(files, old, &choice, shown, removed);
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
            ModerateOutput& output) {
  std::string path;
  if (Failure f = FindEntriesFile(files, options, path); f.Failed()) return f;
  if (options.action == ModerateAction::kList || options.dryRun) {
    return ShowEntries(files, options, as, path, output);
  }
  return RemoveEntries(files, options, as, path, output);
}

}  // namespace

int RunModerate(platform::Files& files, const std::vector<std::string_view>& args,
                bool utf8Terminal, ModerateOutput& output) {
  Failure f;
  try {
    ModerateOptions options;
    f = ParseModerateOptions(args, options);
    if (!f.Failed()) {
      ShownAs as = options.shown.value_or(utf8Terminal ? ShownAs::kUtf8 : ShownAs::kEscaped);
      f = Run(files, options, as, output);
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
