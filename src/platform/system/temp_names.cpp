#include "platform/system/temp_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovela::sys {

namespace {

const char kTempMark[] = ".~tovela-";
// A temporary is never longer than its target, nor than this, so it fits
// wherever the target does on any file system that takes names this long.
const size_t kTempRoom = 64;
// The largest process id Linux can give (PID_MAX_LIMIT on 64-bit systems).
const long long kPidLimit = 4194304;

// The longest start of `text` of at most `bytes` bytes that cuts no UTF-8
// character in two.
std::string Head(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

// Reads a decimal as to_string writes it (no sign, no leading zero) of at
// most `maxDigits` digits at `*i`.
bool ReadDecimal(const std::string& s, size_t* i, size_t maxDigits, long long* value)
{
    const size_t start = *i;
    *value = 0;
    while (*i < s.size() && *i - start < maxDigits && s[*i] >= '0' && s[*i] <= '9')
        *value = *value * 10 + (s[(*i)++] - '0');
    const size_t digits = *i - start;
    return digits > 0 && !(digits > 1 && s[start] == '0');
}

// The owner's pid of a temporary name, or 0 when `name` is none of ours:
// kTempMark, pid, '-', serial, '~', then a part of the target's name.
pid_t TempOwner(const std::string& name)
{
    const size_t mark = sizeof kTempMark - 1;
    if (name.compare(0, mark, kTempMark) != 0) return 0;
    size_t i = mark;
    long long pid = 0, serial = 0;
    if (!ReadDecimal(name, &i, 7, &pid) || pid <= 0 || pid > kPidLimit) return 0;
    if (i >= name.size() || name[i++] != '-') return 0;
    if (!ReadDecimal(name, &i, 10, &serial) || serial > UINT_MAX) return 0;
    if (i + 1 >= name.size() || name[i] != '~') return 0;
    return static_cast<pid_t>(pid);
}

unsigned RandomNumber()
{
    unsigned value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
    // No entropy yet (early boot): the clock still differs from a guess.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(now.tv_sec) * 2654435761u;
}

long long PidMax()
{
    long long value = 0;
    if (FILE* f = std::fopen("/proc/sys/kernel/pid_max", "re")) {
        if (std::fscanf(f, "%lld", &value) != 1) value = 0;
        std::fclose(f);
    }
    return value > 0 && value <= kPidLimit ? value : kPidLimit;
}

}  // namespace

std::string AtomicTempName(const std::string& name, pid_t owner, unsigned serial)
{
    const std::string mark = kTempMark + std::to_string(owner) + "-" + std::to_string(serial) + "~";
    const size_t room = std::max(name.size(), kTempRoom);
    return mark + Head(name, room > mark.size() ? room - mark.size() : 0);
}

bool IsAtomicTempName(const std::string& name) { return TempOwner(name) != 0; }

UniqueFd CreateTemp(int dir, const std::string& name, mode_t mode, std::string* temp)
{
    // The first serials in turn, then at random: anyone may plant names of
    // this form in a shared folder, but not every one of them.
    for (unsigned attempt = 0; attempt < 200; ++attempt) {
        const unsigned serial = attempt < 100 ? attempt : 100 + RandomNumber() % (UINT_MAX - 100);
        *temp = AtomicTempName(name, getpid(), serial);
        UniqueFd fd(openat(dir, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.Valid() || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

void RemoveStaleTemps(int dir, const std::vector<FileId>& spare)
{
    UniqueFd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return;
    DIR* list = fdopendir(fd.Get());
    if (!list) return;
    fd.Release();  // closedir closes it
    const long long pidMax = PidMax();
    std::vector<std::string> stale;
    while (const dirent* e = readdir(list)) {
        const std::string name = e->d_name;
        const pid_t owner = TempOwner(name);
        if (owner == 0 || owner == getpid() || owner >= pidMax) continue;
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A temporary has one name and its saver's owner; anything else is
        // someone's file that only looks like one.
        if (st.st_uid != geteuid() || st.st_nlink != 1) continue;
        if (std::any_of(spare.begin(), spare.end(),
                        [&](const FileId& f) { return f.dev == st.st_dev && f.ino == st.st_ino; }))
            continue;
        if (kill(owner, 0) != 0 && errno == ESRCH) stale.push_back(name);
    }
    closedir(list);
    for (const std::string& name : stale) unlinkat(dir, name.c_str(), 0);
}

}  // namespace tovela::sys
