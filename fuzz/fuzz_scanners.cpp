// The data exchange's scanners: whatever is typed, a taken integer is the
// text's value and a taken real is finite and prints back to itself.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t i = 0;
    if (ScanInt(text, &i)) {
        int32_t again = 0;
        if (!ScanInt(std::to_string(i), &again) || again != i) std::abort();
    }
    double d = 0;
    if (ScanReal(text, &d)) {
        if (!std::isfinite(d)) std::abort();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        double again = 0;
        if (!ScanReal(buf, &again) || again != d) std::abort();
    }
    return 0;
}
