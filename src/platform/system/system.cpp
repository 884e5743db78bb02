#include "platform/system/system.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovela::sys {

namespace {
std::string g_moduleOverride;
std::function<int64_t()> g_clock;
} // namespace

std::string GetModuleFileName()
{
    if (!g_moduleOverride.empty()) return g_moduleOverride;
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

void OverrideModuleFileName(const std::string& path) { g_moduleOverride = path; }

FolderResult CreateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0) return FolderResult::Created;
    return errno == EEXIST ? FolderResult::AlreadyExists : FolderResult::Failed;
}

namespace {

// A folder others may write into but not rename or remove one's files in
// (/tmp, a group share): a name there may have been put by someone else.
bool IsSharedStickyFolder(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

// The file a chain of symbolic links finally names (which need not exist
// yet); false on a loop, an unreadable link, or a link in a shared sticky
// folder that neither the user nor the folder's owner made. The kernel
// refuses to follow such links itself; reading them here must not undo that.
bool ResolveLinks(std::string path, std::string* out)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            *out = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *out = path;
            return true;
        }
        struct stat folder {};
        const std::string folderPath = FolderOf(path);
        if (stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) != 0) return false;
        if (IsSharedStickyFolder(folder) && st.st_uid != geteuid() && st.st_uid != folder.st_uid) return false;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return false;
        const std::string link(buf.data(), static_cast<size_t>(n));
        path = link[0] == '/' ? link : folderPath + link;
    }
    return false;
}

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

bool MayWriteAt(int dir, const std::string& name, const struct stat& st)
{
    if (faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if (geteuid() != 0) return true;
    // Root may write anything; the file's own bits still say whether its
    // owner meant it to be replaced, so root reads them as anyone else would.
    if (st.st_uid == 0) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Closes now and reports whether the close itself succeeded.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace

bool ReadRegularFile(const std::string& path, size_t limit, std::string* out)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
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

bool MayWrite(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && MayWriteAt(AT_FDCWD, path, st);
}

namespace {

// --- Temporary names: one rule for every atomic save ------------------------

const char kTempMark[] = ".~tovela-";
// A temporary is never longer than its target, nor than this, so it fits
// wherever the target does on any file system that takes names this long.
const size_t kTempRoom = 64;

// The longest start of `text` of at most `bytes` bytes that cuts no UTF-8
// character in two.
std::string Head(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

// The owner's pid of a temporary name, or 0 when `name` is none of ours:
// kTempMark, decimal pid, '-', decimal serial, '~', then anything.
pid_t TempOwner(const std::string& name)
{
    const size_t mark = sizeof kTempMark - 1;
    if (name.compare(0, mark, kTempMark) != 0) return 0;
    size_t i = mark;
    long long pid = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < mark + 10; ++i) pid = pid * 10 + (name[i] - '0');
    if (i == mark || i >= name.size() || name[i] != '-' || pid <= 0 || pid > INT_MAX) return 0;
    const size_t serial = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == serial || i >= name.size() || name[i] != '~') return 0;
    return static_cast<pid_t>(pid);
}

// Removes the temporaries of saves whose process has ended (killed in the
// middle of a save). Only names of our own pattern are touched, never a
// user's file, and never one whose saving process still runs.
void RemoveStaleTemps(int dir)
{
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* list = fdopendir(fd);
    if (!list) {
        close(fd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = readdir(list)) {
        const std::string name = e->d_name;
        const pid_t owner = TempOwner(name);
        if (owner == 0 || owner == getpid()) continue;
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (kill(owner, 0) != 0 && errno == ESRCH) stale.push_back(name);
    }
    closedir(list);
    for (const std::string& name : stale) unlinkat(dir, name.c_str(), 0);
}

// Creates this save's temporary beside `name` (never an existing file, never
// through a link); -1 on failure.
int CreateTemp(int dir, const std::string& name, std::string* temp)
{
    for (unsigned serial = 0; serial < 100; ++serial) {
        *temp = AtomicTempName(name, getpid(), serial);
        const int fd = openat(dir, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// --- Taking turns: the folder lock --------------------------------------------

enum class FolderLock { Held, Busy, Unsupported };

// Saves into one folder take turns through flock on the folder. Any program
// may hold that lock as long as it likes, so the wait is bounded and polled
// (signal handlers keep running); past it the save goes on without the
// lock. That is safe: every save writes a temporary of its own name and the
// rename is atomic either way; only the sweep of stale temporaries waits
// for the lock.
FolderLock LockFolder(int dir)
{
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(dir, LOCK_EX | LOCK_NB) == 0) return FolderLock::Held;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FolderLock::Unsupported;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= kFolderLockWaitMs) return FolderLock::Busy;
        const timespec step{0, 20 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

} // namespace

std::string AtomicTempName(const std::string& name, pid_t owner, unsigned serial)
{
    const std::string mark = kTempMark + std::to_string(owner) + "-" + std::to_string(serial) + "~";
    const size_t room = std::max(name.size(), kTempRoom);
    return mark + Head(name, room > mark.size() ? room - mark.size() : 0);
}

bool IsAtomicTempName(const std::string& name) { return TempOwner(name) != 0; }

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

bool AtomicFileWriter::Open(const std::string& path)
{
    Abort();
    m_error = 0;
    m_notRegular = false;
    std::string target;
    if (!ResolveLinks(path, &target)) return Fail(errno != 0 ? errno : ELOOP);
    const std::string folder = FolderOf(target);
    m_name = target.substr(folder.size());
    if (m_name.empty() || m_name == "." || m_name == "..") return Fail(EISDIR);

    // Names are taken relative to the folder, so a target path near the
    // system's path limit still works.
    m_dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) return Fail(errno);
    if (LockFolder(m_dir) != FolderLock::Busy) RemoveStaleTemps(m_dir);

    struct stat old {};
    bool exists = false;
    if (fstatat(m_dir, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        m_notRegular = !S_ISREG(old.st_mode);
        if (m_notRegular) return Fail(EEXIST);
        if (!MayWriteAt(m_dir, m_name, old)) return Fail(EACCES);
        exists = true;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    std::string temp;
    m_file = CreateTemp(m_dir, m_name, &temp);
    if (m_file < 0) return Fail(errno);
    m_temp = temp;
    m_tempPath = folder + temp;
    if (exists) {
        // Owner first: changing it clears set-id bits the mode then restores.
        if (old.st_uid != geteuid() || old.st_gid != getegid())
            (void)!fchown(m_file, old.st_uid, old.st_gid);
        if (fchmod(m_file, old.st_mode & 07777) != 0) return Fail(errno);
    }
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes)
{
    if (m_file < 0) return Fail(m_error != 0 ? m_error : EBADF);
    return WriteAll(m_file, bytes) || Fail(errno);
}

bool AtomicFileWriter::Commit()
{
    if (m_file < 0) return Fail(m_error != 0 ? m_error : EBADF);
    if (fsync(m_file) != 0) return Fail(errno);
    const int file = m_file;
    m_file = -1;
    if (close(file) != 0) return Fail(errno);
    if (renameat(m_dir, m_temp.c_str(), m_dir, m_name.c_str()) != 0) return Fail(errno);
    m_temp.clear();
    m_tempPath.clear();
    // Without this a power cut could bring the old file back. Some file
    // systems cannot sync a folder at all (EINVAL); that is no failure.
    const bool synced = fsync(m_dir) == 0 || errno == EINVAL;
    if (!synced && m_error == 0) m_error = errno;
    close(m_dir);
    m_dir = -1;
    return synced;
}

void AtomicFileWriter::Abort()
{
    if (m_file >= 0) close(m_file);
    m_file = -1;
    if (m_dir >= 0) {
        if (!m_temp.empty()) unlinkat(m_dir, m_temp.c_str(), 0);
        close(m_dir);  // also ends the folder lock
    }
    m_dir = -1;
    m_temp.clear();
    m_tempPath.clear();
}

namespace {

struct ClaimedFolder {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};
ClaimedFolder g_claimed;

} // namespace

FolderUse ClaimFolder(const std::string& folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FolderUse::Unknown;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return FolderUse::Unknown;
    }
    if (g_claimed.fd >= 0 && g_claimed.dev == st.st_dev && g_claimed.ino == st.st_ino) {
        close(fd);
        return FolderUse::Free;
    }
    if (g_claimed.fd >= 0) close(g_claimed.fd);
    g_claimed = {};
    // Open-file-description locks: a read lock per running copy, tied to
    // this descriptor (no other open or close of the folder drops it), and
    // independent of the flock by which saves take turns.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        close(fd);
        return FolderUse::Unknown;
    }
    struct flock mine {};
    mine.l_type = F_RDLCK;
    mine.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &mine) != 0) {
        close(fd);
        return FolderUse::Unknown;
    }
    g_claimed = {fd, st.st_dev, st.st_ino};
    return probe.l_type == F_UNLCK ? FolderUse::Free : FolderUse::Used;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TitleOf(const std::string& path)
{
    std::string name = path.substr(FolderOf(path).size());
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

int64_t CurrentTime()
{
    if (g_clock) return g_clock();
    return static_cast<int64_t>(std::time(nullptr));
}

void OverrideClock(std::function<int64_t()> clock) { g_clock = std::move(clock); }

bool LocalDate(int64_t t, CalendarDate* out)
{
    if (t < static_cast<int64_t>(LLONG_MIN / 2) || t > static_cast<int64_t>(LLONG_MAX / 2)) return false;
    const time_t tt = static_cast<time_t>(t);
    struct tm parts {};
    if (localtime_r(&tt, &parts) == nullptr) return false;
    // tm_year + 1900 must fit an int.
    if (parts.tm_year > INT_MAX - 1900) return false;
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->day = parts.tm_mday;
    return true;
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        if (i + static_cast<size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

void Utf8Validator::Feed(std::string_view bytes)
{
    if (!m_valid) return;
    std::string text = m_pending;
    text.append(bytes);
    m_pending.clear();
    // Hold back an unfinished character at the end for the next piece.
    size_t cut = text.size();
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > back) cut = text.size() - back;
        break;
    }
    m_pending = text.substr(cut);
    m_valid = IsValidUtf8(std::string_view(text).substr(0, cut));
}

std::string Cp932ToUtf8(std::string_view text)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    std::vector<char> buf(4 * text.size() + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), static_cast<size_t>(o - buf.data()));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An unmappable or cut-off byte: mark it and go on with the next.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool Cp932ToUtf8Exact(std::string_view text, std::string* out)
{
    out->clear();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char buf[4096];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool ok = true;
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out->append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

} // namespace tovela::sys
