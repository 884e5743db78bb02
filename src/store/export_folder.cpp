#include "store/export_folder.h"

#include <string_view>
#include <system_error>
#include <filesystem>

#include "platform/system/system.h"
#include "store/folders.h"

namespace {

const char* const kStateName = "tovela.state";
constexpr std::string_view kKey = "export_folder=";
// A path longer than any file system allows is no folder of ours.
constexpr size_t kMaxStateBytes = 8192;

}  // namespace

std::string LoadExportFolder(const std::string& programFolder)
{
    const std::string path = FindReadableFile(programFolder, kStateName, false);
    std::string bytes;
    if (path.empty() || !tovela::sys::ReadRegularFile(path, kMaxStateBytes, &bytes)) return {};
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        std::string folder(line.substr(kKey.size()));
        if (folder.empty() || folder.front() != '/') return {};
        if (folder.back() != '/') folder += '/';
        std::error_code error;
        return std::filesystem::is_directory(folder, error) ? folder : std::string();
    }
    return {};
}

bool SaveExportFolder(const std::string& folder, const std::string& saveFolder)
{
    // A line feed in a folder name would end the line early: such a folder
    // is simply not kept.
    if (saveFolder.empty() || folder.empty() || folder.find('\n') != std::string::npos) return false;
    return tovela::sys::WriteFileAtomically(saveFolder + kStateName, std::string(kKey) + folder + "\n");
}
