#include "platform/system/folder_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/files.h"

namespace tovela::sys {

// Saves into one folder take turns through flock on the folder. Any program
// may hold that lock as long as it likes, so the wait is bounded and polled
// (signal handlers keep running); past it the save goes on without the
// lock. That is safe: every save writes a temporary of its own name and the
// rename is atomic either way; only the sweep of stale temporaries waits
// for the lock.
FolderLock LockFolder(int dir)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(dir, LOCK_EX | LOCK_NB) == 0) return FolderLock::Held;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FolderLock::Unsupported;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= kFolderLockWaitMs) return FolderLock::Busy;
        const timespec step{0, 20 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

namespace {

struct ClaimedFolder {
    UniqueFd fd;
    dev_t dev = 0;
    ino_t ino = 0;
};
ClaimedFolder g_claimed;

}  // namespace

FolderUse ClaimFolder(const std::string& folder)
{
    UniqueFd fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return FolderUse::Unknown;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return FolderUse::Unknown;
    if (g_claimed.fd.Valid() && g_claimed.dev == st.st_dev && g_claimed.ino == st.st_ino) return FolderUse::Free;
    g_claimed = {};
    // Open-file-description locks: a read lock per running copy, tied to
    // this descriptor (no other open or close of the folder drops it), and
    // independent of the flock by which saves take turns.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd.Get(), F_OFD_GETLK, &probe) != 0) return FolderUse::Unknown;
    struct flock mine {};
    mine.l_type = F_RDLCK;
    mine.l_whence = SEEK_SET;
    if (fcntl(fd.Get(), F_OFD_SETLK, &mine) != 0) return FolderUse::Unknown;
    g_claimed = {std::move(fd), st.st_dev, st.st_ino};
    return probe.l_type == F_UNLCK ? FolderUse::Free : FolderUse::Used;
}

}  // namespace tovela::sys
