#include "platform/system/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system/folder_lock.h"
#include "platform/system/save_target.h"

namespace tovela::sys {

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer;
    return writer.Open(path) && writer.Write(bytes) && writer.Commit();
}

bool AtomicFileWriter::Fail(int error)
{
    if (m_error == 0) m_error = error;
    Abort();
    return false;
}

bool AtomicFileWriter::Refuse(Refusal refusal, std::string path, int error)
{
    m_refusal = refusal;
    m_refusedPath = std::move(path);
    return Fail(error);
}

bool AtomicFileWriter::Open(const std::string& path)
{
    Abort();
    m_error = 0;
    m_refusal = Refusal::None;
    m_refusedPath.clear();
    SaveTarget target;
    std::string link;
    if (const int error = FindSaveTarget(path, &target, &link); error != 0) {
        return link.empty() ? Fail(error) : Refuse(Refusal::PlantedLink, link, error);
    }
    m_dir = std::move(target.folder);
    m_name = target.name;
    const std::string shown = target.folderPath + m_name;

    const bool locked = LockFolder(m_dir.Get()) != FolderLock::Busy;
    struct stat old {};
    m_exists = fstatat(m_dir.Get(), m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!m_exists && errno != ENOENT) return Fail(errno);
    // The target may bear a temporary's name, as may the input: the sweep
    // spares both.
    std::vector<FileId> spare = m_spare;
    if (m_exists) spare.push_back({old.st_dev, old.st_ino});
    if (locked) RemoveStaleTemps(m_dir.Get(), spare);
    if (m_exists) {
        if (!S_ISREG(old.st_mode)) return Refuse(Refusal::NotRegular, shown, EEXIST);
        if (IsPlanted(target, old.st_uid)) return Refuse(Refusal::PlantedFile, shown, EACCES);
        if (const int refusal = WriteRefusal(m_dir.Get(), m_name, old); refusal != 0) return Fail(refusal);
        m_uid = old.st_uid;
        m_gid = old.st_gid;
        m_mode = old.st_mode & 07777;
    } else {
        m_mode = 0666 & ~CurrentUmask();
    }

    // Until it is complete the temporary is the user's alone.
    m_file = CreateTemp(m_dir.Get(), m_name, m_mode & 0600, &m_temp);
    if (!m_file.Valid()) {
        m_temp.clear();
        return Fail(errno);
    }
    m_tempPath = target.folderPath + m_temp;
    return true;
}

void AtomicFileWriter::SpareFromSweep(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) == 0) m_spare.push_back({st.st_dev, st.st_ino});
}

bool AtomicFileWriter::Write(std::string_view bytes)
{
    if (!m_file.Valid()) return Fail(m_error != 0 ? m_error : EBADF);
    return WriteAll(m_file.Get(), bytes) || Fail(errno);
}

bool AtomicFileWriter::Commit()
{
    if (!m_file.Valid()) return Fail(m_error != 0 ? m_error : EBADF);
    // Owner first: changing it clears set-id bits the mode then restores.
    if (m_exists && (m_uid != geteuid() || m_gid != getegid())) (void)!fchown(m_file.Get(), m_uid, m_gid);
    if (fchmod(m_file.Get(), m_mode) != 0) return Fail(errno);
    if (fsync(m_file.Get()) != 0) return Fail(errno);
    if (!m_file.Close()) return Fail(errno);
    if (renameat(m_dir.Get(), m_temp.c_str(), m_dir.Get(), m_name.c_str()) != 0) return Fail(errno);
    m_temp.clear();
    m_tempPath.clear();
    // Without this a power cut could bring the old file back. Some file
    // systems cannot sync a folder at all (EINVAL), and a folder the user
    // may not list is open only to pass through (EBADF); neither is a
    // failure: the shell's save could not sync it either.
    const bool synced = fsync(m_dir.Get()) == 0 || errno == EINVAL || errno == EBADF;
    if (!synced && m_error == 0) m_error = errno;
    m_dir.Reset();
    return synced;
}

void AtomicFileWriter::Abort()
{
    m_file.Reset();
    if (m_dir.Valid() && !m_temp.empty()) unlinkat(m_dir.Get(), m_temp.c_str(), 0);
    m_dir.Reset();  // also ends the folder lock
    m_temp.clear();
    m_tempPath.clear();
}

}  // namespace tovela::sys
