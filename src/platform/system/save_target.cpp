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

bool IsPlanted(const struct stat& folder, uid_t owner)
{
    return IsSharedStickyFolder(folder) && owner != geteuid() && owner != folder.st_uid;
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

bool StartAt(const std::string& path, SaveTarget* target)
{
    const bool root = !path.empty() && path[0] == '/';
    target->folder.Reset(open(root ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    target->folderPath = root ? "/" : "";
    return target->folder.Valid();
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

} // namespace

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
            target->name = name;
            return 0;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > 40) return ELOOP;
            struct stat folder {};
            if (fstat(target->folder.Get(), &folder) != 0) return errno;
            if (IsPlanted(folder, st.st_uid)) {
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
        if (last) {
            target->name = name;
            return 0;
        }
        const int next = openat(target->folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return errno;
        target->folder.Reset(next);
        target->folderPath += name + "/";
    }
    return EISDIR;  // "/" alone, or only "." names
}

}  // namespace tovela::sys
