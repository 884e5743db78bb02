// Settings records: decoding any bytes is safe, and a decoded record encodes
// back to the very bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SettingsRecord record;
    if (!DecodeSettings(data, size, &record)) {
        if (size >= kSettingsRecordSize && data[0] == 104 && data[1] == 0 && data[2] == 0 && data[3] == 0) std::abort();
        return 0;
    }
    const auto bytes = EncodeSettings(record);
    if (std::memcmp(bytes.data(), data, kSettingsRecordSize) != 0) std::abort();
    return 0;
}
