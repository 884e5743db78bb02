// The built tovela-batch as a child process, where whole-program behaviour
// shows: which files a stopped or killed run leaves, what a pipe sees before
// the input ends, messages on a terminal, and peak memory from the child's
// own resource usage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/system.h"
#include "support/child_guard.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

#ifdef TOVELA_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::vector<std::string> kDefaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
const char* const kHeader = "sample,measurement_date,total_bq";
const char* const kAdded =
    "days_to_measurement,days_to_calc,ratio134_measurement,ratio134_calc,cs137_measured,cs134_measured,cs137_release,"
    "cs134_release,total_release,cs137_calc,cs134_calc,total_calc,error";
const char* const kRowA = "1.00,5775.00,0.8992,0.0064,52.6529,47.3471,52.6562,47.3906,100.0468,36.6163,0.2347,36.8511,";

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Running {
    pid_t pid = -1;
    int in = -1;   // our end of the child's standard input, when a pipe
    int out = -1;  // our end of its standard output, when a pipe
    ChildGuard guard;  // the child never outlives the test
};

// Starts tovela-batch in `folder` with a clean locale. Each of stdin,
// stdout, stderr is a file path, or "" for a pipe we hold (stdin, stdout),
// or a descriptor given in `errFd`.
Running Start(const fs::path& folder, const std::vector<std::string>& args, const std::string& stdinPath,
            const std::string& stdoutPath, int errFd, const std::vector<std::string>& env = {})
{
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    if (stdinPath.empty() && pipe(inPipe) != 0) return {};
    if (stdoutPath.empty() && pipe(outPipe) != 0) return {};
    std::vector<std::string> argvText = {TOVELA_BATCH_EXE};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "HOME=" + folder.string()};
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int in = stdinPath.empty() ? inPipe[0] : open(stdinPath.c_str(), O_RDONLY);
        const int out = stdoutPath.empty() ? outPipe[1] : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(errFd, 2);
        if (stdinPath.empty()) close(inPipe[1]);
        if (stdoutPath.empty()) close(outPipe[0]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Running c;
    c.pid = pid;
    c.guard = ChildGuard(pid);
    if (stdinPath.empty()) {
        close(inPipe[0]);
        c.in = inPipe[1];
    }
    if (stdoutPath.empty()) {
        close(outPipe[1]);
        c.out = outPipe[0];
    }
    return c;
}

struct Finished {
    int status = -1;  // exit status, -1 when killed
    long maxRssKiB = 0;
};

Finished Wait(const Running& c)
{
    int raw = 0;
    struct rusage usage {};
    while (wait4(c.pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss};
}

using tovela::sys::WriteAll;

// Reads from `fd` until `wanted` holds, or `ms` pass.
std::string ReadUntil(int fd, int ms, const std::function<bool(const std::string&)>& wanted)
{
    std::string got;
    char buf[65536];
    for (int waited = 0; waited < ms && !wanted(got);) {
        struct pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

std::string Rows(int count, const std::string& row)
{
    std::string s;
    s.reserve(static_cast<size_t>(count) * (row.size() + 1));
    for (int i = 0; i < count; ++i) s += row + "\n";
    return s;
}

class BatchStreamTest : public ::testing::Test {
protected:
    // Runs to the end with files for all three streams.
    struct Result {
        int status;
        std::string out, err;
        long maxRssKiB;
    };
    Result Run(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env = {},
               const std::string& stdoutPath = "")
    {
        WriteFile(m_folder / "stdin", input);
        const std::string outPath = stdoutPath.empty() ? m_folder / "stdout" : stdoutPath;
        const int err = open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const Running c = Start(m_folder.Path(), args, m_folder / "stdin", outPath, err, env);
        close(err);
        const Finished f = Wait(c);
        return {f.status, stdoutPath.empty() ? ReadFile(outPath) : "", ReadFile(m_folder / "stderr"), f.maxRssKiB};
    }

    // Names of leftover temporary files in the folder.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_folder.Path())) {
            const std::string n = e.path().filename().string();
            if (n.rfind(".~", 0) == 0) names.push_back(n);
        }
        return names;
    }

    TempFolder m_folder;
};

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
            const Running child = Start(m_folder.Path(), With(kDefaults, c.args), m_folder / "in.csv", m_folder / "stdout", err);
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
    EXPECT_EQ(ReadFile(m_folder / "old.csv"), std::string(kHeader) + "," + kAdded + "\nA-1,2011-03-12,100," + kRowA + "\n");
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
    for (const auto& c : cases) {
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        EXPECT_EQ(r.out, c.output) << c.what;
    }
}

TEST_F(BatchStreamTest, EncodingFromTheFirstBytes)
{
    const std::string header = std::string(kHeader) + "," + kAdded + "\n";
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::vector<std::string> inOutput;  // pieces the output holds
        const char* message;
    } cases[] = {
        // UTF-8 with one stray Latin-1 byte: the Japanese text stays, the
        // row with the byte is an error row that keeps it.
        {"a stray byte in UTF-8",
         std::string(kHeader) + "\n米-1,2011-03-12,100\n玄米,2011-03-12,100\ncaf\xE9,2011-03-12,100\n", 1,
         {"\n米-1,2011-03-12,100,1.00,", "\n玄米,2011-03-12,100,1.00,",
          "\ncaf\xE9,2011-03-12,100,,,,,,,,,,,,,the row holds bytes that are not UTF-8"},
         "line 4: the row holds bytes that are not UTF-8"},
        // Shift-JIS: 試料 and 玄米.
        {"Shift-JIS", "\x8e\x8e\x97\xbf,measurement_date,total_bq\n\x8c\xba\x95\xc4,2011-03-12,100\n", 0,
         {"試料,measurement_date,total_bq,", "\n玄米,2011-03-12,100,1.00,"}, ""},
        // A small file is read to its end before deciding, even when its
        // only non-ASCII bytes stand on a last line without a line break.
        {"Shift-JIS on the last line of a file", std::string(kHeader) + "\n\x8c\xba\x95\xc4,2011-03-12,100", 0,
         {"\n玄米,2011-03-12,100,1.00,"}, ""},
        {"neither", std::string(kHeader) + "\nA,2011-03-12,100\ncaf\xE9,2011-03-12,100\n", 2, {},
         "line 3: the input is neither UTF-8 nor Shift-JIS"},
    };
    for (const auto& c : cases) {
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        for (const auto& piece : c.inOutput) EXPECT_NE(r.out.find(piece), std::string::npos) << c.what << ": " << piece;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.what;
        }
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(BatchStreamTest, UtfEightTextIsNeverReadAsShiftJis)
{
    // Japanese rows in UTF-8 beside rows with stray Latin-1 bytes: the
    // Japanese comes out as it was, each stray row is an error row that
    // keeps its bytes, however many of each there are.
    const std::string head = "sample,measurement_date,total_bq,note\n";
    const std::string computed = "2011-06-01,100,,82.00,";
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> good;   // rows computed, as their first cells
        std::vector<std::string> stray;  // error rows, their input cells byte for byte
    } cases[] = {
        {"the lab's table: as many Japanese rows as stray ones",
         head + "米-01,2011-06-01,100,\n土壌-02,2011-06-01,100,\nA-03,2011-06-01,100,5 \xB5Sv/h\n"
                "A-04,2011-06-01,100,21 \xB0" "C\n",
         {"米-01,", "土壌-02,"}, {"A-03,2011-06-01,100,5 \xB5Sv/h,", "A-04,2011-06-01,100,21 \xB0" "C,"}},
        {"a stray byte after a letter", head + "米,2011-06-01,100,\ncaf\xE9s,2011-06-01,100,\n", {"米,"},
         {"caf\xE9s,2011-06-01,100,,"}},
        {"a stray byte before a comma", head + "米,2011-06-01,100,\ncaf\xE9,2011-06-01,100,\n", {"米,"},
         {"caf\xE9,2011-06-01,100,,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const auto& g : c.good) EXPECT_NE(r.out.find("\n" + g + computed), std::string::npos) << g << "\n" << r.out;
        for (const auto& bad : c.stray) {
            EXPECT_NE(r.out.find("\n" + bad + ",,,,,,,,,,,,the row holds bytes that are not UTF-8"), std::string::npos)
                << bad << "\n" << r.out;
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(c.stray.size())) << r.err;
        EXPECT_NE(r.err.find("not UTF-8 (its cells are kept as they are); use --encoding to choose"), std::string::npos)
            << r.err;
    }
}

TEST_F(BatchStreamTest, ShiftJisThroughAPausingPipeAsFromAFile)
{
    // An ASCII header, then rows in code page 932 after a pause: a pipe is
    // read as far as a file before the encoding is decided.
    const std::string header = std::string(kHeader) + "\n";
    const std::string rows = Rows(50, "\x8c\xba\x95\xc4,2011-03-12,100");  // 玄米
    const Result file = Run(kDefaults, header + rows);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_NE(file.out.find("\n玄米,2011-03-12,100," + std::string(kRowA) + "\n"), std::string::npos) << file.out;

    const int err = open((m_folder / "piped.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "piped.csv", err);
    close(err);
    ASSERT_TRUE(WriteAll(c.in, header));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(WriteAll(c.in, rows));
    close(c.in);
    EXPECT_EQ(Wait(c).status, 0) << ReadFile(m_folder / "piped.err");
    EXPECT_EQ(ReadFile(m_folder / "piped.csv"), file.out);
}

TEST_F(BatchStreamTest, AStrayQuoteInALargeTableCostsOneRow)
{
    // Line 3 opens a quote that nothing closes, in a table of a million rows
    // through a pipe: every other row comes out, and memory stays flat.
    const int rows = kSanitized ? 100000 : 1000000;
    const int err = open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "out.csv", err);
    close(err);
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\nA-1,2011-03-12,100\nB-2,2011-03-12,\"100\n"));
    const std::string block = Rows(10000, "S0000001,2011-03-12,100.25");
    for (int i = 0; i < rows / 10000; ++i) ASSERT_TRUE(WriteAll(c.in, block));
    close(c.in);
    const Finished f = Wait(c);
    EXPECT_EQ(f.status, 1);
    const std::string out = ReadFile(m_folder / "out.csv");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), rows + 3);
    EXPECT_NE(out.find("\nB-2,2011-03-12,\"\"\"100\",,,,,,,,,,,,,a quoted field is not closed: it is read as text from "
                       "its opening quote\nS0000001,2011-03-12,100.25,1.00,"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_folder / "stderr"),
              "tovela-batch: line 3: a quoted field is not closed: it is read as text from its opening quote\n");
    if (!kSanitized) {
        EXPECT_LT(f.maxRssKiB, 24 * 1024) << "peak memory in KiB";
    }
}

TEST_F(BatchStreamTest, ALongFieldThroughAPipeCostsWhatItDoesFromAFile)
{
    // A 32 MiB cell: a pipe hands it on 64 KiB at a time, and each piece
    // must not start the record again. The child's own processor time is
    // compared, so a busy machine slows both alike.
    const std::string input = std::string(kHeader) + "\n" + std::string(32 << 20, 'x') + ",2011-03-12,100\n" +
                              "A-1,2011-03-12,100\n";
    WriteFile(m_folder / "in.csv", input);
    const auto cpuSeconds = [](const struct rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const auto run = [&](bool piped) {
        const int err = open("/dev/null", O_WRONLY);
        const Running c = Start(m_folder.Path(), kDefaults, piped ? "" : std::string(m_folder / "in.csv"), "/dev/null", err);
        close(err);
        if (piped) {
            EXPECT_TRUE(WriteAll(c.in, input));
            close(c.in);
        }
        int raw = 0;
        struct rusage usage {};
        while (wait4(c.pid, &raw, 0, &usage) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        return cpuSeconds(usage);
    };
    const double file = run(false);
    const double pipe = run(true);
    RecordProperty("file_cpu_ms", std::to_string(static_cast<int>(file * 1000)));
    RecordProperty("pipe_cpu_ms", std::to_string(static_cast<int>(pipe * 1000)));
    // A floor of 50 ms keeps a fast machine's noise out of the ratio.
    EXPECT_LT(pipe, 2 * std::max(file, 0.05)) << "pipe " << pipe << " s, file " << file << " s";
}

TEST_F(BatchStreamTest, RowMessagesCappedAndTheSummaryOnATerminal)
{
    // 250 bad rows: 100 lines, then a count.
    const std::string input = std::string(kHeader) + "\n" + Rows(250, "B,2011-03-40,1") + "A-1,2011-03-12,100\n";
    for (const bool japanese : {false, true}) {
        const Result r = Run(kDefaults, input, japanese ? std::vector<std::string>{"LANG=ja_JP.UTF-8"}
                                                          : std::vector<std::string>{});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 252);
        std::vector<std::string> lines;
        for (size_t p = 0, q; (q = r.err.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(r.err.substr(p, q - p));
        ASSERT_EQ(lines.size(), 101u) << r.err;
        EXPECT_EQ(lines[99].rfind(japanese ? "tovela-batch: 101 行目: " : "tovela-batch: line 101: ", 0), 0u) << lines[99];
        EXPECT_EQ(lines[100], japanese ? "tovela-batch: … ほか 150 行にエラーがあります"
                                       : "tovela-batch: … and 150 more rows with errors");
        // Standard error is a file here: no progress, no summary.
        EXPECT_EQ(r.err.find('\r'), std::string::npos);
    }

    // On a terminal: a progress line once the run passes a second, and one
    // closing summary.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "stdout", slave);
    close(slave);
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n" + Rows(5000, "A-1,2011-03-12,100") + "B,x,1\n"));
    usleep(1300000);
    ASSERT_TRUE(WriteAll(c.in, Rows(10000, "A-1,2011-03-12,100")));
    close(c.in);
    const std::string tty = ReadUntil(master, 10000, [](const std::string& s) { return s.find(" s\r\n") != std::string::npos; });
    close(master);
    EXPECT_EQ(Wait(c).status, 1);
    EXPECT_NE(tty.find("tovela-batch: line 5002: measurement_date: \"x\" is not a date"), std::string::npos) << tty;
    EXPECT_NE(tty.find("\rtovela-batch: 8,192 rows (1 with errors) …"), std::string::npos) << tty;
    EXPECT_NE(tty.find("tovela-batch: 15,001 rows, 1 with errors, 1."), std::string::npos) << tty;
}

TEST_F(BatchStreamTest, ByteOrderMark)
{
    const std::string table = std::string(kHeader) + "\nA-1,2011-03-12,100\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string start;
    } cases[] = {
        {{"--bom", "--headers", "ja"}, table, "\xEF\xBB\xBFsample,measurement_date,total_bq,測定日までの経過日数,"},
        {{}, "\xEF\xBB\xBF" + table, "\xEF\xBB\xBFsample,measurement_date,total_bq,days_to_measurement,"},
        {{}, table, "sample,"},
    };
    for (const auto& c : cases) {
        const Result r = Run(With(kDefaults, c.args), c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out.substr(0, 80);
        EXPECT_EQ(r.out.find("\xEF\xBB\xBF", 1), std::string::npos);
    }
}

TEST_F(BatchStreamTest, OptionAndRangeErrors)
{
    const std::string table = std::string(kHeader) + "\nA-1,2011-03-12,100\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* message;
    } cases[] = {
        {{"--output="}, table, 2, "--output: the output file name is empty"},
        {{"-o", ""}, table, 2, "-o: the output file name is empty"},
        {{"--ratio", "0:0"}, table, 2, "--ratio: \"0:0\" has both parts 0"},
        {{"--ratio", "1:1e999"}, table, 2, "--ratio: \"1:1e999\" is out of range"},
        {{"--limit", "2e-324"}, table, 2, "--limit: \"2e-324\" is out of range"},
        {{"--limit", "1e400"}, table, 2, "--limit: \"1e400\" is out of range"},
        {{"--limit", "x"}, table, 2, "--limit: \"x\" is not a limit above 0"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,2e-324\n", 1, "line 2: total_bq: \"2e-324\" is out of range"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,1e309\n", 1, "line 2: total_bq: \"1e309\" is out of range"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,1e-320\n", 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = Run(With(kDefaults, c.args), c.input);
        EXPECT_EQ(r.status, c.status) << c.message << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.message;
        }
    }

    // A failed write names the output and the reason.
    const Result full = Run(kDefaults, table, {}, "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "tovela-batch: cannot write standard output: No space left on device\n");
}

// An independent calendar: days from 0001-01-01 to a date, by counting.
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthDays(int y, int m)
{
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}
std::string DateOfDay(int64_t day)  // day 0 is 0001-01-01
{
    int y = 1, m = 1;
    while (day >= (Leap(y) ? 366 : 365)) day -= Leap(y++) ? 366 : 365;
    while (day >= MonthDays(y, m)) day -= MonthDays(y, m++);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, static_cast<int>(day) + 1);
    return buf;
}

TEST_F(BatchStreamTest, TinyLimitsFoundToTheDay)
{
    // Cs-137 alone (ratio 1:0): the total is A 2^(-t/T); the first day below
    // L is the first whole t > T log2(A/L), worked out in long double.
    const long double half137 = 11018.533275L;
    struct Case {
        const char* total;
        const char* limit;
    } cases[] = {{"1e-300", "1e-320"}, {"1e-280", "1e-320"}, {"1e-20", "1e-40"}, {"5e-310", "4e-323"}};
    for (const auto& c : cases) {
        const std::string input = "measurement_date,total_bq\n0001-01-02," + std::string(c.total) + "\n";
        const Result r = Run({"--release", "0001-01-01", "--ratio", "1:0", "--to", "0001-01-01", "--limit", c.limit},
                             input);
        ASSERT_EQ(r.status, 0) << r.err;
        // The tool holds the texts as the nearest doubles.
        const long double total = std::strtod(c.total, nullptr), limit = std::strtod(c.limit, nullptr);
        const long double t = half137 * std::log2(total * std::pow(2.0L, 1.0L / half137) / limit);
        const std::string expected = DateOfDay(static_cast<int64_t>(std::floor(t)) + 1);
        const std::string line = r.out.substr(r.out.find('\n') + 1);
        EXPECT_EQ(line.substr(line.rfind(',', line.size() - 3) + 1), expected + ",\n") << c.total << " " << c.limit;
    }
    // After the last date the tool reads: a marker, not a five-digit year.
    const Result far = Run({"--release", "2011-03-11", "--ratio", "1:0", "--to", "2027-01-01", "--limit", "1e-250"},
                           "measurement_date,total_bq\n2011-03-12,1e300\n");
    EXPECT_NE(far.out.find(",>9999-12-31,\n"), std::string::npos) << far.out;
}

TEST_F(BatchStreamTest, EveryDayOfEveryYearAgainstAnIndependentCalendar)
{
    // Days 1..31 of every month of the years 1 to 9999: the real ones give
    // their distance from 0001-01-01, the others an error row. The sanitizer
    // build takes a sample of years, century and leap rules included.
    const auto sampled = [](int y) { return !kSanitized || y <= 5 || y >= 9995 || y % 100 == 0 || y % 97 == 1; };
    std::string input = "measurement_date,total_bq\n";
    std::vector<std::pair<bool, int64_t>> expected;  // (real date, days since 0001-01-01)
    int64_t day = 0;
    char buf[64];
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const bool real = d <= MonthDays(y, m);
                if (sampled(y)) {
                    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,0\n", y, m, d);
                    input += buf;
                    expected.emplace_back(real, day);
                }
                if (real) ++day;
            }
        }
    }
    // In and out through pipes: no disk for a few hundred megabytes.
    const int err = open("/dev/null", O_WRONLY);
    const Running c = Start(m_folder.Path(),
                          {"--release", "0001-01-01", "--ratio", "1:0", "--to", "0001-01-01", "--precision", "full"}, "",
                          "", err);
    close(err);
    std::thread feed([&] {
        WriteAll(c.in, input);
        close(c.in);
    });
    FILE* out = fdopen(c.out, "r");
    std::vector<char> text(1 << 16);
    size_t row = 0, bad = 0;
    bool header = true;
    while (std::fgets(text.data(), static_cast<int>(text.size()), out) != nullptr) {
        std::string_view line(text.data());
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        if (row >= expected.size()) {
            ++row;
            continue;
        }
        const size_t c1 = line.find(','), c2 = line.find(',', c1 + 1), c3 = line.find(',', c2 + 1);
        const bool error = line.back() != ',';
        if (expected[row].first) {
            if (error || std::stod(std::string(line.substr(c2 + 1, c3 - c2 - 1))) != static_cast<double>(expected[row].second)) {
                if (++bad <= 5) ADD_FAILURE() << "row " << row << ": " << line;
            }
        } else if (!error || line.find("is not a date") == std::string_view::npos) {
            if (++bad <= 5) ADD_FAILURE() << "row " << row << ": " << line;
        }
        ++row;
    }
    feed.join();
    std::fclose(out);
    EXPECT_EQ(Wait(c).status, 1);
    EXPECT_EQ(row, expected.size());
    EXPECT_EQ(bad, 0u);
}

TEST_F(BatchStreamTest, PeakMemoryStaysFlatOnALargeTable)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizer's own memory would be measured";
    // Two million rows (about 60 MB) on standard input, through a pipe; a
    // reader that held the table would need more than the bound.
    const int err = open("/dev/null", O_WRONLY);
    const Running c = Start(m_folder.Path(), kDefaults, "", "/dev/null", err);
    close(err);
    const std::string block = Rows(10000, "S0000001,2011-03-12,100.25");
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n"));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(WriteAll(c.in, block));
    close(c.in);
    const Finished f = Wait(c);
    EXPECT_EQ(f.status, 0);
    EXPECT_LT(f.maxRssKiB, 24 * 1024) << "peak memory in KiB";
    RecordProperty("peak_rss_kib", std::to_string(f.maxRssKiB));
}

} // namespace
