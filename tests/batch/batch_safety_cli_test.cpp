// The built tovela-batch where a run meets other processes and other users:
// signals its caller ignores, a temporary no one else may read, names
// another user planted in a shared sticky folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {
namespace safety {

namespace fs = std::filesystem;

const std::vector<std::string> kArgs = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
const std::string kTable = "sample,measurement_date,total_bq\nA-1,2011-03-12,100\n";
const std::string kRow = "B-2,2011-03-13,200\n";
const uid_t kUser = 23456, kOther = 12345, kFolderOwner = 34567;

// How a child is started: the command (tovela-batch's path for "EXE"), its
// streams as files, and whom it runs as.
struct Launch {
    std::vector<std::string> command;
    std::string stdinPath = "/dev/null";
    std::string stdoutPath = "stdout";
    uid_t uid = 0;  // 0: as the test runs
    mode_t umask = 022;
};

// A started child, killed and reaped on every path out of a test.
class Child {
public:
    Child(const fs::path& folder, const Launch& launch)
    {
        std::vector<std::string> args;
        for (const std::string& a : launch.command) args.push_back(a == "EXE" ? TOVELA_BATCH_EXE : a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid != 0) return;
        // Streams are opened before the user changes, as a shell would.
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int in = open(launch.stdinPath.c_str(), O_RDONLY);
        const int out = open(launch.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        // Whatever the test runner ignores, the child starts from the defaults.
        for (int s : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) signal(s, SIG_DFL);
        const rlimit noCore{0, 0};  // a quit leaves no core file behind
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        umask(launch.umask);
        if (launch.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(launch.uid) != 0 || setuid(launch.uid) != 0))
            _exit(126);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or 128 + the signal that ended it; -1 when it ran
    // past 60 s (then it is killed).
    int Wait()
    {
        int raw = 0;
        for (int ms = 0; ms < 60000; ms += 10) {
            const pid_t done = waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// The temporaries in `folder`.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~tovela-", 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

// Waits until a temporary shows in `folder`: the run has opened its output.
std::string AwaitTemporary(const fs::path& folder)
{
    for (int ms = 0; ms < 20000; ms += 10) {
        const std::vector<std::string> names = Temporaries(folder);
        if (!names.empty()) return names[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// The pid in a temporary's name ".~tovela-<pid>-<serial>~...".
pid_t OwnerOf(const std::string& temporary) { return static_cast<pid_t>(std::atol(temporary.c_str() + 9)); }

// Opens the FIFO's writing end once the run has opened it for reading.
int OpenFifoForWriting(const std::string& path)
{
    for (int ms = 0; ms < 20000; ms += 10) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::vector<std::string> With(std::vector<std::string> list, const std::vector<std::string>& more)
{
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

// What the table comes out as when nothing disturbs the run.
std::string Undisturbed(const TempFolder& t, const std::string& table)
{
    WriteFile(t / "whole.csv", table);
    Child c(t.Path(), {With({"EXE"}, With(kArgs, {"whole.csv"})), "/dev/null", t / "expected.csv"});
    EXPECT_EQ(c.Wait(), 0);
    return ReadFile(t / "expected.csv");
}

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

// In a shared sticky folder a file or a link another user put there is
// never written over or followed, by root or by an ordinary user; the
// user's own and the folder owner's are. Another user is an unused uid.
TEST(BatchSafetyTest, NamesPlantedInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's names needs root";
    enum Planted { File, LinkToFolder };
    enum Owner { Other, Runner, FolderOwner };
    struct Case {
        const char* name;
        bool asUser;
        Planted planted;
        Owner owner;
        const char* refusal;  // nullptr: the run writes
    } cases[] = {
        {"root, another user's file", false, File, Other,
         "cannot write shared/out.csv: another user's file in a shared folder is not replaced"},
        {"root, another user's link to a folder", false, LinkToFolder, Other,
         "cannot write shared/reports/out.csv: a link another user put in a shared folder is not followed: "
         "shared/reports"},
        {"user, another user's file", true, File, Other, "another user's file in a shared folder is not replaced"},
        {"user, another user's link to a folder", true, LinkToFolder, Other,
         "a link another user put in a shared folder is not followed: shared/reports"},
        {"root, the folder owner's file", false, File, FolderOwner, nullptr},
        {"root, its own file", false, File, Runner, nullptr},
        {"user, its own link to a folder", true, LinkToFolder, Runner, nullptr},
        {"user, the folder owner's link to a folder", true, LinkToFolder, FolderOwner, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const uid_t runner = c.asUser ? kUser : 0;
        const uid_t owner = c.owner == Other ? kOther : c.owner == Runner ? runner : kFolderOwner;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        fs::create_directories(t / "victim");
        ASSERT_EQ(chown((t / "victim").c_str(), runner, runner), 0);
        fs::create_directories(t / "shared");
        ASSERT_EQ(chown((t / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod((t / "shared").c_str(), 01777), 0);
        const std::string planted = t / (c.planted == File ? "shared/out.csv" : "shared/reports");
        if (c.planted == File) {
            WriteFile(planted, "planted\n");
            chmod(planted.c_str(), 0666);
        } else {
            fs::create_symlink(t / "victim", planted);
        }
        ASSERT_EQ(lchown(planted.c_str(), owner, owner), 0);
        const std::string target = c.planted == File ? "shared/out.csv" : "shared/reports/out.csv";
        Launch launch{With({"EXE"}, With(kArgs, {"-o", target, "in.csv"}))};
        launch.uid = runner;
        Child child(t.Path(), launch);
        const int status = child.Wait();
        const std::string err = ReadFile(t / "stderr");
        const std::string landed = ReadFile(c.planted == File ? planted : t / "victim/out.csv");
        if (c.refusal) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
            EXPECT_EQ(landed, c.planted == File ? "planted\n" : "");
            struct stat st {};
            ASSERT_EQ(lstat(planted.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(landed.rfind("sample,measurement_date,total_bq,days_to_measurement", 0), 0u) << landed;
        }
        EXPECT_EQ(Temporaries(t.Path() / "shared"), std::vector<std::string>{});
        EXPECT_EQ(Temporaries(t.Path() / "victim"), std::vector<std::string>{});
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

// A folder another user made inside a shared sticky folder is no safer
// than the sticky folder: a link or a file its maker put there is neither
// followed nor written over, by root or by an ordinary user. A folder the
// user or the shared folder's owner made is the user's to use.
TEST(BatchSafetyTest, FoldersAnotherUserMadeInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's names needs root";
    enum Maker { Other, Runner, FolderOwner };
    struct Case {
        const char* name;
        bool asUser;
        Maker maker;         // who made the folders inside the shared one, and the planted name
        mode_t mode;         // of those folders
        const char* folder;  // the folders made, one inside the other
        bool link;           // planted: a link to victim/keep.txt, else a 0666 file
        const char* refusal;  // nullptr: the run writes
        const char* from = "";       // the working folder
        const char* output = nullptr;  // -o, from there; nullptr: FOLDER/out.csv
    } cases[] = {
        {"root, link in another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"root, file in another user's folder", false, Other, 0755, "shared/reports", false,
         "cannot write shared/reports/out.csv: another user's file in a shared folder is not replaced"},
        {"root, link two folders down", false, Other, 0755, "shared/reports/2026", true,
         "a link another user put in a shared folder is not followed: shared/reports/2026/out.csv"},
        {"root, link in another user's sticky folder", false, Other, 01777, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"user, link in another user's open folder", true, Other, 0777, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"user, file in another user's open folder", true, Other, 0777, "shared/reports", false,
         "another user's file in a shared folder is not replaced"},
        {"root, link in the shared folder owner's folder", false, FolderOwner, 0755, "shared/reports", true, nullptr},
        {"root, file in the shared folder owner's folder", false, FolderOwner, 0755, "shared/reports", false, nullptr},
        {"user, link in its own folder", true, Runner, 0755, "shared/reports", true, nullptr},
        {"root, working in another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: out.csv", "shared/reports", "out.csv"},
        {"root, climbing back into another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/mine/../out.csv", "",
         "shared/reports/mine/../out.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const uid_t runner = c.asUser ? kUser : 0;
        const uid_t maker = c.maker == Other ? kOther : c.maker == Runner ? runner : kFolderOwner;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        fs::create_directories(t / "victim");
        WriteFile(t / "victim/keep.txt", "keep\n");
        for (const char* name : {"victim", "victim/keep.txt"}) ASSERT_EQ(chown((t / name).c_str(), runner, runner), 0);
        fs::create_directories(t / "shared");
        ASSERT_EQ(chown((t / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod((t / "shared").c_str(), 01777), 0);
        fs::create_directories(t / c.folder);
        for (fs::path f = c.folder; f != "shared"; f = f.parent_path()) {
            ASSERT_EQ(chown((t / f.string()).c_str(), maker, maker), 0);
            ASSERT_EQ(chmod((t / f.string()).c_str(), c.mode), 0);
        }
        // The runner's own folder in there, to climb back out of.
        fs::create_directories(t / (std::string(c.folder) + "/mine"));
        ASSERT_EQ(chown((t / (std::string(c.folder) + "/mine")).c_str(), runner, runner), 0);
        const std::string planted = t / (std::string(c.folder) + "/out.csv");
        if (c.link) {
            fs::create_symlink(t / "victim/keep.txt", planted);
        } else {
            WriteFile(planted, "planted\n");
            chmod(planted.c_str(), 0666);
        }
        ASSERT_EQ(lchown(planted.c_str(), maker, maker), 0);
        const std::string output = c.output ? c.output : std::string(c.folder) + "/out.csv";
        Launch launch{With({"EXE"}, With(kArgs, {"-o", output, t / "in.csv"}))};
        launch.uid = runner;
        launch.stdoutPath = t / "stdout";
        Child child(t.Path() / c.from, launch);
        const int status = child.Wait();
        const std::string err = ReadFile((t.Path() / c.from / "stderr").string());
        const std::string landed = ReadFile(c.link ? t / "victim/keep.txt" : planted);
        struct stat st {};
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        if (c.refusal) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
            EXPECT_EQ(landed, c.link ? "keep\n" : "planted\n");
            EXPECT_EQ(st.st_uid, maker);
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(landed.rfind("sample,measurement_date,total_bq,days_to_measurement", 0), 0u) << landed;
        }
        EXPECT_EQ(Temporaries(t / c.folder), std::vector<std::string>{});
    }
}

// Folders the user may pass through but not list do not stop a save the
// shell would make; one it may not pass through still does, and a drop
// box keeps the shared-folder rules.
TEST(BatchSafetyTest, FoldersTheUserMayOnlyPassThrough)
{
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    struct Case {
        const char* name;
        mode_t box;        // the output's folder, root's
        bool plantedLink;  // another user's link at the output's name
        int status;
        const char* message;  // in the messages; nullptr: none
    } cases[] = {
        {"a 1733 drop box", 01733, false, 0, nullptr},
        {"a 0733 folder", 0733, false, 0, nullptr},
        {"a 0700 folder", 0700, false, 2, "cannot write box/out.csv: Permission denied"},
        {"another user's link in a drop box", 01733, true, 2,
         "a link another user put in a shared folder is not followed: box/out.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        chmod((t / "in.csv").c_str(), 0644);
        fs::create_directories(t / "box");
        ASSERT_EQ(chmod((t / "box").c_str(), c.box), 0);
        WriteFile(t / "keep.txt", "keep\n");
        ASSERT_EQ(chown((t / "keep.txt").c_str(), kUser, kUser), 0);
        if (c.plantedLink) {
            fs::create_symlink(t / "keep.txt", t / "box/out.csv");
            ASSERT_EQ(lchown((t / "box/out.csv").c_str(), kOther, kOther), 0);
        }
        Launch launch{With({"EXE"}, With(kArgs, {"-o", "box/out.csv", "in.csv"}))};
        launch.uid = kUser;
        Child child(t.Path(), launch);
        EXPECT_EQ(child.Wait(), c.status) << ReadFile(t / "stderr");
        const std::string err = ReadFile(t / "stderr");
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        struct stat st {};
        if (c.status == 0) {
            ASSERT_EQ(stat((t / "box/out.csv").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(ReadFile(t / "box/out.csv").rfind("sample,measurement_date,total_bq,", 0), 0u);
        }
        EXPECT_EQ(ReadFile(t / "keep.txt"), "keep\n");
        EXPECT_EQ(Temporaries(t / "box"), std::vector<std::string>{});
    }
}

// A process id no process has now: a child's, once it is reaped.
pid_t EndedPid()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A lab's file whose name has a temporary's form (of a process that has
// ended) is never swept: not the input being read, by name or on standard
// input, and not the output a stopped run leaves as it was.
TEST(BatchSafetyTest, FilesNamedLikeTemporariesAreNeverSwept)
{
    const std::string name = ".~tovela-" + std::to_string(EndedPid()) + "-0~data.csv";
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

} // namespace safety
} // namespace
