// Fuzzes the picker's whole run on the fake platform with files in memory:
// an arbitrary settings file (the settings reader) and an arbitrary entries
// file, stored under the name the settings give (or as standard input for
// an empty name), so that most runs get past the names.
//
// Input: byte 0 is the settings file's length, then the settings file, a
// byte whose bit 0 makes the entries file missing, then the entries file.
//
// Checked against the models: the run ends with exit code 0; a missing
// entries file gives its 0xFE message and no display file; otherwise the
// display file holds the colour and cursor sequences of the settings' last
// three lines and one line of the entries file (none for an empty file), the
// console announces a number from 1 to the models' line count and echoes the
// settings and that line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "fuzz/models.h"
#include "picker/picker_main.h"
#include "platform/codec/dos_name.h"
#include "testing/command_line.h"
#include "testing/fake_platform.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "PickerMain: %s\n", what);
  std::abort();
}

// A name as a text file uses it.
std::string FileName(const std::string& line) {
  return std::string(platform::DosName(line).View());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string settings(rest.substr(0, data[0]));
  rest.remove_prefix(settings.size());
  // The byte after the settings: bit 0 set, the entries file is missing.
  const bool missingFlag = !rest.empty() && (rest[0] & 1);
  std::string entries(rest.empty() ? rest : rest.substr(1));

  fuzz::TextModel settingsModel{settings, 0, true};
  const std::string displayName = FileName(settingsModel.Line());
  const std::string entriesName = FileName(settingsModel.Line());
  uint8_t numbers[3];
  for (uint8_t& n : numbers)
    n = static_cast<uint8_t>(fuzz::ModelNumberLine(settingsModel.Line()).value);
  const bool entriesMissing = missingFlag && !entriesName.empty();
  platform::FakePlatform fake;
  // Names that are the same file as another make the run read what it
  // wrote; a name with a directory in it names a file in a directory that
  // is not there.
  for (const std::string& name : {displayName, entriesName}) {
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return 0;
  }
  if (fake.disk.SameName(displayName, entriesName) ||
      fake.disk.SameName(displayName, "pelnix.set") ||
      fake.disk.SameName(entriesName, "pelnix.set")) {
    return 0;
  }

  fake.disk.Put("pelnix.set", settings);
  if (entriesName.empty()) {
    fake.files.input = entries;
  } else if (!entriesMissing) {
    fake.disk.Put(entriesName, entries);
  }
  platform::SetCommandLineText("");
  PendingIoError = 0;
  OpenConsole(platform::kStandardError);

  std::optional<int> ended = platform::RunToEnd([] { PickerMain(); });
  if (!ended || *ended != 0) Fail("the run did not end with exit code 0");
  const std::string& console = fake.files.errors;
  if (entriesMissing) {
    if (console != "\xfe error with pelnix.dat \r\n") Fail("no message for a missing file");
    if (!displayName.empty() && fake.disk.Exists(displayName)) Fail("a display file created");
    return 0;
  }

  std::vector<std::string> lines;
  fuzz::TextModel entriesModel{entries};
  while (!entriesModel.AtEnd()) lines.push_back(entriesModel.Line());

  const std::string display =
      displayName.empty() ? fake.files.output : fake.disk.Contents(displayName);
  std::string sequences = fuzz::ModelGotoXY(numbers[0], numbers[1]);
  if (numbers[2] < 16) sequences = fuzz::ModelColor(numbers[2], 0) + sequences;
  std::size_t at = display.find(sequences);
  if (at == std::string::npos || (numbers[2] < 16 && at != 0)) {
    Fail("the display file does not start with its sequences");
  }
  const std::string shown = display.substr(at + sequences.size());

  const std::string prefix = "Getting Number ";
  const std::string count = " Of " + std::to_string(lines.size());
  std::size_t countAt = console.find(count);
  if (!console.starts_with(prefix) || countAt == std::string::npos) Fail("a wrong announcement");
  const unsigned long chosen = std::stoul(console.substr(prefix.size(), countAt - prefix.size()));
  // Standard input is not read again: the second pass goes on where the
  // first one's reads stopped, which the model does not follow.
  const bool fromInput = entriesName.empty();
  if (shown.size() > 255) Fail("a line longer than 255 shown");
  if (lines.empty()) {
    if (chosen != 0 || (!fromInput && !shown.empty())) Fail("an empty file showed a line");
  } else {
    if (chosen < 1 || chosen > lines.size()) Fail("a number beyond the lines");
    if (!fromInput && shown != lines[chosen - 1]) {
      Fail("the display file shows another line than announced");
    }
  }
  const std::string echo =
      std::to_string(numbers[0]) + std::to_string(numbers[1]) + std::to_string(numbers[2]) + shown;
  if (!console.ends_with(echo)) Fail("the console's echo differs");
  return 0;
}
