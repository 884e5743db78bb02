// Eight hundred calculations with a paint after each: drawing objects and
// heap must stay flat. Drawing objects are counted exactly, and the
// sanitizer build's leak check sees any block lost; the heap's peaks catch
// what is kept and never let go of (an unbounded cache of label widths
// outgrows the 256 KiB the bounded ones may swing within these runs).
#include <algorithm>
#include <malloc.h>

#include "app/app_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime, which replaces malloc's own counters.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

namespace {

TEST_F(AppTest, ManyCalculationsStayFlat)
{
    Open();
    CGraphView& graph = *m_dlg->Graph();
    Bitmap screen(560, 343);
    CDC dc(&screen);
    const char* totals[] = {"100", "4321.5", "0.001", "1e6", "-3"};
    const char* ratios[] = {"1", "0.9", "0", "2.5", "0.01"};
    constexpr int kRuns = 800, kWindow = 100;
    Type(1003, "2000");
    int objectsAtStart = 0;
    size_t firstPeak = 0, lastPeak = 0;
    for (int i = 0; i < kRuns; ++i) {
        Type(1011, std::to_string(2011 + i % 40));
        Type(1013, std::to_string(1 + i % 28));
        Type(1018, std::to_string(2011 + (i * 7) % 90));
        Type(1017, totals[i % 5]);
        Type(1010, ratios[(i / 5) % 5]);
        Click(IDC_CALC);
        graph.Paint(dc);
        if (i == kWindow) objectsAtStart = GdiLiveObjectCount();
        if (i >= kWindow && i < 2 * kWindow) firstPeak = std::max(firstPeak, HeapInUse());
        if (i >= kRuns - kWindow) lastPeak = std::max(lastPeak, HeapInUse());
    }
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(GdiLiveObjectCount(), objectsAtStart);
    // Bounded caches (text shapes, label cells) come and go; growth beyond
    // them would be a leak.
    EXPECT_LE(lastPeak, firstPeak + 256 * 1024) << "first " << firstPeak << ", last " << lastPeak;
    RecordProperty("heap_first_window_peak", std::to_string(firstPeak));
    RecordProperty("heap_last_window_peak", std::to_string(lastPeak));
    std::printf("heap in use: peak %zu bytes over runs 100-199, %zu over the last 100\n", firstPeak, lastPeak);
}

}  // namespace
