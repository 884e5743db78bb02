// The application object and the program's start.
#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QTranslator>
#include <clocale>

#include "platform/ui/close_signals.h"
#include "platform/ui/dialog.h"

namespace {

CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

}  // namespace

CWinApp::CWinApp() { TheApp() = this; }

CWinApp::~CWinApp()
{
    if (TheApp() == this) TheApp() = nullptr;
}

CWinApp* AfxGetApp() { return TheApp(); }

void AfxEnableControlContainer() {}

void InitToolkit()
{
    // Qt adopts the user's locale; reals are written and read with a point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    // Docks and task bars find the desktop entry by this name (Wayland) and
    // by the window class, which Qt takes from the application name: the
    // entry's StartupWMClass.
    QCoreApplication::setApplicationName(QStringLiteral("Tovela"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovela.Tovela"));
    // Qt's file dialog would keep the folders it visited in QtProject.conf
    // in the user's config folder, a file that is none of the program's. The
    // toolkit's per-user settings (the program keeps none through Qt) are
    // sent below /dev/null, where no file can be made nor found.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    // The program speaks Japanese whatever the locale, so Qt's own texts
    // (an edit field's menu, standard buttons) do too. Without the file they
    // stay English and nothing else changes.
    static QPointer<QTranslator> qtTexts;
    if (!qtTexts) {
        auto* translator = new QTranslator(qApp);
        if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            qtTexts = translator;
        } else {
            delete translator;
        }
    }
}

int AfxWinMain(int argc, char** argv)
{
    {
        QApplication qapp(argc, argv);
        InitToolkit();
        InstallCloseSignals();
        if (CWinApp* app = AfxGetApp()) app->InitInstance();
    }
    EndByCloseSignal();
    return 0;
}
