#pragma once
// tovela-batch started as a shell would start it, for the tests of a run
// that meets other processes and other users: its streams as files, the
// user it runs as, its temporaries, and what it writes when undisturbed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace batch_child {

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
inline std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~tovela-", 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

// Waits until a temporary shows in `folder`: the run has opened its output.
inline std::string AwaitTemporary(const fs::path& folder)
{
    for (int ms = 0; ms < 20000; ms += 10) {
        const std::vector<std::string> names = Temporaries(folder);
        if (!names.empty()) return names[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// The pid in a temporary's name ".~tovela-<pid>-<serial>~...".
inline pid_t OwnerOf(const std::string& temporary) { return static_cast<pid_t>(std::atol(temporary.c_str() + 9)); }

// Opens the FIFO's writing end once the run has opened it for reading.
inline int OpenFifoForWriting(const std::string& path)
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

inline std::vector<std::string> With(std::vector<std::string> list, const std::vector<std::string>& more)
{
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

// What the table comes out as when nothing disturbs the run.
inline std::string Undisturbed(const TempFolder& t, const std::string& table)
{
    WriteFile(t / "whole.csv", table);
    Child c(t.Path(), {With({"EXE"}, With(kArgs, {"whole.csv"})), "/dev/null", t / "expected.csv"});
    EXPECT_EQ(c.Wait(), 0);
    return ReadFile(t / "expected.csv");
}

}  // namespace batch_child
