#pragma once
// Descriptors and whole reads and writes of files. No toolkit here.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tovela::sys {

// A descriptor that is closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);
    // Closes now and reports whether the close itself succeeded (errno
    // tells why not): a full disk may show only here.
    bool Close();

private:
    int m_fd = -1;
};

// Writes all of `bytes`, going on after interruptions; false with errno set
// on failure.
bool WriteAll(int fd, std::string_view bytes);

// Reads at most `limit` bytes of the regular file at `path` into `out`.
// Anything else (a FIFO, a device, a socket, a folder) counts as missing:
// false, and opening it never blocks.
bool ReadRegularFile(const std::string& path, size_t limit, std::string* out);

// Whether the user may write the file or folder at `path` (following links).
// Root is held to the write bits as its owner, group or anyone else would
// be: a file or folder made read-only says it is not to be changed.
bool MayWrite(const std::string& path);
// The same for `name` in the open folder `dir` whose status is `st`: 0 when
// the user may write it, else why not (EROFS on a read-only mount, EACCES).
int WriteRefusal(int dir, const std::string& name, const struct stat& st);

// The process's file creation mask, read without changing it.
mode_t CurrentUmask();

}  // namespace tovela::sys
