#include "platform/system/save_target.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tovela::sys {

bool IsSharedStickyFolder(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

bool IsPlanted(const SaveTarget& target, uid_t owner)
{
    return target.guarded && owner != geteuid() && owner != target.trusted;
}

namespace {

// Appends the names of `path` to `names`, in order, or in front of them.
void SplitInto(const std::string& path, std::deque<std::string>* names, bool front)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (front) names->insert(names->begin(), parts.begin(), parts.end());
    else names->insert(names->end(), parts.begin(), parts.end());
}

// Folders on the way are opened only to pass through: one the user may
// search but not list (0711, a 1733 drop box) is no obstacle.
const int kPassThrough = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The guard of names in `folder`, entered from the folder the walk was in.
// A folder another user made in a shared sticky folder is no safer than the
// sticky folder itself: its maker may plant anything in it. A sticky folder
// inside keeps the outer trust unless the user or a trusted owner made it.
void Enter(const struct stat& folder, SaveTarget* target)
{
    const bool trusted = !target->guarded || folder.st_uid == geteuid() || folder.st_uid == target->trusted;
    if (IsSharedStickyFolder(folder)) {
        if (trusted) target->trusted = folder.st_uid;
        target->guarded = true;
    } else if (trusted) {
        target->guarded = false;
    }
}

// The guard of the folder `target` is in, from the folders above it, top
// down: a walk that starts in the working folder or climbs ".." never came
// down through them.
bool GuardFromAbove(SaveTarget* target)
{
    std::vector<struct stat> chain(1);
    if (fstat(target->folder.Get(), &chain[0]) != 0) return false;
    UniqueFd here(openat(target->folder.Get(), "..", kPassThrough));
    for (int depth = 0; here.Valid() && depth < 4096; ++depth) {
        struct stat st {};
        if (fstat(here.Get(), &st) != 0) return false;
        if (st.st_dev == chain.back().st_dev && st.st_ino == chain.back().st_ino) break;  // "/"
        chain.push_back(st);
        here.Reset(openat(here.Get(), "..", kPassThrough));
    }
    if (!here.Valid()) return false;
    target->guarded = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Enter(*it, target);
    return true;
}

bool StartAt(const std::string& path, SaveTarget* target)
{
    const bool root = !path.empty() && path[0] == '/';
    target->folder.Reset(open(root ? "/" : ".", kPassThrough));
    target->folderPath = root ? "/" : "";
    return target->folder.Valid() && GuardFromAbove(target);
}

// The file's name found. Its folder is opened for reading where the user
// may list it, for the folder lock, the sweep and the folder's sync.
int Found(const std::string& name, SaveTarget* target)
{
    target->name = name;
    const int readable = openat(target->folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) target->folder.Reset(readable);
    return 0;
}

// Reads the link `name` in the folder of `target` into `text`.
bool ReadLink(const SaveTarget& target, const std::string& name, std::string* text)
{
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = readlinkat(target.folder.Get(), name.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return false;
    text->assign(buf.data(), static_cast<size_t>(n));
    return true;
}

}  // namespace

int FindSaveTarget(const std::string& path, SaveTarget* target, std::string* refusedLink)
{
    // A name ending in a slash names a folder, never a file to write.
    if (path.empty()) return ENOENT;
    if (path.back() == '/') return EISDIR;
    std::deque<std::string> names;
    SplitInto(path, &names, false);
    if (!StartAt(path, target)) return errno;
    // Names are taken one at a time relative to an open folder, so a path
    // near the system's path limit still works and nothing is swapped
    // between a check and its use.
    for (int links = 0; !names.empty();) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (last && (name == "." || name == "..")) return EISDIR;
        if (name == ".") continue;
        struct stat st {};
        if (fstatat(target->folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) return errno;
            return Found(name, target);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > 40) return ELOOP;
            if (IsPlanted(*target, st.st_uid)) {
                *refusedLink = target->folderPath + name;
                return EPERM;
            }
            std::string link;
            if (!ReadLink(*target, name, &link)) return errno != 0 ? errno : ELOOP;
            SplitInto(link, &names, true);
            if (link[0] == '/' && !StartAt(link, target)) return errno;
            if (names.empty()) return EISDIR;  // a link to "/"
            continue;
        }
        if (last) return Found(name, target);
        const int next = openat(target->folder.Get(), name.c_str(), kPassThrough | O_NOFOLLOW);
        if (next < 0) return errno;
        target->folder.Reset(next);
        target->folderPath += name + "/";
        if (name == "..") {
            if (!GuardFromAbove(target)) return errno;
        } else {
            struct stat entered {};
            if (fstat(next, &entered) != 0) return errno;
            Enter(entered, target);
        }
    }
    return EISDIR;  // "/" alone, or only "." names
}

}  // namespace tovela::sys
