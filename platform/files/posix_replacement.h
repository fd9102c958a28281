// A file replaced as a whole on POSIX (posix_replacement.cpp), for the
// Files seam's kReplace: the new text goes into a new file beside the old
// one (beside a link's target), which is synced and renamed over it, so a
// reader sees the old file or the new one and never a part. The new file is
// named for the file it replaces and for this process, `.NAME.pelnix-new.PID`,
// so that a run killed before its rename leaves a name that the next run
// recognises and removes once that process is gone; on every other way out
// the restore hooks remove it at once.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/files/file_failure.h"

namespace platform {

struct Replacement {
  std::string target;     // the file that is replaced: the link's target for a link
  std::string temporary;  // the new file, until it is renamed or removed
};

// The new file for the file that `path` leads to, created with the old
// file's owner, group and mode (a missing file's new one as a created file
// gets them), and its descriptor; -1 where a replacement cannot serve and
// the file is to be written in place: the name leads to something that is
// not an ordinary file or that this process could not open for writing, to
// a file with more than one name (a rename would part them), through a link
// that leads nowhere, or the directory takes no new file or the new file
// cannot keep the owner, group, mode or extended attributes. Stale new files of this name from
// runs that are gone are removed first.
int CreateReplacement(const std::string& path, Replacement& replacement);

// Syncs the new file, renames it over the target and syncs the directory,
// then closes the descriptor. 0, or the errno of the step that failed, with
// `failed` telling which; the new file is then removed and the old one
// stays as it was.
int CommitReplacement(int fd, const Replacement& replacement, FileAction& failed);

// Closes the descriptor and removes the new file: the old one stays.
void DropReplacement(int fd, const Replacement& replacement);

// Gives the new file open on fd the owner, group and mode of the old file
// that `old` describes, and checks that it has them (a chmod may drop the
// set-group-ID bit without failing); false when it cannot keep them. Every
// program that puts a new file in an old one's place keeps them so.
bool KeepOwnerAndMode(int fd, const struct stat& old);

// Gives the new file open on fd every extended attribute of the old file
// open on oldFd, its ACLs among them (they are attributes too), and no
// other (an ACL it took from the directory's default goes), then checks
// that it has exactly those, byte for byte, and still the old file's owner,
// group and mode. Called after KeepOwnerAndMode: a chmod after the ACL
// would rewrite its mask. True on a file system that keeps no attributes;
// false when the new file cannot have them (an attribute this user may not
// set, or one the file system refuses).
bool KeepExtendedAttributes(int fd, int oldFd, const struct stat& old);

}  // namespace platform
