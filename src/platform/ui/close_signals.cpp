// The handler only writes to a pipe; the event loop, which any open dialog
// or message box keeps running, reads it and closes the window.
#include "platform/ui/close_signals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/dialog.h"

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;

void OnSignal(int sig)
{
    if (g_signal != 0) {
        // The close hangs or takes too long: end now, as without a handler.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

QWidget* MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

// Boxes the close brings up (a bad entry, a failed save) cannot wait for a
// click nobody will make: their text goes to the standard error instead.
int ReportOnStandardError(const MessageBoxCall& call)
{
    std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
    return IDOK;
}

void CloseOpenBoxes(QWidget* main)
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(w);
        // reject() is what Esc does: the About box ends through OnCancel.
        if (box && box != main && box->isVisible()) box->reject();
    }
}

// True once the main window was asked to close.
bool CloseMainWindow()
{
    QWidget* main = MainWindow();
    CloseOpenBoxes(main);
    if (!main) return false;
    // As the close button: the window menu's Close, then OnDestroy saves.
    main->close();
    return true;
}

void OnSignalRead(int fd)
{
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    SetMessageBoxHandler(ReportOnStandardError);
    if (CloseMainWindow()) return;
    // Before the window exists (a box shown while the inputs load): close
    // it as soon as it appears.
    auto* wait = new QTimer(qApp);
    QObject::connect(wait, &QTimer::timeout, wait, [wait] {
        if (CloseMainWindow()) wait->deleteLater();
    });
    wait->start(50);
}

} // namespace

void InstallCloseSignals()
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { OnSignalRead(g_pipe[0]); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // One handler at a time, so only one signal counts as the first.
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

int CloseSignal() { return g_signal; }

void EndByCloseSignal()
{
    const int sig = g_signal;
    if (sig == 0) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
