// Record files: the host's fixed-size records, read whole into a field. The
// file is opened read-write, so a file the door may not write is refused as
// the host would refuse it; every failure goes to PendingIoError and is
// reported by the caller's next CheckIo.
#include "doorkit/record_file.h"

#include "common/ansi.h"
#include "common/io_error.h"
#include "platform/seam/platform.h"

namespace {

constexpr uint16_t kShortRecord = 100;
constexpr uint16_t kFileNotOpen = 103;

using platform::TheFiles;

}  // namespace

void AssignRecordFile(RecordFile& file, const ShortText& name, std::size_t recordSize) {
  file.name = platform::DosName(name.View());
  file.recordSize = recordSize;
  file.handle = -1;
  file.open = false;
}

void OpenRecordFile(RecordFile& file) {
  platform::OpenResult opened = TheFiles().Open(file.name.View(), platform::OpenMode::kReadWrite);
  if (opened.code != 0) {
    PendingIoError = opened.code;
    file.handle = -1;
    file.open = false;
    return;
  }
  file.handle = opened.handle;
  file.open = true;
}

// Asks for exactly one record; the operating system may hand it over in
// pieces, so the read goes on until the record is whole or the file ends.
void ReadRecord(RecordFile& file, uint8_t* record) {
  if (!file.open) {
    PendingIoError = kFileNotOpen;
    return;
  }
  std::size_t got = 0;
  while (got < file.recordSize) {
    platform::IoResult r = TheFiles().Read(file.handle, record + got, file.recordSize - got);
    if (r.code != 0) {
      PendingIoError = r.code;
      return;
    }
    if (r.count == 0) break;
    got += r.count;
  }
  if (got < file.recordSize) {
    PendingIoError = kShortRecord;
    // The operating system saw no failure, so the report's reason is ours.
    ShortText why = "holds ";
    why.Append(NumToText(static_cast<int64_t>(got)));
    why.Append(" bytes, shorter than its ");
    why.Append(NumToText(static_cast<int64_t>(file.recordSize)));
    why.Append("-byte record");
    TheFiles().NoteFailure(file.handle, kShortRecord, why.View());
  }
}

void CloseRecordFile(RecordFile& file) {
  if (!file.open) {
    PendingIoError = kFileNotOpen;
    return;
  }
  uint16_t code = TheFiles().Close(file.handle);
  file.handle = -1;
  file.open = false;
  SetIoError(code);
}
