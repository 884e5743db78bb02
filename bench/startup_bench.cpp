// The window's start against a plain Qt dialog with the same template,
// labels, font and size (startup_dialog): both started on one virtual
// display (Xvfb), in turn, each first every other time, and timed from the
// exec to the first pixel of their window on the screen. Three ratios:
// wall time, processor time (every thread of the program up to that pixel)
// and peak memory at that pixel.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_ratio.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakKiB = 0;
    bool ok = false;
};

Display* g_display = nullptr;
std::string g_displayName;
std::string g_configHome;  // the program's settings, kept from start to start

// Every thread's time on the processor so far, from the scheduler's
// nanosecond account (the tick-based one is too coarse for a start).
double CpuSeconds(pid_t pid)
{
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) total += ns * 1e-9;
    }
    return total;
}

double PeakKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
    }
    return 0;
}

// True once a mapped top-level window shows a pixel that is not the black
// of the empty screen, a few pixels inside its corner (dialog background in
// both programs: the first controls start further in).
bool WindowPainted()
{
    Window root = DefaultRootWindow(g_display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(g_display, root, &root, &parent, &children, &count)) return false;
    bool painted = false;
    for (unsigned int i = 0; i < count && !painted; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(g_display, children[i], &a) || a.map_state != IsViewable || a.width < 100) continue;
        XImage* image = XGetImage(g_display, root, a.x + 4, a.y + 4, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            painted = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
            XDestroyImage(image);
        }
    }
    if (children) XFree(children);
    return painted;
}

bool ScreenEmpty()
{
    Window root = DefaultRootWindow(g_display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(g_display, root, &root, &parent, &children, &count)) return false;
    bool empty = true;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(g_display, children[i], &a) && a.map_state == IsViewable) empty = false;
    }
    if (children) XFree(children);
    return empty;
}

// In a child before its exec: what it prints is not the bench's.
void Silence()
{
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
}

Start StartOnce(const char* program)
{
    while (!ScreenEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Start s;
    const Clock::time_point begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", g_displayName.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_CONFIG_HOME", g_configHome.c_str(), 1);
        Silence();
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return s;
    const Clock::time_point deadline = begin + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // Read before the display is asked: the pixel came between the last
        // question and this one, and the reading falls in that same interval.
        // Read after the answer instead, it took in what the program does
        // once it has painted (the window's large icons follow its first
        // paint) while the question and answer travelled.
        const double cpuSeconds = CpuSeconds(pid);
        const double peakKiB = PeakKiB(pid);
        if (WindowPainted()) {
            s.wallSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
            s.cpuSeconds = cpuSeconds;
            s.peakKiB = peakKiB;
            s.ok = true;
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return s;  // ended before it painted
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return s;
}

void BM_Startup(benchmark::State& state)
{
    Start window, dialog;
    bool windowFirst = true;
    for (auto _ : state) {
        Start a, b;
        if (windowFirst) a = StartOnce(TOVELA_PROGRAM);
        b = StartOnce(TOVELA_STARTUP_DIALOG);
        if (!windowFirst) a = StartOnce(TOVELA_PROGRAM);
        windowFirst = !windowFirst;
        if (!a.ok || !b.ok) {
            state.SkipWithError("a program did not paint its window");
            return;
        }
        window.wallSeconds += a.wallSeconds;
        window.cpuSeconds += a.cpuSeconds;
        window.peakKiB += a.peakKiB;
        dialog.wallSeconds += b.wallSeconds;
        dialog.cpuSeconds += b.cpuSeconds;
        dialog.peakKiB += b.peakKiB;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["wall_ratio"] = window.wallSeconds / dialog.wallSeconds;
    state.counters["cpu_ratio"] = window.cpuSeconds / dialog.cpuSeconds;
    state.counters["memory_ratio"] = window.peakKiB / dialog.peakKiB;
    state.counters["ms_window"] = 1e3 * window.wallSeconds / n;
    state.counters["ms_dialog"] = 1e3 * dialog.wallSeconds / n;
    state.counters["cpu_ms_window"] = 1e3 * window.cpuSeconds / n;
    state.counters["cpu_ms_dialog"] = 1e3 * dialog.cpuSeconds / n;
    state.counters["MiB_window"] = window.peakKiB / n / 1024;
    state.counters["MiB_dialog"] = dialog.peakKiB / n / 1024;
}
// Five pairs a repetition: each repetition's ratios are then medians' peers.
BENCHMARK(BM_Startup)->Name("startup/paired")->Iterations(5)->Unit(benchmark::kMillisecond);

// A display of its own, so that no desktop and no other window takes part.
pid_t StartDisplay()
{
    for (int n = 90 + getpid() % 100;; ++n) {
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
        g_displayName = ":" + std::to_string(n);
        break;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        Silence();
        execlp("Xvfb", "Xvfb", g_displayName.c_str(), "-screen", "0", "1280x1024x24", "-br", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 200 && !g_display; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_display = XOpenDisplay(g_displayName.c_str());
    }
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    const pid_t display = StartDisplay();
    if (!g_display) {
        std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
        if (display > 0) kill(display, SIGTERM);
        return 1;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "tovela-startup-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    g_configHome = folder;
    // The first start makes the program's folder; the measured ones find it.
    StartOnce(TOVELA_PROGRAM);
    DescribeFloor("a plain Qt dialog (startup_dialog) with the main window's template, labels, font and size, "
                  "nothing else; both started in turn on one Xvfb display, each timed from exec to its "
                  "window's first pixel on the screen (wall time, every thread's processor time, peak memory)");
    for (const char* counter : {"wall_ratio", "cpu_ratio", "memory_ratio"}) {
        SetCounterGoal("startup/paired", counter, 1.1);
    }
    const int status = RunBenchmarksWithRatios(argc, argv);
    XCloseDisplay(g_display);
    kill(display, SIGTERM);
    waitpid(display, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
