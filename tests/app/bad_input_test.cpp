// What a user can type and a file can hold, one row per case, each with the
// outcome on screen: a clear message or a defined result, never a crash.
#include "app/app_fixture.h"

namespace {

struct TypedCase {
    const char* what;
    int id;
    const char* text;
    const char* message;          // expected message, or "" for none
    const char* elapsedContains;  // in text 3 afterwards
    const char* measureContains;  // in text 1 afterwards ("" to skip)
};

TEST_F(AppTest, BadInputTable)
{
    const char* kInt = "整数を入力してください。";
    const char* kNum = "数字を入力してください。";
    const char* kOrder = "測定日時は放出日時よりも後で無ければなりません。";
    const TypedCase rows[] = {
        {"empty year", 1003, "", kInt, "1096.00", ""},
        {"letters in a month", 1012, "abc", kInt, "1096.00", ""},
        {"a lone sign in a day", 1020, "-", kInt, "1096.00", ""},
        {"2147483648 in a year", 1018, "2147483648", kInt, "1096.00", ""},
        {"1e999 as total", 1017, "1e999", kNum, "1096.00", "137Cs = 50.0000"},
        {"nan as total", 1017, "nan", kNum, "1096.00", "137Cs = 50.0000"},
        {"inf as ratio", 1009, "inf", kNum, "1096.00", "137Cs = 50.0000"},
        {"empty ratio", 1010, "", kNum, "1096.00", "137Cs = 50.0000"},
        {"negative total", 1017, "-100", "", "1096.00", "137Cs = -50.0000"},
        {"ratio 0 : 1", 1009, "0", "", "1096.00", "= 1.0000：計算不能"},
        {"ratio 1 : 0", 1010, "0", "", "1096.00", "134Cs = 0.0000"},
        {"ratio 1e300 : 1", 1009, "1e300", "", "1096.00", "137Cs = 100.0000"},
        {"release year -5000", 1003, "-5000", "", "2561810.00", "経過日数： 2560714.00 日"},
        {"calculation year 99999", 1018, "99999", "", "35789382.00", ""},
        {"calculation year -5000", 1018, "-5000", "", "-2560714.00", ""},
        {"measurement year 99999", 1011, "99999", "", "1096.00", "経過日数： 35789382.00 日"},
        {"release after measurement", 1005, "13", kOrder, "", ""},
    };
    for (const TypedCase& r : rows) {
        SCOPED_TRACE(r.what);
        m_messages.clear();
        std::filesystem::remove_all(m_folder / "work");
        Open();
        Click(IDC_CALC);  // a first, good result on screen
        Type(r.id, r.text);
        Click(IDC_CALC);
        if (r.message[0]) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text, r.message);
        } else {
            EXPECT_TRUE(m_messages.empty());
        }
        EXPECT_NE(Text(IDC_ELAPSED).find(r.elapsedContains), std::string::npos) << Text(IDC_ELAPSED);
        EXPECT_NE(Text(IDC_MEASURE_RESULT).find(r.measureContains), std::string::npos) << Text(IDC_MEASURE_RESULT);
        for (const char* bad : {"nan", "inf", "NaN", "INF"}) {
            EXPECT_EQ(Text(IDC_MEASURE_RESULT).find(bad), std::string::npos);
            EXPECT_EQ(Text(IDC_CALC_RESULT).find(bad), std::string::npos);
        }
        const auto g = m_dlg->Graph()->Read();
        EXPECT_LE(g.pointCount, 2047);
        EXPECT_EQ(g.yMin, 0.0);
        // Paint what is on the chart now.
        Bitmap out(600, 400);
        CDC dc(&out);
        m_dlg->Graph()->Paint(dc);
        Close();
        // Closing always leaves a whole record.
        EXPECT_EQ(ReadFile(WorkFile("tovela.pref")).size(), 104u);
    }
}

TEST_F(AppTest, BothRatioPartsZero)
{
    Open();
    Type(1009, "0");
    Type(1010, "0");
    Click(IDC_CALC);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_NE(Text(IDC_MEASURE_RESULT).find("137Cs = 計算不能 [Bq]"), std::string::npos);
    EXPECT_NE(Text(IDC_CALC_RESULT).find("総セシウム量：計算不能 [Bq]"), std::string::npos);
    Bitmap out(600, 400);
    CDC dc(&out);
    m_dlg->Graph()->Paint(dc);
}

// Every length is decoded in store/settings_file_test.cpp; here the window
// reads one byte short of a record and a record with more after it.
TEST_F(AppTest, SettingsFilesShortAndLong)
{
    // Bytes of a valid record (year 1999) followed by more of the same.
    std::string record(104, '\0');
    record[0] = 104;
    record[4] = static_cast<char>(1999 & 0xFF);
    record[5] = static_cast<char>(1999 >> 8);
    const std::string longer = record + std::string(16, '\x7F');
    for (size_t len : {103, 120}) {
        SCOPED_TRACE(len);
        std::filesystem::remove_all(m_folder / "work");
        WriteFile(WorkFile("tovela.pref"), longer.substr(0, len));
        Open();
        EXPECT_EQ(Text(1003), len >= 104 ? "1999" : "2011");
        Click(IDC_CALC);
        Close();
        const std::string saved = ReadFile(WorkFile("tovela.pref"));
        ASSERT_EQ(saved.size(), 104u);
        EXPECT_EQ(saved[0], 104);
        // The loaded record's zero dates put the measurement before 1999.
        for (const MessageBoxCall& m : m_messages)
            EXPECT_EQ(m.text, "測定日時は放出日時よりも後で無ければなりません。");
        m_messages.clear();
    }
}

}  // namespace
