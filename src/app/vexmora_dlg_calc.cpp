// The calculation command: inputs -> model -> result texts and chart.
#include "app/vexmora_dlg.h"
#include "calc/calculation.h"
#include "calc/day_number.h"
#include "graph/decay_chart.h"

void CVexmoraDlg::OnBnClickedCalc()
{
    const BOOL taken = UpdateData(TRUE);
    RunCalculation();
    // A refused field left its old value in the calculation: what is shown
    // then no longer matches the fields, so none of it may leave the window.
    if (!taken) ForgetLastCalculation();
}

void CVexmoraDlg::RunCalculation()
{
    const double release = DayNumberFromDate(m_releaseDate.year, m_releaseDate.month, m_releaseDate.day);
    const double measure = DayNumberFromDate(m_measureDate.year, m_measureDate.month, m_measureDate.day);
    const double calc = DayNumberFromDate(m_calcDate.year, m_calcDate.month, m_calcDate.day);
    if (measure < release) {
        AfxMessageBox("測定日時は放出日時よりも後で無ければなりません。", MB_ICONERROR);
        ForgetLastCalculation();
        return;
    }

    const SamplingPlan plan = PlanSampling((measure > calc ? measure : calc) - release);
    DecayCurves curves = SampleDecayCurves(plan, m_ratio137, m_ratio134);
    FeedDecayCurves(*m_graph, curves);

    const double tm = measure - release;
    const double tc = calc - release;
    const DecayResult r = EvaluateDecayModel(m_ratio137, m_ratio134, m_totalBq, tm, tc);
    const ResultTexts texts = FormatResultTexts(r, tm, tc);
    m_measureResultText.SetWindowText(texts.measure);
    m_calcResultText.SetWindowText(texts.calc);
    m_elapsedText.SetWindowText(texts.elapsed);
    KeepLastCalculation(release, plan, tm, tc, r, texts, std::move(curves));

    MarkDatesAndRescale(*m_graph, tm, tc);
    m_graph->InvalidateRect(nullptr, TRUE);
}
