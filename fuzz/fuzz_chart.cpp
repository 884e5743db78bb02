// The chart driven by arbitrary data, ranges, steps and sizes: scaling,
// layout and a full paint must end, release every drawing object and stay
// free of undefined behaviour.
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graph/graph_view.h"
#include "platform/ui/widgets.h"

namespace {

// Hands out the fuzz input as a stream of fixed-size values, so one byte string drives every chart
// setting in the order they are taken below.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <class T>
    T Take()
    {
        T v{};
        // When fewer than sizeof(T) bytes remain, the value stays zero-initialised. m_pos still
        // advances, so every later Take also yields zero once the input runs out.
        if (m_pos + sizeof v <= m_size) std::memcpy(&v, m_data + m_pos, sizeof v);
        m_pos += sizeof v;
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

QApplication* g_app = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The offscreen platform must be set before the one QApplication is built, so the run needs no
    // display; the application is kept for all inputs.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    // At least 1 pixel each way, even for empty input where Take returns 0.
    const int width = 1 + in.Take<uint16_t>() % 800;
    const int height = 1 + in.Take<uint16_t>() % 600;
    HostWidget host(nullptr, true);
    host.resize(width, height);
    CGraphView view;
    view.SubclassWindow(&host);
    const uint8_t flags = in.Take<uint8_t>();
    view.SetPointMarks(flags & 1);
    view.SetSeriesPenStyle1((flags & 2) ? PS_DOT : PS_SOLID);
    view.SetSeriesName1((flags & 4) ? "137Cs" : "");
    view.SetSeriesName2((flags & 8) ? "137Cs + 134Cs" : "");
    view.SetXTitle("[放出日からの経過年]");
    view.SetYTitle((flags & 16) ? "[Cs比率]" : "");
    // From 0 to 63 points.
    const int count = in.Take<uint8_t>() % 64;
    view.SetPointCount(count);
    for (int i = 0; i < count; ++i) view.SetX(i, in.Take<double>());
    for (int i = 0; i < count; ++i) {
        view.SetY1(i, in.Take<double>());
        // Series 2 values are taken only when bit 32 is set, so that flag shifts where every later
        // field is read from.
        if (flags & 32) view.SetY2(i, in.Take<double>());
    }
    view.ShowSeries(TRUE, (flags & 64) != 0, FALSE, FALSE, FALSE);
    view.SetMarker1("測定日", in.Take<double>());
    view.SetMarker2((flags & 128) ? "計算日" : nullptr, in.Take<double>());
    view.Rescale(TRUE);
    const double lower = in.Take<double>(), upper = in.Take<double>();
    // The range may be inverted, equal or not finite; the second Rescale then runs with or without
    // automatic scaling as the next byte says.
    if (in.Take<uint8_t>() & 1) view.SetYRange(lower, upper);
    view.Rescale(in.Take<uint8_t>() & 1);

    const int before = GdiLiveObjectCount();
    Bitmap screen(width, height);
    CDC dc(&screen);
    view.Paint(dc);
    // A paint that leaves any drawing object alive, or frees one it did not make, changes this
    // count.
    if (GdiLiveObjectCount() != before) std::abort();
    return 0;
}
