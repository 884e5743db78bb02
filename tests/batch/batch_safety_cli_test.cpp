// The built tovela-batch where a run meets other processes: signals its
// caller ignores, a temporary no one else may read, closed standard
// streams, files that only look like temporaries.
#include "batch_child.h"

// Inside the helpers' namespace: its names come first, before those of
// the other tests built with these.
namespace batch_child {
namespace {

// A signal the caller had the run ignore (nohup and SIGHUP, a script's
// background job and SIGINT) does not end it: the table comes out whole.
// One the caller left on still ends it, leaving no file behind.
TEST(BatchSafetyTest, SignalsTheCallerIgnoresStayIgnored)
{
    struct Case {
        const char* name;
        std::vector<std::string> wrapper;  // what starts tovela-batch
        int signal;
        bool finishes;
    } cases[] = {
        {"nohup, hang-up", {"nohup"}, SIGHUP, true},
        {"background job of a script, interrupt", {"sh", "-c", "\"$0\" \"$@\" & wait"}, SIGINT, true},
        {"started directly, hang-up", {}, SIGHUP, false},
        {"started directly, quit", {}, SIGQUIT, false},
        {"started directly, SIGUSR1", {}, SIGUSR1, false},
        {"started directly, SIGUSR2", {}, SIGUSR2, false},
        {"started directly, alarm", {}, SIGALRM, false},
        {"started directly, broken pipe", {}, SIGPIPE, false},
        {"caller ignores SIGUSR1", {"sh", "-c", "trap '' USR1; exec \"$0\" \"$@\""}, SIGUSR1, true},
        {"caller ignores alarm", {"sh", "-c", "trap '' ALRM; exec \"$0\" \"$@\""}, SIGALRM, true},
    };
    // A run that ended against expectation has no reader left: the test
    // must see a failed write, not die of it.
    struct IgnorePipe {
        void (*old)(int) = signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { signal(SIGPIPE, old); }
    } ignorePipe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const std::string expected = Undisturbed(t, kTable + kRow);
        ASSERT_EQ(mkfifo((t / "in.fifo").c_str(), 0600), 0);
        Child child(t.Path(), {With(With(c.wrapper, {"EXE"}), With(kArgs, {"-o", "out.csv", "in.fifo"}))});
        const int fifo = OpenFifoForWriting(t / "in.fifo");
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(write(fifo, kTable.data(), kTable.size()), static_cast<ssize_t>(kTable.size()));
        const std::string temporary = AwaitTemporary(t.Path());
        ASSERT_FALSE(temporary.empty());
        // The handlers are set right after the output is opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(kill(OwnerOf(temporary), c.signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A run that ended has no reader left to write to.
        if (c.finishes) {
            EXPECT_EQ(write(fifo, kRow.data(), kRow.size()), static_cast<ssize_t>(kRow.size()));
        }
        close(fifo);
        const int status = child.Wait();
        if (c.finishes) {
            EXPECT_EQ(status, 0) << ReadFile(t / "stderr");
            EXPECT_EQ(ReadFile(t / "out.csv"), expected);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(fs::exists(t / "out.csv"));
        }
        EXPECT_EQ(Temporaries(t.Path()), std::vector<std::string>{});
    }
}

// While rows arrive the temporary is the user's alone (0600 at most, and no
// wider than the file will be); the file gets its final mode when whole.
TEST(BatchSafetyTest, TheTemporaryIsTheUsersAloneUntilComplete)
{
    struct Case {
        const char* name;
        mode_t existing;  // mode of an existing output; 0: none
        mode_t umask;
        mode_t temporary;
        mode_t final;
    } cases[] = {
        {"new file, umask 022", 0, 022, 0600, 0644},
        {"new file, umask 002", 0, 002, 0600, 0664},
        {"new file, umask 077", 0, 077, 0600, 0600},
        {"new file, umask 0277", 0, 0277, 0400, 0400},
        {"existing 0600 under umask 0", 0600, 0, 0600, 0600},
        {"existing 0640", 0640, 022, 0600, 0640},
        {"existing 0666", 0666, 022, 0600, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        if (c.existing != 0) {
            WriteFile(t / "out.csv", "old\n");
            chmod((t / "out.csv").c_str(), c.existing);
        }
        ASSERT_EQ(mkfifo((t / "in.fifo").c_str(), 0600), 0);
        Launch launch{With({"EXE"}, With(kArgs, {"-o", "out.csv", "in.fifo"}))};
        launch.umask = c.umask;
        Child child(t.Path(), launch);
        const int fifo = OpenFifoForWriting(t / "in.fifo");
        ASSERT_GE(fifo, 0);
        const std::string temporary = AwaitTemporary(t.Path());
        ASSERT_FALSE(temporary.empty());
        struct stat st {};
        ASSERT_EQ(stat((t / temporary).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);  // nothing in it yet
        EXPECT_EQ(st.st_mode & 07777, c.temporary);
        ASSERT_EQ(write(fifo, kTable.data(), kTable.size()), static_cast<ssize_t>(kTable.size()));
        close(fifo);
        EXPECT_EQ(child.Wait(), 0) << ReadFile(t / "stderr");
        ASSERT_EQ(stat((t / "out.csv").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.final);
        EXPECT_EQ(Temporaries(t.Path()), std::vector<std::string>{});
    }
}

// Review finding: with standard error closed (a script's 2>&-) the
// temporary may be given descriptor 2, and the row messages must not land
// in the table.
TEST(BatchSafetyTest, ClosedStandardErrorNeverReachesTheOutput)
{
    TempFolder t;
    WriteFile(t / "in.csv", kTable + "C-3,2011-03-14,x\n");
    fs::create_directories(t / "sub");
    std::string line = "exec \"$0\"";
    for (const std::string& a : kArgs) line += " " + a;
    line += " -o sub/out.csv < in.csv 2>&-";
    Child child(t.Path(), {{"sh", "-c", line, "EXE"}});
    EXPECT_EQ(child.Wait(), 1);
    const std::string out = ReadFile(t / "sub/out.csv");
    EXPECT_EQ(out.rfind("sample,measurement_date,total_bq,", 0), 0u) << out.substr(0, 120);
    EXPECT_EQ(out.find("tovela-batch:"), std::string::npos);
}

// Review finding: a folder the user may pass through but not list (0711)
// on the way to the output does not stop a save the shell would make.
TEST(BatchSafetyTest, ASearchOnlyFolderOnTheWay)
{
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    TempFolder t;
    chmod(t.Path().c_str(), 0755);
    WriteFile(t / "in.csv", kTable);
    chmod((t / "in.csv").c_str(), 0644);
    fs::create_directories(t / "pass/pub");
    ASSERT_EQ(chmod((t / "pass").c_str(), 0711), 0);
    ASSERT_EQ(chmod((t / "pass/pub").c_str(), 0777), 0);
    Launch launch{With({"EXE"}, With(kArgs, {"-o", t / "pass/pub/out.csv", "in.csv"}))};
    launch.uid = kUser;
    Child child(t.Path(), launch);
    EXPECT_EQ(child.Wait(), 0) << ReadFile(t / "stderr");
    EXPECT_EQ(ReadFile(t / "pass/pub/out.csv").rfind("sample,measurement_date,total_bq,", 0), 0u);
}

// A closed standard stream is held, so no file the run opens takes its
// place, and using it fails as a closed stream does, with a message saying
// so (never "standard output is the input file" or a wrong reason).
TEST(BatchSafetyTest, ClosedStandardStreamsAreHeld)
{
    struct Case {
        const char* name;
        const char* redirections;  // after tovela-batch and its arguments
        int status;
        const char* message;  // the start of err.txt; nullptr: empty
        bool outputFile;      // out.csv holds the table
    } cases[] = {
        {"standard output closed", "in.csv >&- 2>err.txt", 2,
         "tovela-batch: cannot write standard output: Bad file descriptor\n", false},
        {"standard output closed, output named", "-o out.csv in.csv >&- 2>err.txt", 0, nullptr, true},
        {"standard input closed", "<&- >out.csv 2>err.txt", 2,
         "tovela-batch: cannot read standard input: Bad file descriptor\n", false},
        {"standard input closed, input named", "in.csv <&- >out.csv 2>err.txt", 0, nullptr, true},
        {"all three closed, output named", "-o out.csv in.csv <&- >&- 2>&-", 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const std::string expected = Undisturbed(t, kTable);
        WriteFile(t / "in.csv", kTable);
        std::string line = "exec \"$0\"";
        for (const std::string& a : kArgs) line += " " + a;
        line += std::string(" ") + c.redirections;
        Child child(t.Path(), {{"sh", "-c", line, "EXE"}});
        EXPECT_EQ(child.Wait(), c.status);
        const std::string err = fs::exists(t / "err.txt") ? ReadFile(t / "err.txt") : "";
        EXPECT_EQ(err, c.message ? c.message : "");
        if (c.outputFile) {
            EXPECT_EQ(ReadFile(t / "out.csv"), expected);
        }
        EXPECT_EQ(Temporaries(t.Path()), std::vector<std::string>{});
    }
}

// A lab's file whose name has a temporary's form (of a process that has
// ended) is never swept: not the input being read, by name or on standard
// input, and not the output a stopped run leaves as it was.
TEST(BatchSafetyTest, FilesNamedLikeTemporariesAreNeverSwept)
{
    const std::string name = ".~tovela-" + std::to_string(EndedProcessId()) + "-0~data.csv";
    struct Case {
        const char* name;
        bool inputByName;
    } cases[] = {{"input named", true}, {"input on standard input", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const std::string expected = Undisturbed(t, kTable);
        WriteFile(t / name, kTable);
        Launch launch{With({"EXE"}, With(kArgs, {"-o", "out.csv"}))};
        if (c.inputByName) {
            launch.command.push_back(name);
        } else {
            launch.stdinPath = t / name;
        }
        Child child(t.Path(), launch);
        EXPECT_EQ(child.Wait(), 0) << ReadFile(t / "stderr");
        EXPECT_EQ(ReadFile(t / name), kTable);
        EXPECT_EQ(ReadFile(t / "out.csv"), expected);
    }
    // The output of that name, and a run stopped by a signal.
    TempFolder t;
    WriteFile(t / name, "old\n");
    ASSERT_EQ(mkfifo((t / "in.fifo").c_str(), 0600), 0);
    Child child(t.Path(), {With({"EXE"}, With(kArgs, {"-o", name, "in.fifo"}))});
    const int fifo = OpenFifoForWriting(t / "in.fifo");
    ASSERT_GE(fifo, 0);
    std::string temporary;
    for (int ms = 0; ms < 20000 && temporary.empty(); ms += 10) {
        for (const std::string& n : Temporaries(t.Path()))
            if (n != name) temporary = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(temporary.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(OwnerOf(temporary), SIGTERM), 0);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    close(fifo);
    EXPECT_EQ(ReadFile(t / name), "old\n");
    EXPECT_EQ(Temporaries(t.Path()), std::vector<std::string>{name});
}

}  // namespace
}  // namespace batch_child
