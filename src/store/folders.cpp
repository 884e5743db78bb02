/*
 * Decides which folder the program saves into and which folders it reads from, going by the
 * executable's folder, the environment and whether the copy counts as installed. IsInstalledCopy
 * picks between the `work` folder beside the executable and the per-user folder. PrepareSaveFolder
 * creates the chosen folder. ReadFolders lists that same save folder first (when it exists), so
 * FindReadableFile finds what was last saved before any fallback folder.
 */
#include "store/folders.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/system/system.h"

namespace {

// Strips every trailing slash, so "/usr/bin/" gives "/usr/bin" and "/" gives "", to which callers
// then append their own "/...".
std::string WithoutSlash(std::string folder)
{
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string RealPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result, which is freed below; when it fails, for
    // example for a folder that does not exist, the path is compared as written.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder counts when it exists and takes files.
bool Writable(const std::string& folder) { return IsFolder(folder) && tovela::sys::MayWrite(folder); }

std::string BesideFolder(const std::string& programFolder) { return programFolder + "work/"; }

}  // namespace

bool IsInstalledCopy(const std::string& programFolder)
{
    const std::string folder = WithoutSlash(programFolder);
    if (folder.empty()) return false;
    const std::string name = folder.substr(tovela::sys::FolderOf(folder).size());
    // Only an exact name of "bin" counts here.
    if (name == "bin") return true;
#ifdef TOVELA_INSTALL_BINDIR
    // Both sides are resolved, so a symlinked or differently spelled install folder still matches.
    return RealPath(folder) == RealPath(TOVELA_INSTALL_BINDIR);
#else
    return false;
#endif
}

std::string UserConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // For example, XDG_CONFIG_HOME "/cfg/" gives "/cfg/tovela/"; a relative value is ignored and
    // HOME is tried instead.
    if (xdg && xdg[0] == '/') return WithoutSlash(xdg) + "/tovela/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithoutSlash(home) + "/.config/tovela/";
    return {};
}

std::string PrepareSaveFolder(const std::string& programFolder)
{
    if (!IsInstalledCopy(programFolder)) {
        const std::string beside = BesideFolder(programFolder);
        // Root, too, leaves a program folder without write bits alone.
        if (!IsFolder(beside) && tovela::sys::MayWrite(programFolder.empty() ? "." : programFolder))
            tovela::sys::CreateFolder(beside);
        // When `work` could not be made or cannot be written, the per-user folder below is used
        // instead.
        if (Writable(beside)) return beside;
    }
    const std::string user = UserConfigFolder();
    if (user.empty()) return {};
    // Its parent (~/.config) may be missing on a fresh account.
    tovela::sys::CreateFolder(tovela::sys::FolderOf(WithoutSlash(user)));
    // The result rests on the Writable test that follows, not on these two calls.
    tovela::sys::CreateFolder(user);
    return Writable(user) ? user : std::string();
}

std::vector<std::string> ReadFolders(const std::string& programFolder, bool systemWide)
{
    const bool installed = IsInstalledCopy(programFolder);
    const std::string beside = BesideFolder(programFolder);
    // A writable `work` is the save folder, so it is the only folder read and a per-user file is
    // then never seen.
    if (!installed && Writable(beside)) return {beside};
    std::vector<std::string> folders;
    const std::string user = UserConfigFolder();
    if (!user.empty()) folders.push_back(user);
    // A read-only `work` comes after the per-user folder, where saves go.
    if (!installed) folders.push_back(beside);
    if (installed && systemWide) {
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        // An unset or empty variable falls back to "/etc/xdg".
        std::string list = dirs && dirs[0] ? dirs : "/etc/xdg";
        size_t start = 0;
        // Using `<=` lets the entry after the last colon be read: "/etc/xdg:/opt/c/" yields
        // "/etc/xdg/tovela/" then "/opt/c/tovela/", and start reaching size + 1 ends the loop;
        // empty entries are skipped.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            const std::string dir = list.substr(start, end - start);
            // Relative entries are invalid by the XDG rules and ignored.
            if (!dir.empty() && dir[0] == '/') folders.push_back(WithoutSlash(dir) + "/tovela/");
            start = end + 1;
        }
    }
    return folders;
}

std::string FindReadableFile(const std::string& programFolder, const std::string& name, bool systemWide)
{
    for (const std::string& folder : ReadFolders(programFolder, systemWide))
        if (IsRegularFile(folder + name)) return folder + name;
    return {};
}

std::string FindPresetFile()
{
    const std::string exe = tovela::sys::GetModuleFileName();
    // An unknown executable path gives an empty program folder, so `work` is then looked for
    // relative to the current folder.
    return FindReadableFile(exe.empty() ? std::string() : tovela::sys::FolderOf(exe), "preset.txt", true);
}
