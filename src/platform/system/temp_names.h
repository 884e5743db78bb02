#pragma once
// The temporaries of atomic saves: their names, their creation, and the
// sweep of those a killed save left behind. No toolkit here.

#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/system/files.h"

namespace tovela::sys {

// The temporary a save by process `owner` uses for a target named `name`:
// ".~tovela-<pid>-<serial>~" and as much of the name as fits in the
// longer of the name's own length and 64 bytes.
std::string AtomicTempName(const std::string& name, pid_t owner, unsigned serial);
// Whether `name` has the form AtomicTempName gives.
bool IsAtomicTempName(const std::string& name);

// Creates this process's temporary for `name` in the folder `dir` with
// `mode` (less the umask), never an existing file, never through a link. A
// name someone else took is passed over for another: invalid with errno
// set only when creating fails for another reason.
UniqueFd CreateTemp(int dir, const std::string& name, mode_t mode, std::string* temp);

// A file as the system knows it, whatever its names.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

// Removes from the folder `dir` the temporaries of this user's saves whose
// process has ended (killed in the middle of a save). Never another user's
// file, never a name with a second link, never one whose save still runs,
// never one of the files in `spare` (the input being read, the target:
// a name of this form may be a lab's file all the same).
void RemoveStaleTemps(int dir, const std::vector<FileId>& spare);

}  // namespace tovela::sys
