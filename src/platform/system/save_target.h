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
// Whether a name owned by `owner` in such a folder was put there by someone
// the user must not follow or write over: neither the user nor the
// folder's owner (the kernel's protected_symlinks and protected_regular).
bool IsPlanted(const struct stat& folder, uid_t owner);

struct SaveTarget {
    UniqueFd folder;         // the folder the file is in (or will be)
    std::string folderPath;  // that folder as a path, with its trailing slash
    std::string name;        // the file's name in it
};

// Finds the file a save to `path` writes: 0, or errno with `refusedLink`
// naming a link planted in a shared sticky folder (EPERM), which is never
// followed, whether it names the file or a folder on the way.
int FindSaveTarget(const std::string& path, SaveTarget* target, std::string* refusedLink);

} // namespace tovela::sys
