#pragma once
// The decay chart on a real host widget, painted off screen with the texts
// it draws recorded, for the tests of what the chart paints.

#include <cmath>
#include <limits>

#include "calc/calculation.h"
#include "graph/decay_chart.h"
#include "graph/graph_view.h"
#include "platform/ui/widgets.h"
#include "support/chart_paint.h"

namespace chart_test {

constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kRed = 0xFF0000;

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.resize(kW, kH);
        m_view.SubclassWindow(&m_host);
        SetUpDecayChart(m_view);
    }

    // The calculation's sequence for a span, ratio 1 : 1.
    void Feed(double tmDays, double tcDays)
    {
        FeedDecayCurves(m_view, SampleDecayCurves(PlanSampling(std::max(tmDays, tcDays)), 1, 1));
        MarkDatesAndRescale(m_view, tmDays, tcDays);
    }
    void FinishRanges() { RescaleFromZero(m_view); }

    Bitmap Paint() { return PaintRecordingTexts(m_view, kW, kH, &m_texts); }

    // The off-screen picture for a screen at `ratio`, recording the texts.
    Bitmap Render(double ratio)
    {
        m_texts.clear();
        RecordDrawnText(&m_texts);
        Bitmap out = m_view.RenderBitmap(ratio);
        RecordDrawnText(nullptr);
        return out;
    }

    int Count(const Bitmap& b, uint32_t colour, RECT area = {0, 0, kW, kH}) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += b.Pixel(x, y) == colour;
        return n;
    }
    const DrawnText* FindText(const std::string& text) const
    {
        for (const DrawnText& t : m_texts)
            if (t.text == text) return &t;
        return nullptr;
    }

    HostWidget m_host{nullptr, true};
    CGraphView m_view;
    std::vector<DrawnText> m_texts;
};

}  // namespace chart_test
