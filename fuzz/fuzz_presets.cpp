// Preset files and lines: any bytes must load without a crash or UB, and
// every loaded entry must be a terminated name within its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/preset_list.h"

namespace {
std::string TempPath()
{
    static const std::string path = "/tmp/tovela-fuzz-presets-" + std::to_string(getpid()) + ".txt";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PresetEntry entry{};
    ParsePresetLine(text.c_str(), &entry);

    FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const int count = ReadPresetFile(TempPath());
    if (count < 0 || count > kMaxPresets) std::abort();
    for (int i = 0; i < count; ++i) {
        if (std::memchr(g_presets[i].name, '\0', sizeof g_presets[i].name) == nullptr) std::abort();
    }
    return 0;
}
