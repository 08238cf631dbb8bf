#include "platform/Shell.h"

#include "platform/qt/Application.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/SystemNames.h"

#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>

namespace {

// A box owned by no window and blocking none: the dialogs stay usable.
QMessageBox* MakeBox(const std::string& text, const std::string& caption, unsigned flags)
{
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    box->setTextFormat(Qt::PlainText);
    const unsigned icon = flags & 0x00F0;
    box->setIcon(icon == MB_ICONINFORMATION ? QMessageBox::Information
                 : icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                              : QMessageBox::NoIcon);
    // A question whether to replace or remove is No unless answered Yes.
    if ((flags & 0x000F) == MB_YESNO) {
        box->addButton(QMessageBox::Yes);
        box->addButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
        return box;
    }
    box->addButton(QMessageBox::Ok);
    if ((flags & 0x000F) == MB_OKCANCEL) {
        box->addButton(QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    }
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

// The answer as the system's box gives it: a box closed without a button is its Cancel, or its No.
int Answered(const QMessageBox* box, unsigned flags)
{
    const QMessageBox::StandardButton button =
        box->clickedButton() != nullptr ? box->standardButton(box->clickedButton()) : QMessageBox::NoButton;
    if ((flags & 0x000F) == MB_YESNO)
        return button == QMessageBox::Yes ? IDYES : IDNO;
    return button == QMessageBox::Ok ? IDOK : IDCANCEL;
}

// Shows a box and calls answered with IDOK or IDCANCEL once it is closed.
void ShowBox(const std::string& text, const std::string& caption, unsigned flags,
             std::function<void(int)> answered)
{
    QMessageBox* box = MakeBox(text, caption, flags);
    QObject::connect(box, &QMessageBox::finished, box, [box, flags, answered = std::move(answered)] {
        answered(Answered(box, flags));
    });
    box->show();
}

// Guards posting to the application object against its end.
std::mutex g_applicationMutex;
bool g_applicationEnded = false;

int PresentBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (QThread::currentThread() == qApp->thread()) {
        // The caller needs the answer now: wait in a local loop.
        int answer = IDCANCEL;
        QEventLoop loop;
        ShowBox(text, caption, flags, [&](int result) {
            answer = result;
            loop.quit();
        });
        loop.exec();
        return answer;
    }
    // A worker waits for the answer while the user-interface thread runs on.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    {
        std::lock_guard lock(g_applicationMutex);
        if (g_applicationEnded)
            return IDCANCEL;
        QMetaObject::invokeMethod(qApp, [=] {
            ShowBox(text, caption, flags, [answer](int value) { answer->set_value(value); });
        }, Qt::QueuedConnection);
    }
    return result.get();
}

QString NameFilter(const std::string& filter)
{
    QStringList filters;
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        const QString pattern = parts[i + 1].isEmpty() ? QStringLiteral("*") : parts[i + 1];
        filters << QString("%1 (%2)").arg(parts[i], pattern.split(';').join(' '));
    }
    return filters.join(";;");
}

QStringList RunFileDialog(CDialog* owner, const std::string& title, const std::string& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen,
                          const std::string& start = {})
{
    QFileDialog chooser(owner ? owner->GetWindow() : nullptr, QString::fromStdString(title));
    // Modal to its own dialog only, as the dialogs are: the boxes of running
    // jobs stay answerable, so their files are let go.
    chooser.setWindowModality(Qt::WindowModal);
    // A dotfile is a file like any other.
    chooser.setFilter(chooser.filter() | QDir::Hidden);
    chooser.setFileMode(mode);
    chooser.setAcceptMode(accept);
    // The program asks itself before it replaces a file.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    if (!start.empty())
        chooser.selectFile(QString::fromStdString(start));
    if (mode == QFileDialog::Directory)
        chooser.setOption(QFileDialog::ShowDirsOnly);
    else {
        chooser.setNameFilter(NameFilter(filter));
        chooser.setOption(QFileDialog::HideNameFilterDetails);
    }
    return chooser.exec() == QDialog::Accepted ? chooser.selectedFiles() : QStringList();
}

// The one name a chooser gave, as the system takes it; false when cancelled
// (path then empty) or unclear (path as shown).
bool TakeChosen(const QStringList& names, std::string& path)
{
    if (names.isEmpty()) {
        path.clear();
        return false;
    }
    const std::optional<std::string> chosen = ChosenSystemPath(names.first());
    path = chosen.value_or(names.first().toStdString());
    return chosen.has_value();
}

} // namespace

std::unique_ptr<QApplication> MakeApplication(char* programPath)
{
    // The toolkit keeps both for the life of the application object.
    static int argc = 1;
    static char* argv[] = {programPath, nullptr};
    // The file chooser keeps its history in the user's settings and cannot be
    // told not to; the program keeps no settings, so the user's scope points
    // where no file can be created.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    return std::make_unique<QApplication>(argc, argv);
}

void InstallQtPlatform()
{
    SetMessageBoxPresenter(PresentBox);
    SetSentMessageWakeHook([] {
        QMetaObject::invokeMethod(qApp, [] { DispatchSentMessages(); }, Qt::QueuedConnection);
    });
}

void InitPlatform(char* programPath)
{
    // Never destroyed: the program ends through ExitProgram, jobs still running.
    [[maybe_unused]] static QApplication* const application = MakeApplication(programPath).release();
    QApplication::setApplicationName(QString::fromStdString(MakerText("name")));
    QApplication::setWindowIcon(QIcon(":/partwright.png"));
    InstallQtPlatform();
}

std::vector<std::string> ProgramArguments(int argc, char* argv[])
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::string GivenFilePath(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    // Without a current folder the name is all there is.
    if (error)
        return name;
    // A "." says nothing, but a ".." stays: after a symbolic link to a folder
    // it leads elsewhere than the name before it.
    std::filesystem::path path;
    for (const std::filesystem::path& part : absolute)
        if (part != ".")
            path /= part;
    return path.string();
}

void PrintText(const std::string& text, Stream stream)
{
    std::FILE* const file = stream == Stream::Error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

bool DisplayAvailable()
{
    // A platform named outright (offscreen, a VNC server) needs no display of the desktop's.
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return true;
    return false;
}

void ExitProgram(int code)
{
    {
        std::lock_guard lock(g_applicationMutex);
        g_applicationEnded = true;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

bool ChooseOpenFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path,
                    bool mustExist)
{
    const QStringList files =
        RunFileDialog(owner, title, filter, mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return TakeChosen(files, path);
}

bool ChooseOpenFiles(CDialog* owner, const std::string& title, const std::string& filter,
                     std::vector<std::string>& paths)
{
    const QStringList files = RunFileDialog(owner, title, filter, QFileDialog::ExistingFiles);
    std::vector<std::string> chosen;
    std::vector<std::string> unclear;
    for (const QString& file : files) {
        if (const std::optional<std::string> path = ChosenSystemPath(file))
            chosen.push_back(*path);
        else
            unclear.push_back(file.toStdString());
    }
    paths = unclear.empty() ? chosen : unclear;
    return !chosen.empty() && unclear.empty();
}

bool ChooseFolder(CDialog* owner, const std::string& title, std::string& path)
{
    const QStringList folders = RunFileDialog(owner, title, {}, QFileDialog::Directory);
    return TakeChosen(folders, path);
}

bool ChooseSaveFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path)
{
    const QStringList files = RunFileDialog(owner, title, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, path);
    return TakeChosen(files, path);
}

void CopyToClipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void ShellExecute(const std::string& text)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(text)));
}

void SetClassCursor(bool hand)
{
    if (hand) {
        if (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::changeOverrideCursor(Qt::PointingHandCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        return;
    }
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

std::string ProgramName()
{
    return QCoreApplication::applicationName().toStdString();
}
