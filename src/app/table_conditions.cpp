// The 一括計算 window's conditions: the fields, the preset list, and their
// reading by tovela-batch's option reader.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "app/table_window.h"
#include "batch/options.h"
#include "calc/text_rules.h"
#include "platform/system/system.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/widgets.h"
#include "store/preset_list.h"

using namespace tovela::batch;

namespace {

// Leading and trailing blanks are dropped, so " 2011-03-12 " reads as the date; every reader and
// ConditionsText see the trimmed text.
std::string Text(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

QWidget* CTableWindow::BuildConditions()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Every field built here checks all conditions again on each change of its text, and passes
    // its key events through this window's eventFilter, which handles pastes of one spreadsheet
    // cell or of a whole range.
    const auto edit = [&](const char* name, int width) {
        auto* e = new QLineEdit(box);
        e->setAccessibleName(QString::fromUtf8(name));
        e->setMaximumWidth(width);
        connect(e, &QLineEdit::textChanged, this, [this] { OnConditionsChanged(); });
        e->installEventFilter(this);
        return e;
    };
    const auto label = [&](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), box);
        l->setBuddy(buddy);
        return l;
    };
    m_release = edit("放出日", 120);
    m_ratio137 = edit("放出比率 137Cs", 70);
    m_ratio134 = edit("放出比率 134Cs", 70);
    m_preset = new QComboBox(box);
    m_preset->setAccessibleName(QStringLiteral("プリセット"));
    // Item 0 means no preset, so g_presets[i] is item i + 1; OnPresetChosen subtracts the one
    // again.
    m_preset->addItem(QStringLiteral("-"));
    for (int i = 0; i < g_presetCount; ++i) m_preset->addItem(QString::fromUtf8(g_presets[i].name));
    connect(m_preset, &QComboBox::activated, this, [this](int i) { OnPresetChosen(i); });
    m_calc = edit("計算日", 120);
    auto* today = new QPushButton(QStringLiteral("今日(&T)"), box);
    connect(today, &QPushButton::clicked, this, [this] { OnToday(); });
    m_limit = edit("基準値 [Bq]", 90);
    m_limit->setPlaceholderText(QStringLiteral("なし"));
    m_tolerance = edit("比率の許容差 [%]", 60);
    m_tolerance->setText(QStringLiteral("20"));

    grid->addWidget(label("放出日(&R):", m_release), 0, 0);
    grid->addWidget(m_release, 0, 1);
    grid->addWidget(label("放出比率（137Cs：134Cs）(&A):", m_ratio137), 0, 2);
    auto* ratio = new QHBoxLayout;
    ratio->addWidget(m_ratio137);
    ratio->addWidget(new QLabel(QStringLiteral("："), box));
    ratio->addWidget(m_ratio134);
    grid->addLayout(ratio, 0, 3);
    grid->addWidget(label("プリセット(&P):", m_preset), 0, 4);
    grid->addWidget(m_preset, 0, 5);
    grid->addWidget(label("計算日(&D):", m_calc), 1, 0);
    grid->addWidget(m_calc, 1, 1);
    grid->addWidget(today, 1, 2, Qt::AlignLeft);
    m_limitLabel = label("基準値 [Bq](&L):", m_limit);
    grid->addWidget(m_limitLabel, 1, 3, Qt::AlignRight);
    grid->addWidget(m_limit, 1, 4);
    auto* tol = new QHBoxLayout;
    tol->addWidget(label("比率の許容差(&I):", m_tolerance));
    tol->addWidget(m_tolerance);
    tol->addWidget(new QLabel(QStringLiteral("%"), box));
    grid->addLayout(tol, 1, 5);
    // The empty seventh column takes all spare width, keeping the fields packed to the left.
    grid->setColumnStretch(6, 1);
    m_conditionMessage = new QLabel(box);
    MakeReadableStatic(m_conditionMessage);
    m_conditionMessage->setAccessibleName(QStringLiteral("条件の誤り"));
    m_conditionMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_conditionMessage->setWordWrap(true);
    // The message spans all seven columns, so long lists of faults wrap under the whole grid.
    grid->addWidget(m_conditionMessage, 2, 0, 1, 7);
    return box;
}

QLineEdit* CTableWindow::ConditionField(int i) const
{
    // The order is the numbering the kept conditions use: 0 release, 1 and 2 the ratio, 3
    // calculation date, 4 limit, 5 tolerance; any other index gives null.
    QLineEdit* const fields[] = {m_release, m_ratio137, m_ratio134, m_calc, m_limit, m_tolerance};
    return i >= 0 && i < 6 ? fields[i] : nullptr;
}

void CTableWindow::OpenWith(const TableConditions& c)
{
    // The flag silences OnConditionsChanged for each setText below, so the fields are checked
    // once, at the end, as a whole set and not half-filled.
    m_settingConditions = true;
    m_release->setText(ToQ(tovela::IsoDateText(c.releaseDate)));
    m_ratio137->setText(ToQ(tovela::FieldRealText(c.ratio137)));
    m_ratio134->setText(ToQ(tovela::FieldRealText(c.ratio134)));
    // A preset index outside the list falls back to item 0, no preset.
    m_preset->setCurrentIndex(c.presetIndex >= 0 && c.presetIndex < m_preset->count() ? c.presetIndex : 0);
    m_calc->setText(ToQ(tovela::IsoDateText(c.calcDate)));
    m_settingConditions = false;
    OnConditionsChanged();
    // Runs on the first opening only: a kept table, if any, comes back, and then its kept
    // conditions overwrite the ones just set from `c`.
    if (!m_restored) {
        m_restored = true;
        RestoreTable();
        // The conditions the kept table was worked with come back with it.
        if (!m_model.Header().empty()) RestoreConditions();
    }
    show();
    raise();
    activateWindow();
    // A paste goes where the user means it: into the table.
    m_view->setFocus();
}

void CTableWindow::OnConditionsChanged()
{
    // Set while several fields are filled at once; the filler calls this again when done.
    if (m_settingConditions) return;
    BatchOptions options;
    options.headers = Language::Japanese;
    options.precision = Precision::Window;
    std::string messages;
    // `read` stores a field's value through the typed reader of its kind.
    const auto check = [&](QLineEdit* field, const char* label, const auto& read) {
        BatchMessage fault;
        const bool ok = read(&fault);
        const std::string& error = fault.japanese;
        field->setStyleSheet(ok ? QString() : QStringLiteral("border: 2px solid #b00000;"));
        field->setToolTip(ok ? QString() : ToQ(error));
        field->setAccessibleDescription(ok ? QString() : ToQ(std::string("誤り: ") + error));
        if (!ok) messages += std::string(messages.empty() ? "" : "\n") + "✖ " + label + ": " + error;
        return ok;
    };
    // emplace gives each reader a fresh value to fill.
    bool ok = check(m_release, "放出日",
                    [&](BatchMessage* e) { return ReadDateValue(Text(m_release), &options.release.emplace(), e); });
    // Both parts are read as one ratio; a bad one marks both fields.
    const bool ratioOk = check(m_ratio137, "放出比率", [&](BatchMessage* e) {
        return ReadRatioValue(Text(m_ratio137) + ":" + Text(m_ratio134), &options.ratio.emplace(), e);
    });
    // Copied after the check so the two ratio fields always show the same state.
    m_ratio134->setStyleSheet(m_ratio137->styleSheet());
    m_ratio134->setAccessibleDescription(m_ratio137->accessibleDescription());
    // `ok` goes after each check in the `&&`, so every check runs and marks its field even when an
    // earlier one failed; `ok && check(...)` would skip the rest.
    ok = ratioOk && ok;
    ok = check(m_calc, "計算日", [&](BatchMessage* e) { return ReadDateValue(Text(m_calc), &options.calcDate, e); }) &&
         ok;
    // Empty: no limit, nothing to mark.
    const std::string limit = Text(m_limit);
    // An empty limit never emplaces `options.limit`, so the options carry no limit at all.
    ok = check(m_limit, "基準値",
               [&](BatchMessage* e) { return limit.empty() || ReadLimitValue(limit, &options.limit.emplace(), e); }) &&
         ok;
    ok = check(m_tolerance, "比率の許容差",
               [&](BatchMessage* e) { return ReadToleranceValue(Text(m_tolerance), &options.tolerancePercent, e); }) &&
         ok;
    const QString old = m_conditionMessage->text();
    m_conditionMessage->setText(ToQ(messages));
    StaticTextChanged(m_conditionMessage, old, false);
    m_conditionMessage->setVisible(!messages.empty());
    // The model is given options only when all five checks passed; with any fault it gets none.
    m_model.SetOptions(ok ? std::optional<BatchOptions>(options) : std::nullopt);
}

void CTableWindow::OnPresetChosen(int index)
{
    // Item 0 and any index beyond the list leave the fields as they are.
    if (index <= 0 || index > g_presetCount) return;
    const PresetEntry& p = g_presets[index - 1];
    m_settingConditions = true;
    m_release->setText(ToQ(tovela::IsoDateText(p.date)));
    // Only the release date and ratio come from a preset; the calculation date is the user's.
    m_ratio137->setText(ToQ(tovela::FieldRealText(p.ratio137)));
    m_ratio134->setText(ToQ(tovela::FieldRealText(p.ratio134)));
    m_settingConditions = false;
    OnConditionsChanged();
}

void CTableWindow::OnToday()
{
    tovela::sys::CalendarDate today;
    // When the local date cannot be had, the field stays as it was; setting it triggers the check
    // through textChanged.
    if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) return;
    m_calc->setText(ToQ(tovela::IsoDateText(DateFields{today.year, today.month, today.day, 0, 0, 0})));
}

std::string CTableWindow::ConditionsText() const
{
    // Built from the fields as typed, not as read, with full-width spaces between items; OnSavePdf
    // puts this line into the table report.
    std::string s = "放出日: " + Text(m_release) + "　放出比率（137Cs：134Cs）: " + Text(m_ratio137) + "：" +
                    Text(m_ratio134) + "　計算日: " + Text(m_calc);
    // An empty limit reads as なし instead of a number with its unit.
    s += "　基準値: " + (Text(m_limit).empty() ? std::string("なし") : Text(m_limit) + " " + LimitUnit());
    s += "　比率の許容差: " + Text(m_tolerance) + "%";
    return s;
}
