// Preset files and lines: any bytes must load without a crash or UB, and
// every loaded entry must be a terminated name within its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "store/preset_list.h"

namespace {
// The file lives in memory only: nothing is left behind, even when the
// fuzzer is killed or stops at a finding.
int MemoryFile()
{
    static const int fd = memfd_create("tovela-fuzz-presets", MFD_CLOEXEC);
    return fd;
}
std::string MemoryFilePath() { return "/proc/self/fd/" + std::to_string(MemoryFile()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PresetEntry entry{};
    ParsePresetLine(text.c_str(), &entry);

    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const int count = ReadPresetFile(MemoryFilePath());
    if (count < 0 || count > kMaxPresets) std::abort();
    for (int i = 0; i < count; ++i) {
        if (std::memchr(g_presets[i].name, '\0', sizeof g_presets[i].name) == nullptr) std::abort();
    }
    return 0;
}
