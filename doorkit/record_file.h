// Record files: a file read in whole records of a fixed size straight into a
// field. Opened read-write, as the host's record files are; every failure is
// left in PendingIoError, and a read that gets less than a record sets 100.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_text.h"
#include "platform/codec/dos_name.h"

struct RecordFile {
  platform::DosName name;
  std::size_t recordSize = 0;
  int handle = -1;
  bool open = false;
};

void AssignRecordFile(RecordFile& file, const ShortText& name, std::size_t recordSize);
void OpenRecordFile(RecordFile& file);
void ReadRecord(RecordFile& file, uint8_t* record);
void CloseRecordFile(RecordFile& file);
