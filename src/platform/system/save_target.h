#pragma once
// Where a save lands: the path walked a name at a time, links followed as
// the kernel follows them, with the rules of shared sticky folders (/tmp, a
// group share) that another user may have planted names in. No toolkit here.

#include <string>
#include <sys/stat.h>

#include "platform/system/files.h"

namespace tovela::sys {

// A folder others may write into but not rename or remove one's files in:
// a name there may have been put by someone else.
bool IsSharedStickyFolder(const struct stat& folder);

struct SaveTarget {
    // The folder the file is in (or will be): open for reading where the
    // user may list it (for the folder lock, the sweep and its sync), else
    // only to pass through.
    UniqueFd folder;
    std::string folderPath;  // that folder as a path, with its trailing slash
    std::string name;        // the file's name in it
    // Whether names in `folder` may have been planted: it is a shared sticky
    // folder, or a folder another user made inside one (on the way down);
    // then only the user's names and those of `trusted` (the sticky
    // folder's owner) are followed or written over.
    bool guarded = false;
    uid_t trusted = 0;
};

// Whether a name owned by `owner` in the folder of `target` was put there by
// someone the user must not follow or write over: neither the user nor the
// shared folder's owner (the kernel's protected_symlinks and
// protected_regular, carried into the folders others made there).
bool IsPlanted(const SaveTarget& target, uid_t owner);

// Finds the file a save to `path` writes: 0, or errno with `refusedLink`
// naming a planted link (EPERM), which is never followed, whether it names
// the file or a folder on the way. Folders on the way need only let the
// user pass (search permission), as for the shell.
int FindSaveTarget(const std::string& path, SaveTarget* target, std::string* refusedLink);

}  // namespace tovela::sys
