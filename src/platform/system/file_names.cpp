/*
 * Finds the executable's path, from /proc/self/exe unless overridden, makes folders and splits
 * paths into folder and title.
 */
#include "platform/system/file_names.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovela::sys {

namespace {
std::string g_moduleOverride;
}  // namespace

std::string GetModuleFileName()
{
    if (!g_moduleOverride.empty()) return g_moduleOverride;
    std::vector<char> buf(4096);
    // readlink adds no terminator, so its returned length sizes the string; failure gives an empty
    // path.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

void OverrideModuleFileName(const std::string& path) { g_moduleOverride = path; }

FolderResult CreateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0) return FolderResult::Created;
    // EEXIST, whatever kind of entry already exists, counts as AlreadyExists.
    return errno == EEXIST ? FolderResult::AlreadyExists : FolderResult::Failed;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // The slash is kept: "a/b.txt" gives "a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TitleOf(const std::string& path)
{
    std::string name = path.substr(FolderOf(path).size());
    const auto dot = name.rfind('.');
    // dot > 0 keeps names like ".cfg" whole; "a.b.txt" gives "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace tovela::sys
