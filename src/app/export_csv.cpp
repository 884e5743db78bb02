/*
 * Builds the curve CSV of a stored calculation. It writes a byte-order mark, rows of label and
 * value for the inputs and release activities, an empty line, a header, then one row per curve
 * point. Every row is written with a comma and CRLF through AppendCsvLine.
 */
#include "app/export_csv.h"

#include "app/export_text.h"
#include "batch/csv.h"

namespace {

void Row(std::string& out, std::initializer_list<std::string> fields)
{
    tovela::batch::AppendCsvLine(&out, fields, ',', "\r\n");
}

}  // namespace

std::string FormatCurveCsv(const CalculationRecord& r)
{
    std::string out = "\xEF\xBB\xBF";
    Row(out, {"Tovela 曲線データ"});
    Row(out, {"放出日時", DateFieldsText(r.releaseDate)});
    Row(out, {"放出比率 137Cs", ShortestText(r.ratio137)});
    Row(out, {"放出比率 134Cs", ShortestText(r.ratio134)});
    Row(out, {"測定日時", DateFieldsText(r.measureDate)});
    Row(out, {"総セシウム量 [Bq]", ShortestText(r.totalBq)});
    Row(out, {"計算日時", DateFieldsText(r.calcDate)});
    Row(out, {"測定日 [放出日からの日数]", ShortestText(r.tmDays)});
    Row(out, {"計算日 [放出日からの日数]", ShortestText(r.tcDays)});
    Row(out, {"放出時 137Cs [Bq]", ShortestText(r.result.release137)});
    Row(out, {"放出時 134Cs [Bq]", ShortestText(r.result.release134)});
    Row(out, {"放出時 総セシウム [Bq]", ShortestText(r.result.releaseTotal)});
    Row(out, {"半減期 137Cs [日]", ShortestText(HalfLifeCs137Days)});
    Row(out, {"半減期 134Cs [日]", ShortestText(HalfLifeCs134Days)});
    Row(out, {"半減期の出典", "ICRP Publication 107"});
    // The empty line between the input block and the table.
    out += "\r\n";
    Row(out, {"放出日からの日数", "放出日からの年数", "日付", "137Cs（グラフ）", "137Cs + 134Cs（グラフ）",
              "137Cs [Bq]", "134Cs [Bq]", "137Cs + 134Cs [Bq]"});
    const DecayCurves& c = r.curves;
    // y1 and y2 are indexed with the same i, so all three curve vectors must be at least as long
    // as x.
    for (size_t i = 0; i < c.x.size(); ++i) {
        // The day is i times the sampling step, multiplied in 64-bit integers before it becomes a
        // double; for example, step 30 and i = 12 give day 360.
        const double s = static_cast<double>(static_cast<int64_t>(i) * r.plan.stepDays);
        // The model's forecast for day s: the release activities decayed to s.
        const DecayResult bq = EvaluateDecayModel(r.ratio137, r.ratio134, r.totalBq, r.tmDays, s);
        // The date column is the release day number plus s, so row 0 falls on the release date.
        Row(out, {ShortestText(s), ShortestText(c.x[i]), IsoDateOfDayNumber(r.releaseDay + s), ShortestText(c.y1[i]),
                  ShortestText(c.y2[i]), ShortestText(bq.forecast137), ShortestText(bq.forecast134),
                  ShortestText(bq.forecastTotal)});
    }
    return out;
}
