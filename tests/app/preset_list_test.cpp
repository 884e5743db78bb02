/*
 * Tests how the preset file becomes the combo box's list and what choosing an entry fills in.
 * PresetTest writes the file into the work folder before Open, so the dialog loads that content
 * when it opens. Items reads the combo texts back, and Choose sets an index and then sends the
 * selection-change command the dialog handles. The last two tests call ReadPresetFile and
 * ParsePresetLine directly and read the entries from g_presets.
 */
#include <random>

#include "app/app_fixture.h"

namespace {

class PresetTest : public AppTest {
protected:
    CVexmoraDlg& OpenWith(const std::string& presetFile)
    {
        WriteFile(WorkFile("preset.txt"), presetFile);
        return Open();
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < Combo()->count(); ++i) items.push_back(Combo()->itemText(i).toStdString());
        return items;
    }
    void Choose(int index)
    {
        // Setting the index alone applies nothing; the CBN_SELCHANGE command is what makes the
        // dialog fill the fields, and an index of -1 leaves the combo with no selection.
        Combo()->setCurrentIndex(index);
        m_dlg->SendCommand(IDC_PRESET, CBN_SELCHANGE);
    }
    std::vector<std::string> ReleaseRow() const
    {
        std::vector<std::string> row;
        // Fields 1003 to 1010 are the release row: year, month, day, hour, minute, second, then
        // the two ratios as the dialog shows them.
        for (int id = 1003; id <= 1010; ++id) row.push_back(Text(id));
        return row;
    }
};

const std::string kLine = "2011,3,11,14,46,0,福島第一,0.9,1";
// The file's eighth field 0.9 lands in the last shown field as "0.9000", and its ninth field 1
// lands in the field before it as "1.0000".
const std::vector<std::string> kApplied = {"2011", "3", "11", "14", "46", "0", "1.0000", "0.9000"};

TEST_F(PresetTest, FileCases)
{
    // 1030 bytes of name push the line past 1022 bytes. The continuation piece begins with 'x',
    // not a digit, so it yields no preset and only "tail" is listed.
    const std::string longName(1030, 'x');
    // clang-format off
    struct Row {
        const char* what;
        std::string file;
        std::vector<std::string> items;           // after "-"
        std::vector<std::string> firstApplied;    // release row after choosing item 1
    } rows[] = {
        {"nine fields", kLine + "\n", {"福島第一"}, kApplied},
        {"a tenth field is ignored", kLine + ",extra,9\n", {"福島第一"}, kApplied},
        {"eight fields are skipped", "2011,3,11,14,46,0,eight,0.9\n" + kLine + "\n", {"福島第一"}, kApplied},
        {"a leading blank is skipped", " " + kLine + "\n# comment\n\n" + kLine + "\n", {"福島第一"}, kApplied},
        {"an empty name still applies", "2011,3,11,14,46,0,,0.9,1\n", {""}, kApplied},
        {"the last line needs no line break", "1986,4,26,1,23,45,Chernobyl,0.5,1.25",
         {"Chernobyl"}, {"1986", "4", "26", "1", "23", "45", "1.2500", "0.5000"}},
        {"CR LF like LF", kLine + "\r\n" + kLine + "\r\n", {"福島第一", "福島第一"}, kApplied},
        {"fields without digits read as 0", "2011,x,,14,46,0,n, ,abc\n", {"n"},
         {"2011", "0", "0", "14", "46", "0", "0.0000", "0.0000"}},
        {"a line over 1022 bytes is read in two pieces",
         "2011,3,11,14,46,0," + longName + ",0.9,1\n" + "2000,1,2,3,4,5,tail,1,2\n", {"tail"},
         {"2000", "1", "2", "3", "4", "5", "2.0000", "1.0000"}},
        {"code page 932 names are converted", "2011,3,11,14,46,0,\x95\x9f\x93\x87\x91\xe6\x88\xea,0.9,1\n",
         {"福島第一"}, kApplied},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        OpenWith(r.file);
        std::vector<std::string> expected = {"-"};
        expected.insert(expected.end(), r.items.begin(), r.items.end());
        EXPECT_EQ(Items(), expected);
        Choose(1);
        EXPECT_EQ(ReleaseRow(), r.firstApplied);
        EXPECT_TRUE(m_messages.empty());
    }
}

TEST_F(PresetTest, SplitLongLineContinuationCountsAsALine)
{
    // The first 1022 bytes lack nine fields; the rest begins with a digit
    // and holds nine fields of its own.
    const std::string head = "2011,3,11,14,46,0," + std::string(1022 - 18, 'y');
    // The head is 18 bytes of fields plus 1004 'y's, exactly 1022 bytes, so "7,8,9,..." opens the
    // second piece and becomes the only preset, with year 7.
    OpenWith(head + "7,8,9,10,11,12,cont,0.5,2\n");
    EXPECT_EQ(Items(), (std::vector<std::string>{"-", "cont"}));
    Choose(1);
    EXPECT_EQ(Text(1003), "7");
}

TEST_F(PresetTest, AtMostSixtyFourPresets)
{
    std::string file;
    // The file holds 70 valid lines, but only the first 64 are kept. That makes 65 items with "-",
    // the last being p63 with year 2000 + 63 = 2063.
    for (int i = 0; i < 70; ++i) file += std::to_string(2000 + i) + ",1,1,0,0,0,p" + std::to_string(i) + ",1,1\n";
    OpenWith(file);
    ASSERT_EQ(Combo()->count(), 65);
    EXPECT_EQ(Items().back(), "p63");
    Choose(64);
    EXPECT_EQ(Text(1003), "2063");
}

TEST_F(PresetTest, ChoosingChangesOnlyTheReleaseRow)
{
    OpenWith(kLine + "\n");
    Type(1011, "2015");
    Type(1018, "2031");
    Type(1017, "42");
    Choose(1);
    EXPECT_EQ(ReleaseRow(), kApplied);
    EXPECT_EQ(Text(1011), "2015");
    EXPECT_EQ(Text(1018), "2031");
    EXPECT_EQ(Text(1017), "42");
    EXPECT_EQ(Text(IDC_ELAPSED), "");  // nothing calculated
    // A point count of 0 shows that choosing a preset ran no calculation.
    EXPECT_EQ(m_dlg->Graph()->Read().pointCount, 0);

    // "-" and no selection change nothing.
    Type(1003, "1999");
    Choose(0);
    EXPECT_EQ(Text(1003), "1999");
    Choose(-1);
    EXPECT_EQ(Text(1003), "1999");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PresetTest, BadEntryBeforeTheComboAppliesThePreviousIndex)
{
    OpenWith(kLine + "\n1986,4,26,1,23,45,Chernobyl,0.5,1\n");
    Choose(2);
    EXPECT_EQ(Text(1003), "1986");
    // The bad entry sits in a field the exchange reads before the combo, so exactly one message is
    // shown.
    Type(1017, "oops");
    Choose(1);  // the exchange stops before the combo: index 2 applies again
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "数字を入力してください。");
    EXPECT_EQ(Text(1003), "1986");
}

TEST_F(PresetTest, HostileFilesLoad)
{
    // A fixed seed makes the random bytes the same on every run.
    std::mt19937 rng(1234);
    std::string noise(200000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += "# not a preset line, just text to skip over\n";
    huge += kLine + "\n";
    const std::string files[] = {noise, huge, "", "\n\n\n", "9", "1,2,3,4,5,6,7,8"};
    for (const std::string& f : files) {
        OpenWith(f);
        EXPECT_GE(Combo()->count(), 1);
        EXPECT_LE(Combo()->count(), 65);
        // Every loaded entry is chosen in turn. Whatever the file held, applying it must not fail
        // the run.
        for (int i = 1; i < Combo()->count(); ++i) Choose(i);
    }
    // The preset after 100000 comment lines is still found.
    OpenWith(huge);
    EXPECT_EQ(Items(), (std::vector<std::string>{"-", "福島第一"}));
}

TEST(PresetFile, FixtureFiles)
{
    struct Row {
        const char* file;
        std::vector<std::string> names;
    } rows[] = {
        {"sample.txt", {"福島第一原子力発電所事故 (2011-03-11)"}},
        {"crlf_tenth_field.txt", {"A", "B"}},
        {"cp932.txt", {"福島第一"}},
        {"long_line.txt", {"tail"}},
    };
    for (const Row& r : rows) {
        // ReadPresetFile returns the number of entries it stored at the front of g_presets.
        const int count = ReadPresetFile(std::string(TOVELA_TEST_DATA) + "/presets/" + r.file);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(g_presets[i].name);
        EXPECT_EQ(names, r.names) << r.file;
    }
    EXPECT_EQ(g_presets[0].date.year, 2000);  // long_line.txt's second line
    EXPECT_EQ(g_presets[0].ratio137, 2.0);
}

TEST(PresetLine, ParsesFieldsAsTheFileFormatSays)
{
    PresetEntry e{};
    // The result is -1 for a line that yields no entry, here an empty one and one with eight
    // fields, and 0 when all nine are read.
    EXPECT_EQ(ParsePresetLine("", &e), -1);
    EXPECT_EQ(ParsePresetLine("1,2,3,4,5,6,n,7\n", &e), -1);
    // " -12 " gives -12 and "9x" gives 9. Out-of-range hour and minute come out as the int32
    // limits, and the name keeps its spaces. 1e2 gives 100 for ratio134.
    ASSERT_EQ(ParsePresetLine(" -12 ,+3,9x,99999999999,-99999999999,0,  a b ,1e2, -2.5e-1\n", &e), 0);
    EXPECT_EQ(e.date.year, -12);
    EXPECT_EQ(e.date.month, 3);
    EXPECT_EQ(e.date.day, 9);
    EXPECT_EQ(e.date.hour, INT32_MAX);
    EXPECT_EQ(e.date.minute, INT32_MIN);
    EXPECT_STREQ(e.name, "  a b ");
    EXPECT_EQ(e.ratio134, 100.0);
    EXPECT_EQ(e.ratio137, -0.25);
    // Hexadecimal, "inf" and "nan" are no decimal numbers.
    ASSERT_EQ(ParsePresetLine("1,1,1,0,0,0,n,0x10,nan", &e), 0);
    EXPECT_EQ(e.ratio134, 0.0);
    EXPECT_EQ(e.ratio137, 0.0);
}

}  // namespace
