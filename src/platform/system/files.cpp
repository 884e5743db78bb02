#include "platform/system/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tovela::sys {

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
}

bool UniqueFd::Close() { return close(Release()) == 0; }

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that takes nothing would take nothing forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadRegularFile(const std::string& path, size_t limit, std::string* out)
{
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out->clear();
    std::vector<char> buf(64 * 1024);
    while (out->size() < limit) {
        const ssize_t n = read(fd.Get(), buf.data(), std::min(buf.size(), limit - out->size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out->append(buf.data(), static_cast<size_t>(n));
    }
    return true;
}

namespace {

bool InGroup(gid_t gid)
{
    if (gid == getegid()) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

}  // namespace

int WriteRefusal(int dir, const std::string& name, const struct stat& st)
{
    if (faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (geteuid() != 0) return 0;
    // Root may write anything; the file's own bits still say whether its
    // owner meant it to be replaced, so root reads them as anyone else would.
    mode_t bit = S_IWOTH;
    if (st.st_uid == 0) bit = S_IWUSR;
    else if (InGroup(st.st_gid)) bit = S_IWGRP;
    return (st.st_mode & bit) != 0 ? 0 : EACCES;
}

bool MayWrite(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && WriteRefusal(AT_FDCWD, path, st) == 0;
}

mode_t CurrentUmask()
{
    // umask() itself can only be read by setting it, which another thread
    // creating a file at that moment would feel.
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = umask(077);
    umask(mask);
    return mask;
}

}  // namespace tovela::sys
