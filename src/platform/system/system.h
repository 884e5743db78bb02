#pragma once
// Operating-system services the program relies on: its own path, folder
// creation, safe file replacement, the local calendar date, code page 932.
// No toolkit here.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tovela::sys {

// Full path of the running executable, or empty when it cannot be found.
std::string GetModuleFileName();
// Tests run the program's code from a temporary folder: this path then stands
// in for the executable's. Empty restores the real one.
void OverrideModuleFileName(const std::string& path);

enum class FolderResult { Created, AlreadyExists, Failed };
FolderResult CreateFolder(const std::string& path);

// Reads at most `limit` bytes of the regular file at `path` into `out`.
// Anything else (a FIFO, a device, a socket, a folder) counts as missing:
// false, and opening it never blocks.
bool ReadRegularFile(const std::string& path, size_t limit, std::string* out);

// Whether the user may write the file or folder at `path` (following links).
// Root is held to the write bits as its owner, group or anyone else would
// be: a file or folder made read-only says it is not to be changed.
bool MayWrite(const std::string& path);

// Replaces the file at `path` with `bytes` atomically (temporary file
// beside the target, fsync, rename, folder fsync), following a symbolic
// link to its target, keeping an existing file's mode and, where the user
// may set it, its owner (a new file gets 0666 less the umask), refusing
// when the user could not write the existing file (as MayWrite judges it)
// or when that is no regular file. In a shared sticky folder (/tmp, a group
// share) a link is followed only when the user or the folder's owner made
// it, as the kernel itself follows links there. False on any failure; the
// old file is then unchanged, except when only the folder's sync after the
// rename failed.
// Saves into one folder take turns (flock on the folder), waiting at most
// kFolderLockWaitMs for another holder and then going on without the lock.
// Temporaries are named by AtomicTempName; the next save into the folder
// removes those of saves whose process has ended.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
inline constexpr int kFolderLockWaitMs = 2000;
// The temporary a save by process `owner` uses for a target named `name`:
// ".~tovela-<pid>-<serial>~" and as much of the name as fits in the
// longer of the name's own length and 64 bytes.
std::string AtomicTempName(const std::string& name, pid_t owner, unsigned serial);
// Whether `name` has the form AtomicTempName gives.
bool IsAtomicTempName(const std::string& name);

// Marks `folder` as used by this process for as long as it runs (a shared
// lock on the folder, released when the process ends however it ends).
// Used: another running process had already marked it. Free: none had.
// Unknown: the file system cannot tell. Marking another folder releases
// the one before.
enum class FolderUse { Free, Used, Unknown };
FolderUse ClaimFolder(const std::string& folder);

// WriteFileAtomically for content that arrives in pieces: the same
// temporary name, checks, links, mode, owner, syncs and folder lock (held
// until Commit or Abort), so a long run into a folder makes other saves
// there wait. Nothing at `path` changes before Commit; Abort, a failure or
// the destructor removes only the temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter() { Abort(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    bool Write(std::string_view bytes);
    bool Commit();
    void Abort();
    // errno of the first failure; EACCES also when the user could not
    // write the existing file.
    int Error() const { return m_error; }
    // The target exists and is no regular file (a folder, a device, a pipe).
    bool TargetNotRegular() const { return m_notRegular; }
    // The temporary file while open, as a path (for a signal handler that
    // must remove it); "" otherwise.
    const std::string& TemporaryPath() const { return m_tempPath; }

private:
    bool Fail(int error);
    int m_dir = -1;
    int m_file = -1;
    int m_error = 0;
    bool m_notRegular = false;
    std::string m_name;
    std::string m_temp;
    std::string m_tempPath;
};

// Folder part of a path, with its trailing slash ("" when there is none).
std::string FolderOf(const std::string& path);
// File name without folder and extension: the program's title.
std::string TitleOf(const std::string& path);

// Seconds since the epoch; replaceable so tests can fix the clock.
int64_t CurrentTime();
void OverrideClock(std::function<int64_t()> clock);

struct CalendarDate {
    int year;   // e.g. 2024
    int month;  // 1..12
    int day;    // 1..31
};
// Local calendar date of `t`; false when the conversion fails.
bool LocalDate(int64_t t, CalendarDate* out);

bool IsValidUtf8(std::string_view text);

// Checks UTF-8 fed in pieces that may cut a character in two.
class Utf8Validator {
public:
    void Feed(std::string_view bytes);
    // Valid so far, and no character left unfinished.
    bool Valid() const { return m_valid && m_pending.empty(); }

private:
    bool m_valid = true;
    std::string m_pending;
};
// Converts code page 932 (Shift-JIS) bytes to UTF-8; bytes it cannot map
// become U+FFFD.
std::string Cp932ToUtf8(std::string_view text);
// The same, but false (and `out` unspecified) at the first byte sequence
// that is no code page 932 character, a cut-off one at the end included.
bool Cp932ToUtf8Exact(std::string_view text, std::string* out);

} // namespace tovela::sys
