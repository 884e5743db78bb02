#pragma once
// tovela-batch started as a child process with each stream a file, a pipe
// we hold or a descriptor, for the tests of what a whole run does to its
// files, pipes and memory; the fixture runs it to the end with files.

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

namespace batch_stream {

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

inline std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Running {
    pid_t pid = -1;
    int in = -1;       // our end of the child's standard input, when a pipe
    int out = -1;      // our end of its standard output, when a pipe
    ChildGuard guard;  // the child never outlives the test
};

// Starts tovela-batch in `folder` with a clean locale. Each of stdin,
// stdout, stderr is a file path, or "" for a pipe we hold (stdin, stdout),
// or a descriptor given in `errFd`.
inline Running Start(const fs::path& folder, const std::vector<std::string>& args, const std::string& stdinPath,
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

inline Finished Wait(const Running& c)
{
    int raw = 0;
    struct rusage usage {};
    while (wait4(c.pid, &raw, 0, &usage) < 0 && errno == EINTR) {}
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss};
}

using tovela::sys::WriteAll;

// Reads from `fd` until `wanted` holds, or `ms` pass.
inline std::string ReadUntil(int fd, int ms, const std::function<bool(const std::string&)>& wanted)
{
    std::string got;
    char buf[65536];
    for (int waited = 0; waited < ms && !wanted(got);) {
        struct pollfd p {
            fd, POLLIN, 0
        };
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

inline std::string Rows(int count, const std::string& row)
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

}  // namespace batch_stream
