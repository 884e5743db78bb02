// The heading font is shared by every chart: making or deleting another
// chart leaves a shown chart's titles, legend and marker labels as they were.
#include <gtest/gtest.h>

#include "graph/graph_view.h"
#include "platform/ui/widgets.h"

namespace {

struct ShownChart {
    ShownChart()
    {
        m_host.resize(560, 343);
        m_view.SubclassWindow(&m_host);
        m_view.SetXTitle("[放出日からの経過年]");
        m_view.SetYTitle("[Cs比率]");
        m_view.SetSeriesName1("137Cs");
        m_view.SetPointCount(3);
        for (int i = 0; i < 3; ++i) {
            m_view.SetX(i, i);
            m_view.SetY1(i, 3 - i);
        }
        m_view.SetMarker1("測定日", 1.0);
        m_view.Rescale(TRUE);
    }
    Bitmap Picture()
    {
        Bitmap b(560, 343);
        CDC dc(&b);
        m_view.Paint(dc);
        return b;
    }
    HostWidget m_host{nullptr, true};
    CGraphView m_view;
};

bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

TEST(TitleFont, OtherChartsComingAndGoingChangeNoPixel)
{
    ShownChart shown;
    const Bitmap before = shown.Picture();
    ASSERT_NE(CGraphView::s_titleFont, nullptr);
    for (int i = 0; i < 3; ++i) {
        auto other = std::make_unique<CGraphView>();  // an export's chart, say
        EXPECT_TRUE(SamePixels(shown.Picture(), before)) << "while another chart exists, round " << i;
        other.reset();
        EXPECT_TRUE(SamePixels(shown.Picture(), before)) << "after another chart was deleted, round " << i;
    }
}

}  // namespace
