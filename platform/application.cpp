// The application object and its error box.
#include "platform/application.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/threads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Writable for the running user, so that files can be created and replaced in it.
bool canWrite(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/hufklang/");
}

// A package's files belong to the package: even root, who may write there, writes nothing
// beside an executable under /usr, so that removing the package leaves nothing behind.
bool installed(const QString& folder) {
    return folder.startsWith(QLatin1String("/usr/"));
}

// The link of a running executable whose file went away (an update, a stick that dropped out)
// ends in " (deleted)"; a file really named so is taken as it is.
QString withoutDeletedMark(const QString& link) {
    const QString mark = QStringLiteral(" (deleted)");
    if (!link.endsWith(mark) || QFileInfo::exists(link)) return link;
    return link.chopped(mark.size());
}

QString runningExecutable() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer) {
        qCWarning(lcFiles).noquote()
            << "Der Pfad des Programms ist nicht lesbar:" << errorText(errno);
        return {};
    }
    return QFile::decodeName(QByteArray(buffer, length));
}

// The data folder, made for the user alone where it is not there yet: it holds the remote's
// keys. One that is there keeps its permissions.
bool makeDataFolder(const QString& folder) {
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(folder));
    return QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).path()) &&
           (::mkdir(bytes.constData(), 0700) == 0 || errno == EEXIST);
}

QString folderFor(const QString& exe) {
    const QString beside = exe.left(exe.lastIndexOf('/') + 1);
    if (!installed(beside) && canWrite(beside)) return beside;
    const QString data = dataFolder();
    if (makeDataFolder(data) && canWrite(data)) return data;
    // Nowhere to write: writes are refused with a message each.
    qCWarning(lcFiles).noquote() << "Ordner" << data << "kann nicht angelegt werden";
    return installed(beside) || beside.isEmpty() ? data : beside;
}

struct Place {
    QString exe;
    QString folder;   // decided at the first question: the data folder may have to be made
    QString settings; // with the folder
};

Place& place() {
    static Place fixed;
    return fixed;
}

void fixExe(const QString& link) {
    place() = Place{withoutDeletedMark(link), {}, {}};
}

void fixFolder() {
    Place& p = place();
    if (!p.folder.isEmpty()) return;
    p.folder = folderFor(p.exe);
    QString name = p.exe.mid(p.exe.lastIndexOf('/') + 1);
    if (name.isEmpty()) name = QStringLiteral("hufklang"); // the link was unreadable
    const int dot = name.lastIndexOf('.');
    p.settings = p.folder + (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".INI");
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("MP3");
    setApplicationDisplayName("MP3");
    // Lets the desktop show the installed entry's name and icon for the window.
    setDesktopFileName(QStringLiteral("de.hufklang.Hufklang"));
    // Once, now: the executable's file may vanish while it runs.
    fixExe(runningExecutable());
}

Application::~Application() {
    // While the log still writes: a thread that did not end is named there.
    endThreads(endThreadsWaitMs);
}

QString Application::exeName() {
    return place().exe;
}

void Application::setExeName(const QString& path) {
    fixExe(path.isEmpty() ? runningExecutable() : path);
}

QString Application::programFolder() {
    fixFolder();
    return place().folder;
}

QString Application::settingsFile() {
    fixFolder();
    return place().settings;
}

void Application::loadGermanTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_de"), folder))
        installTranslator(translator);
    else
        qCWarning(lcFiles).noquote() << "Qts deutsche Texte fehlen in" << folder;
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString errorBoxText(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + '.';
}

namespace {
// Marks the boxes that take no typing.
constexpr const char* ownBoxProperty = "hufklangOwnBox";
} // namespace

void Application::ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString text = errorBoxText(own ? own->message() : QString::fromUtf8(e.what()));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("MP3"), text, QMessageBox::Ok);
    box.setProperty(ownBoxProperty, true);
    box.exec();
}

bool Application::isOwnBox(const QWidget* widget) {
    return widget && widget->property(ownBoxProperty).toBool();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return false;
}
