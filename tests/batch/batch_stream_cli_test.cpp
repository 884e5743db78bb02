// The built tovela-batch as a child process, where whole-program behaviour
// shows: which files a stopped or killed run leaves, and what a pipe sees
// before the input ends.
#include <gtest/gtest.h>

#include "batch_stream.h"

namespace batch_stream {
namespace {

TEST_F(BatchStreamTest, AStoppedRunLeavesEveryFileAsItWas)
{
    const std::string table = std::string(kHeader) + "\nA-1,2011-03-12,100\n";
    const std::string noDate = "sample,total_bq\nA,100\n";  // stops at the header
    const std::string old = "earlier results\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;   // on standard input, or in in.csv
        const char* target;  // the file -o names, checked afterwards
        const char* message;
    } cases[] = {
        {"an earlier results file", {"-o", "old.csv"}, noDate, "old.csv", "measurement_date"},
        {"a link to results", {"-o", "link.csv"}, noDate, "old.csv", "measurement_date"},
        {"the input itself", {"-o", "in.csv", "in.csv"}, "", "in.csv", "the output file is the input"},
        {"the input by a link", {"-o", "link-in.csv", "in.csv"}, "", "in.csv", "the output file is the input"},
        {"the input by another path", {"-o", "sub/../in.csv", "in.csv"}, "", "in.csv", "the output file is the input"},
        {"the input on standard input", {"-o", "in.csv"}, "<in.csv", "in.csv", "the output file is the input"},
        {"a folder", {"-o", "sub"}, table, "", "not a regular file"},
    };
    for (const auto& c : cases) {
        WriteFile(m_folder / "old.csv", old);
        WriteFile(m_folder / "in.csv", table);
        fs::create_directories(m_folder / "sub");
        fs::remove(m_folder / "link.csv");
        fs::remove(m_folder / "link-in.csv");
        fs::create_symlink("old.csv", m_folder / "link.csv");
        fs::create_symlink("in.csv", m_folder / "link-in.csv");
        const std::string before = c.target[0] ? ReadFile(m_folder / c.target) : "";

        Result r;
        if (c.input == "<in.csv") {
            const int err = open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const Running child =
                Start(m_folder.Path(), With(kDefaults, c.args), m_folder / "in.csv", m_folder / "stdout", err);
            close(err);
            r = {Wait(child).status, "", ReadFile(m_folder / "stderr"), 0};
        } else {
            r = Run(With(kDefaults, c.args), c.input);
        }
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        if (c.target[0]) {
            EXPECT_EQ(ReadFile(m_folder / c.target), before) << c.what;
        }
        EXPECT_TRUE(fs::is_symlink(m_folder / "link.csv")) << c.what;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.what;
    }

    // A device stays a device; as root the run could otherwise fill or
    // replace it.
    struct stat st {};
    if (geteuid() == 0 && stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
        const Result r = Run(With(kDefaults, {"-o", "/dev/full"}), table);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("/dev/full: not a regular file"), std::string::npos) << r.err;
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }

    // A complete run through a link replaces the link's target, keeps the
    // link and the target's mode.
    WriteFile(m_folder / "old.csv", old);
    ASSERT_EQ(chmod((m_folder / "old.csv").c_str(), 0640), 0);
    const Result ok = Run(With(kDefaults, {"-o", "link.csv"}), table);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.csv"));
    EXPECT_EQ(ReadFile(m_folder / "old.csv"),
              std::string(kHeader) + "," + kAdded + "\nA-1,2011-03-12,100," + kRowA + "\n");
    struct stat mode {};
    ASSERT_EQ(stat((m_folder / "old.csv").c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0640u);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(BatchStreamTest, AKilledRunLeavesTheOldOutputWhole)
{
    const std::string old = "earlier results\n";
    WriteFile(m_folder / "out.csv", old);

    // Interrupted (SIGTERM, SIGINT): the temporary file goes too.
    for (const int signal : {SIGTERM, SIGINT}) {
        const int err = open("/dev/null", O_WRONLY);
        const Running c = Start(m_folder.Path(), With(kDefaults, {"-o", "out.csv"}), "", m_folder / "stdout", err);
        close(err);
        ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n" + Rows(20000, "A-1,2011-03-12,100")));
        for (int i = 0; i < 250 && Leftovers().empty(); ++i) usleep(20000);
        EXPECT_EQ(Leftovers().size(), 1u);
        kill(c.pid, signal);
        close(c.in);
        EXPECT_EQ(Wait(c).status, -1);
        EXPECT_EQ(ReadFile(m_folder / "out.csv"), old) << signal;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << signal;
    }

    // Killed outright: the temporary file stays, the output is whole.
    const int err = open("/dev/null", O_WRONLY);
    const Running c = Start(m_folder.Path(), With(kDefaults, {"-o", "out.csv"}), "", m_folder / "stdout", err);
    close(err);
    // A large table arrives; the run is killed while it still waits for the rest.
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n" + Rows(200000, "A-1,2011-03-12,100")));
    // The results so far sit in the one temporary file beside the target.
    uintmax_t written = 0;
    for (int i = 0; i < 250 && written <= 1000000; ++i) {
        usleep(20000);
        const auto temps = Leftovers();
        std::error_code ec;
        written = temps.size() == 1 ? fs::file_size(m_folder / temps[0], ec) : 0;
    }
    EXPECT_GT(written, 1000000u) << "the results were not streamed to a temporary file";
    kill(c.pid, SIGKILL);
    close(c.in);
    EXPECT_EQ(Wait(c).status, -1);
    EXPECT_EQ(ReadFile(m_folder / "out.csv"), old);

    // The next run replaces the leftover temporary file and the output.
    const Result r = Run(With(kDefaults, {"-o", "out.csv"}), std::string(kHeader) + "\nA-1,2011-03-12,100\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(m_folder / "out.csv").size(), std::string(kHeader).size() + 1 + std::string(kAdded).size() + 1 +
                                                         std::string("A-1,2011-03-12,100,").size() +
                                                         std::string(kRowA).size() + 1);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(BatchStreamTest, AFilterInAPipe)
{
    const int err = open("/dev/null", O_WRONLY);
    const Running c = Start(m_folder.Path(), kDefaults, "", "", err);
    close(err);
    // A pause after the first rows decides nothing: the encoding waits for
    // the first 64 KiB, as for a file, so nothing comes out yet.
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\nA-1,2011-03-12,100\n"));
    EXPECT_EQ(ReadUntil(c.out, 300, [](const std::string&) { return false; }), "");
    // Once they are in, rows come out while the input is still open.
    const int fillers = 3500;  // 19 bytes each: past the 64 KiB
    ASSERT_TRUE(WriteAll(c.in, Rows(fillers, "F-1,2011-03-12,100")));
    const std::string head = std::string(kHeader) + "," + kAdded + "\nA-1,2011-03-12,100," + kRowA + "\n";
    std::string out = ReadUntil(c.out, 5000, [&](const std::string& s) { return s.size() >= head.size(); });
    EXPECT_EQ(out.substr(0, head.size()), head);
    ASSERT_TRUE(WriteAll(c.in, "B-2,2011-03-12,100\n"));
    close(c.in);
    out += ReadUntil(c.out, 5000, [](const std::string&) { return false; });
    close(c.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), fillers + 3);
    const std::string last = std::string("B-2,2011-03-12,100,") + kRowA + "\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_EQ(Wait(c).status, 0);
}

TEST_F(BatchStreamTest, EveryRowInIsARowOutWithEveryCell)
{
    const std::string header = std::string(kHeader) + "," + kAdded + "\n";
    const std::string a = std::string("A-1,2011-03-12,100,") + kRowA + "\n";
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::string output;
    } cases[] = {
        {"CR only", std::string(kHeader) + "\rA-1,2011-03-12,100\rA-1,2011-03-12,100\r", 0, header + a + a},
        {"CR LF, LF and CR mixed", std::string(kHeader) + "\r\nA-1,2011-03-12,100\nA-1,2011-03-12,100\rA-1,2011-03-12,100",
         0, header + a + a + a},
        {"a CR inside quotes stays", std::string(kHeader) + "\r\"A\r1\",2011-03-12,100\r", 0,
         header + "\"A\r1\",2011-03-12,100," + kRowA + "\n"},
        {"cells beyond the header", std::string(kHeader) + "\nA-1,2011-03-12,100,note,\"x,y\"\n", 1,
         header + "A-1,2011-03-12,100,,,,,,,,,,,,,\"the row has 5 fields, the header row 3\",note,\"x,y\"\n"},
        {"extra cells in a row that fails otherwise too", std::string(kHeader) + "\nA-1,2011-02-30,100,kept\n", 1,
         header + "A-1,2011-02-30,100,,,,,,,,,,,,,\"the row has 4 fields, the header row 3\",kept\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        EXPECT_EQ(r.out, c.output) << c.what;
    }
}

}  // namespace
}  // namespace batch_stream
