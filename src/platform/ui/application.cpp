// The application object and the program's start.
#include <QApplication>
#include <clocale>

#include "platform/ui/close_signals.h"
#include "platform/ui/dialog.h"

namespace {

CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

CWinApp::CWinApp() { TheApp() = this; }

CWinApp::~CWinApp()
{
    if (TheApp() == this) TheApp() = nullptr;
}

CWinApp* AfxGetApp() { return TheApp(); }

void AfxEnableControlContainer() {}

int AfxWinMain(int argc, char** argv)
{
    {
        QApplication qapp(argc, argv);
        // Qt adopts the user's locale; reals are written and read with a point.
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
        InstallCloseSignals();
        if (CWinApp* app = AfxGetApp()) app->InitInstance();
    }
    EndByCloseSignal();
    return 0;
}
