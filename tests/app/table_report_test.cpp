// The 一括計算 window's PDF report read back with pdftotext -bbox: page 1's
// rows inside the margins, its page number below the last row, the text
// in the file once, numbers right-aligned as the window shows them.
#include <regex>

#include "app/table_fixture.h"

namespace {

using TableReportTest = TableWindowTest;

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of one page, and the page's height.
std::vector<Word> Words(const std::string& pdf, int page, double* height)
{
    const std::string html = Output("pdftotext -bbox -enc UTF-8 -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " '" + pdf + "' -");
    std::smatch m;
    if (std::regex_search(html, m, std::regex("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")))
        *height = std::stod(m[2]);
    std::vector<Word> words;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

TEST_F(TableReportTest, PageOneKeepsItsRowsInsideTheMarginsAndItsTextOnce)
{
    CTableWindow& w = OpenTable();
    std::string text = "試料\t測定日\t総セシウム量\n";
    // Totals of one to five digits: right-aligned they end at one edge.
    for (int i = 0; i < 1000; ++i)
        text += "S" + std::to_string(i) + "\t2011-06-01\t" + std::to_string(1 + (i * 7919) % 99999) + "\n";
    Paste(w, text);
    m_answer = WorkFile("report.pdf");
    w.OnSavePdf();
    double height = 0;
    const std::vector<Word> words = Words(m_answer, 1, &height);
    ASSERT_GT(height, 500);
    const double margin = 10 / 25.4 * 72;
    double lastRow = 0, number = 0;
    int titles = 0;
    std::vector<double> totalEdges;
    for (const Word& word : words) {
        titles += word.text == "一括計算";
        if (word.text.rfind("S", 0) == 0) lastRow = std::max(lastRow, word.yMax);
        if (word.text == "/") number = word.yMin;
    }
    EXPECT_EQ(titles, 1) << "the title is in the file twice";
    ASSERT_GT(lastRow, 0);
    EXPECT_LE(lastRow, height - margin) << "a row runs below the bottom margin";
    ASSERT_GT(number, 0) << "no page number";
    EXPECT_GT(number, lastRow) << "the page number stands on a row";
    // The measured totals' right edges: one column, one edge.
    for (size_t i = 0; i + 2 < words.size(); ++i)
        if (words[i].text.rfind("S", 0) == 0 && words[i + 1].text == "2011-06-01")
            totalEdges.push_back(words[i + 2].xMax);
    ASSERT_GT(totalEdges.size(), 10u);
    const auto [low, high] = std::minmax_element(totalEdges.begin(), totalEdges.end());
    EXPECT_LT(*high - *low, 1.0) << "numbers not right-aligned";
}

}  // namespace
