#pragma once
// A process a test forks (a lock holder, the program under test) ends with
// the scope that started it, on every path out: a failed ASSERT returns
// early, and a helper left running would hold its lock, and the test's
// output, until CTest gives up on it.

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

class ChildGuard {
public:
    ChildGuard() = default;
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard() { End(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ChildGuard(ChildGuard&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
    ChildGuard& operator=(ChildGuard&& other) noexcept
    {
        if (this != &other) {
            End();
            m_pid = other.m_pid;
            other.m_pid = -1;
        }
        return *this;
    }

    // Kills the child, if it still is one of ours, and reaps it. A child the
    // test has reaped already (waitpid) is left alone: its id may be another
    // process's by now.
    void End()
    {
        if (m_pid <= 0) return;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};
