// The 一括計算 window's sort, as a user clicks a column's header: values in
// the order their kind has, errors and empty cells last either way, and the
// saved CSV, the copy and the PDF in the order shown.
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "app/table_fixture.h"

namespace {

using TableSortTest = TableWindowTest;

// Samples name the rows; each column holds values whose text order differs
// from their order by value, an error and an empty cell.
constexpr const char* kTable = "試料\t測定日\t総セシウム量\n"
                               "b\t2013/1/6\t109\n"
                               "d\t2013-01-05\t1027\n"
                               "e\t2012-12-31 23:00\tabc\n"
                               "c\t\t1080\n"
                               "a\tsoon\t\n"
                               "f\t2013-01-06T00:00:00\t1148\n";

// The samples in the order shown.
std::string ShownSamples(CTableWindow& w)
{
    std::string s;
    const QAbstractItemModel* shown = w.View()->model();
    for (int r = 0; r < shown->rowCount(); ++r) s += shown->index(r, 0).data().toString().toStdString();
    return s;
}

// A click on the column's header, as the user sorts.
void ClickHeader(CTableWindow& w, int column)
{
    QHeaderView* header = w.View()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(TableSortTest, EveryColumnKindSortsByValueWithErrorsAndEmptiesLast)
{
    struct Case {
        const char* column;
        const char* ascending;
        const char* descending;
    };
    const Case cases[] = {
        // 109 < 1027 < 1080 < 1148; "abc" is an error, a's cell is empty.
        {"総セシウム量", "bdcfea", "fcdbea"},
        // Every form of the same day is the same day: b and f keep their
        // order (stable); "soon" is an error, c's date is empty.
        {"測定日", "edbfac", "bfdeac"},
        // Computed from the two: c, e and a are error rows, last in the
        // table's order.
        {"計算日の総セシウム量", "bdfeca", "fdbeca"},
        {"試料", "abcdef", "fedcba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        CTableWindow& w = OpenTable();
        Paste(w, kTable);
        w.show();
        const int column = Column(w, c.column);
        ASSERT_GE(column, 0);
        ClickHeader(w, column);
        const bool firstDown = w.View()->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
        EXPECT_EQ(ShownSamples(w), firstDown ? c.descending : c.ascending);
        ClickHeader(w, column);
        EXPECT_EQ(ShownSamples(w), firstDown ? c.ascending : c.descending);
    }
}

TEST_F(TableSortTest, AnEditedCellTakesItsPlaceByValue)
{
    CTableWindow& w = OpenTable();
    Paste(w, kTable);
    w.View()->sortByColumn(Column(w, "総セシウム量"), Qt::AscendingOrder);
    CTableModel& m = w.Model();
    m.setData(m.index(4, 2), QStringLiteral("5"), Qt::EditRole);  // a's empty total
    EXPECT_EQ(ShownSamples(w), "abdcfe");
}

TEST_F(TableSortTest, RowsAddedAndDeletedWhileSortedAreTheOnesMeant)
{
    CTableWindow& w = OpenTable();
    Paste(w, kTable);
    QTableView* view = w.View();
    view->sortByColumn(Column(w, "総セシウム量"), Qt::AscendingOrder);
    // A new row is empty: it is shown last.
    w.OnAddRow();
    ASSERT_EQ(w.Model().Rows(), 7u);
    EXPECT_EQ(ShownSamples(w), "bdcfea");
    EXPECT_EQ(view->currentIndex().row(), 6);
    // The row shown second (d) is the one deleted.
    view->setCurrentIndex(view->model()->index(1, 0));
    view->selectionModel()->clearSelection();
    w.OnDeleteRows();
    EXPECT_EQ(ShownSamples(w), "bcfea");
    EXPECT_EQ(w.Model().Rows(), 6u);
}

TEST_F(TableSortTest, SavedCsvCopyAndPdfFollowTheOrderShown)
{
    CTableWindow& w = OpenTable();
    Paste(w, kTable);
    w.View()->sortByColumn(Column(w, "総セシウム量"), Qt::DescendingOrder);
    const auto samples = [](const std::string& text, char delimiter) {
        std::string s;
        for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();
             at = text.find('\n', at + 1)) {
            const size_t end = text.find(delimiter, at + 1);
            s += text.substr(at + 1, end - at - 1);
        }
        return s;
    };
    m_answer = WorkFile("sorted.csv");
    w.OnSaveCsv();
    EXPECT_EQ(samples(ReadFile(m_answer), ','), "fcdbea");
    w.OnCopy();
    EXPECT_EQ(samples(QApplication::clipboard()->text().toStdString(), '\t'), "fcdbea");
    m_answer = WorkFile("sorted.pdf");
    w.OnSavePdf();
    const std::string text = Output("pdftotext -layout '" + m_answer + "' -");
    size_t last = 0;
    bool ascending = true;
    for (const char* s : {"\nf ", "\nc ", "\nd ", "\nb ", "\ne ", "\na "}) {
        const size_t at = text.find(s);
        ascending = ascending && at != std::string::npos && at > last;
        last = at;
    }
    EXPECT_TRUE(ascending) << text;
}

}  // namespace
