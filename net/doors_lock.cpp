// DoorsLock of doors_lock.h. The lock is the one every door takes for its
// save, on the open file description; a rewrite by the moderating tool
// renames a new file over the name while holding it, so the name is looked
// at again once the lock is had, and a file that lost its name is let go.
#include "net/doors_lock.h"

#include "common/io_error.h"
#include "common/whole_file.h"

DoorsLock::DoorsLock() : bound_(platform::ThePlatform().files), files_(*bound_) {
  platform::ThePlatform().files = &files_;
}

DoorsLock::~DoorsLock() {
  Release();
  platform::ThePlatform().files = bound_;
}

void DoorsLock::Release() {
  if (!file_.open) return;
  files_.held = -1;
  platform::TheFiles().Unlock(file_.handle);
  CloseEntriesFile(file_);
  TakeIoError();
}

bool DoorsLock::Take(const std::string& path, std::string& fault) {
  Release();
  path_ = path;
  for (;;) {
    TakeIoError();
    NameEntriesFile(file_, ShortText(path));
    OpenEntriesFile(file_);
    if (uint16_t code = TakeIoError(); code != 0) {
      if (file_.open) CloseEntriesFile(file_);
      TakeIoError();
      fault = path + ": " + CodeMeaning(code);
      return false;
    }
    if (uint16_t code = platform::TheFiles().Lock(file_.handle); code != 0) {
      CloseEntriesFile(file_);
      TakeIoError();
      fault = path + ": the doors' lock cannot be had: " + CodeMeaning(code);
      return false;
    }
    if (platform::TheFiles().CheckName(file_.handle, file_.name.View()) ==
        platform::NameCheck::kSameFile) {
      files_.held = file_.handle;
      return true;
    }
    platform::TheFiles().Unlock(file_.handle);
    CloseEntriesFile(file_);
  }
}

bool DoorsLock::ReadAll(std::string& bytes, std::string& fault) {
  platform::Files& files = platform::TheFiles();
  uint16_t code = files.Seek(file_.handle, 0);
  if (code == 0) code = ReadToEnd(files, file_.handle, bytes);
  if (code == 0) return true;
  fault = path_ + ": cannot read it: " + CodeMeaning(code);
  return false;
}
