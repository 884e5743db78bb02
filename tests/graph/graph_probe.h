#pragma once
// The chart's data model with its protected members opened for inspection,
// and a filler for its series.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graph/graph_model.h"

namespace graph_model_test {

// Opens the protected members for inspection; behaviour is unchanged.
class Probe : public CGraphModel {
public:
    using CGraphModel::m_markerLabel;
    using CGraphModel::m_markerX;
    using CGraphModel::m_pointCount;
    using CGraphModel::m_x;
    using CGraphModel::m_xMax;
    using CGraphModel::m_xMin;
    using CGraphModel::m_xStep;
    using CGraphModel::m_xTitle;
    using CGraphModel::m_y;
    using CGraphModel::m_yMax;
    using CGraphModel::m_yMin;
    using CGraphModel::m_yStep;
    using CGraphModel::m_yTitle;
    int repaints = 0;

protected:
    void RequestRepaint() override { ++repaints; }
};

inline void Fill(Probe& g, int n, double x0, double dx, double y)
{
    g.SetPointCount(n);
    for (int i = 0; i < n; ++i) g.SetX(i, x0 + i * dx);
    for (int i = 0; i < n; ++i) {
        g.SetY1(i, y);
        g.SetY2(i, y);
    }
}

}  // namespace graph_model_test
