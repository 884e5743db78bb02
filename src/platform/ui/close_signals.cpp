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
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_saved = 0;
bool g_ending = false;
pthread_t g_uiThread;

void OnSignal(int sig)
{
    if (g_saved) {
        // Nothing is left to lose: end now, as without a handler.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    // systemd ends a session with SIGTERM and SIGHUP at once: the second
    // only hurries the close along.
    if (g_signal == 0) g_signal = sig;
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

CDialog* MainDialog()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CDialog*>(app->m_pMainWnd) : nullptr;
}

// Boxes the close brings up (a bad entry, a failed save) cannot wait for a
// click nobody will make: their text goes to the standard error instead.
int ReportOnStandardError(const MessageBoxCall& call)
{
    std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
    return IDOK;
}

// Nobody is there to choose a file: an export asked for now is cancelled.
std::string NoFileChosen(const FileDialogCall&) { return {}; }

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
    CDialog* dlg = MainDialog();
    QWidget* main = dlg ? dlg->GetSafeHwnd() : nullptr;
    CloseOpenBoxes(main);
    if (!main) return false;
    // As the close button: the window menu's Close, then OnDestroy saves.
    main->close();
    return true;
}

void OnSignalRead(int fd)
{
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {}
    SetMessageBoxHandler(ReportOnStandardError);
    SetFileDialogHandler(NoFileChosen);
    if (CloseMainWindow()) return;
    // Before the window exists (a box shown while the inputs load): close
    // it as soon as it appears.
    static bool waiting = false;
    if (waiting) return;
    waiting = true;
    auto* wait = new QTimer(qApp);
    QObject::connect(wait, &QTimer::timeout, wait, [wait] {
        if (CloseMainWindow()) wait->deleteLater();
    });
    wait->start(50);
}

// Runs inside exit() when the process ends without the window's close:
// Qt's X11 platform calls exit(1) when the display connection breaks, from
// inside the event loop, with every window still standing. The entries are
// still in the controls.
void SaveOnExit()
{
    if (g_saved || !pthread_equal(pthread_self(), g_uiThread)) return;
    CDialog* dlg = MainDialog();
    if (!dlg || !dlg->GetSafeHwnd()) return;
    SetMessageBoxHandler(ReportOnStandardError);
    SetFileDialogHandler(NoFileChosen);
    g_ending = true;
    dlg->NotifyDestroy();
}

}  // namespace

void InstallCloseSignals()
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_uiThread = pthread_self();
    // exit() tears statics down in the reverse order of their making and of
    // these registrations: the handlers' statics are made first, so they
    // still stand when SaveOnExit uses them.
    SetMessageBoxHandler(SetMessageBoxHandler(nullptr));
    SetFileDialogHandler(SetFileDialogHandler(nullptr));
    std::atexit(SaveOnExit);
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

void NoteMainWindowSaved() { g_saved = 1; }

bool EndingWithoutClose() { return g_ending; }

void EndByCloseSignal()
{
    const int sig = g_signal;
    if (sig == 0) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
