// Settings records: decoding any bytes is safe, a whole record is refused only
// for a wrong size field or a real that is not finite, and a decoded record
// encodes back to the very bytes it came from.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/settings_file.h"

namespace {

bool FiniteReal(const uint8_t* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);  // little-endian, as the file and this machine
    return std::isfinite(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SettingsRecord record;
    if (!DecodeSettings(data, size, &record)) {
        const bool whole =
            size >= kSettingsRecordSize && data[0] == 104 && data[1] == 0 && data[2] == 0 && data[3] == 0;
        if (whole && FiniteReal(data + 80) && FiniteReal(data + 88) && FiniteReal(data + 96)) std::abort();
        return 0;
    }
    const auto bytes = EncodeSettings(record);
    if (std::memcmp(bytes.data(), data, kSettingsRecordSize) != 0) std::abort();
    return 0;
}
