#pragma once
// The one-page A4 report as PDF: title, when it was made and by which
// version, the inputs, the three result texts, the chart, the half-lives with
// their source and a line on the model.

#include <string>

#include "app/export_record.h"
#include "platform/gdi/bitmap.h"

// `chart` is the chart's bitmap, drawn at ReportChartRatio; `madeAt` is the
// local time shown as the making date. PDF file bytes, or "" when Qt could not write them.
std::string FormatReportPdf(const CalculationRecord& r, const Bitmap& chart, const std::string& madeAt);

// The report keeps the chart at least this sharp on paper.
inline constexpr int kReportChartDpi = 300;
// The whole device pixel ratio at which a chart `width` pixels wide, placed
// at most as wide as the page's text, holds kReportChartDpi.
int ReportChartRatio(int width);
