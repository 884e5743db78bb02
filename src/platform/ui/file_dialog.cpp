// Save-as dialogs over Qt's file dialog, behind one replaceable handler.
#include "platform/ui/file_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QStringList>
#include <unistd.h>

#include "platform/ui/qt_text.h"

namespace {

// "Text (*.txt)|*.txt|All (*)|*||" -> "Text (*.txt);;All (*)": Qt reads the
// patterns from each description.
QString QtFilter(const std::string& filter)
{
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) names << parts[i];
    }
    return names.join(QStringLiteral(";;"));
}

// Qt's dialog stays open without a word on a name too long for the folder's
// file system. Such a name is taken instead: the save then fails and its
// message names the file.
class SaveAsDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && NameTooLong(files.front())) return QDialog::accept();
        QFileDialog::accept();
    }

private:
    static bool NameTooLong(const QString& path)
    {
        const QFileInfo info(path);
        const long limit = pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
        return QFile::encodeName(info.fileName()).size() > (limit > 0 ? limit : 255);
    }
};

std::string DefaultFileDialog(const FileDialogCall& call)
{
    QWidget* parent = QApplication::activeWindow();
    SaveAsDialog dialog(parent, call.open ? QStringLiteral("開く") : QStringLiteral("名前を付けて保存"),
                        ToQ(call.folder), QtFilter(call.filter));
    dialog.setAcceptMode(call.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(call.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ToQ(call.defaultExt));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (call.flags & OFN_OVERWRITEPROMPT) == 0);
    dialog.selectFile(ToQ(call.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

FileDialogHandler& Handler()
{
    static FileDialogHandler handler = DefaultFileDialog;
    return handler;
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler old = Handler();
    Handler() = handler ? std::move(handler) : DefaultFileDialog;
    return old;
}

CFileDialog::CFileDialog(BOOL openFile, const char* defaultExt, const char* fileName, DWORD flags, const char* filter,
                         CWnd*)
    : m_call{{}, fileName ? fileName : "", defaultExt ? defaultExt : "", filter ? filter : "", flags, openFile != FALSE}
{}

INT_PTR CFileDialog::DoModal()
{
    m_call.folder = m_initialDir;
    m_path = Handler()(m_call);
    return m_path.empty() ? IDCANCEL : IDOK;
}
