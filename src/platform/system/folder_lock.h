#pragma once
// Locks on folders: saves into one folder take turns, and a running copy of
// the program marks the folder it works in. No toolkit here.

#include <string>

namespace tovela::sys {

// How long a save waits for another holder of its folder's lock before it
// goes on without it.
inline constexpr int kFolderLockWaitMs = 2000;

enum class FolderLock { Held, Busy, Unsupported };
// Takes the lock by which saves into the open folder `dir` take turns,
// waiting at most kFolderLockWaitMs; it ends when `dir` is closed.
FolderLock LockFolder(int dir);

// Marks `folder` as used by this process for as long as it runs (a shared
// lock on the folder, released when the process ends however it ends).
// Used: another running process had already marked it. Free: none had.
// Unknown: the file system cannot tell. Marking another folder releases
// the one before.
enum class FolderUse { Free, Used, Unknown };
FolderUse ClaimFolder(const std::string& folder);

}  // namespace tovela::sys
