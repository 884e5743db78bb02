#pragma once
// Safe file replacement: a temporary beside the target, then a rename. No
// toolkit here.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/temp_names.h"

namespace tovela::sys {

// Replaces the file at `path` with `bytes` atomically (temporary file
// beside the target, fsync, rename, folder fsync), following a symbolic
// link to its target, keeping an existing file's mode and, where the user
// may set it, its owner (a new file gets 0666 less the umask), refusing
// when the user could not write the existing file (as MayWrite judges it)
// or when that is no regular file. False on any failure; the old file is
// then unchanged, except when only the folder's sync after the rename
// failed.
// Shared sticky folders (/tmp, a group share), where others may plant
// names: a link there, to the file or to a folder on the way, is followed
// only when the user or the folder's owner made it, and a file there is
// replaced only when one of them owns it, as the kernel itself rules when
// it opens names there.
// The temporary is readable by no one but the user (at most 0600, and no
// more than the file's final mode) until it is complete; it takes the final
// owner and mode just before the rename.
// Saves into one folder take turns (LockFolder). The next save into a
// folder removes the temporaries this user's killed saves left there.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// WriteFileAtomically for content that arrives in pieces: the same
// temporary name, checks, links, mode, owner, syncs and folder lock (held
// until Commit or Abort), so a long run into a folder makes other saves
// there wait. Nothing at `path` changes before Commit; Abort, a failure or
// the destructor removes only the temporary file.
class AtomicFileWriter {
public:
    // Why Open refused a target, beyond what Error() says.
    enum class Refusal {
        None,
        NotRegular,   // the target exists and is no regular file
        PlantedFile,  // another user's file in a shared sticky folder
        PlantedLink,  // another user's link in a shared sticky folder
    };

    AtomicFileWriter() = default;
    ~AtomicFileWriter() { Abort(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Keeps the file open at `fd` (the input being read) from the sweep of
    // stale temporaries in Open, should its name look like one.
    void SpareFromSweep(int fd);
    bool Open(const std::string& path);
    bool Write(std::string_view bytes);
    bool Commit();
    void Abort();
    // errno of the first failure; EACCES also when the user could not
    // write the existing file, EROFS on a read-only mount.
    int Error() const { return m_error; }
    Refusal Refused() const { return m_refusal; }
    // The name Refused() is about: the file, or the link, as a path.
    const std::string& RefusedPath() const { return m_refusedPath; }
    bool TargetNotRegular() const { return m_refusal == Refusal::NotRegular; }
    // The temporary file while open, as a path, and as its folder's
    // descriptor and its name there (for a signal handler that must remove
    // it); "" and -1 otherwise.
    const std::string& TemporaryPath() const { return m_tempPath; }
    int TemporaryFolder() const { return m_temp.empty() ? -1 : m_dir.Get(); }
    const std::string& TemporaryName() const { return m_temp; }

private:
    bool Fail(int error);
    bool Refuse(Refusal refusal, std::string path, int error);
    UniqueFd m_dir;
    UniqueFd m_file;
    int m_error = 0;
    Refusal m_refusal = Refusal::None;
    std::string m_refusedPath;
    bool m_exists = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    mode_t m_mode = 0;  // final mode of the file
    std::string m_name;
    std::string m_temp;
    std::string m_tempPath;
    std::vector<FileId> m_spare;
};

}  // namespace tovela::sys
