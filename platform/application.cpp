// The application object and its error box.
#include "platform/application.h"

#include "platform/exception.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <unistd.h>

namespace {
QString& exePathOverride() {
    static QString path;
    return path;
}

// Writable for the running user, so that files can be created and replaced in it.
bool canWrite(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/hufklang/");
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("MP3");
    setApplicationDisplayName("MP3");
    // Lets the desktop show the installed entry's name and icon for the window.
    setDesktopFileName(QStringLiteral("de.hufklang.Hufklang"));
}

QString Application::exeName() {
    if (!exePathOverride().isEmpty()) return exePathOverride();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void Application::setExeName(const QString& path) {
    exePathOverride() = path;
}

QString Application::programFolder() {
    const QString exe = exeName();
    const QString beside = exe.left(exe.lastIndexOf('/') + 1);
    if (canWrite(beside)) return beside;
    const QString data = dataFolder();
    if (QDir().mkpath(data) && canWrite(data)) return data;
    // Nowhere to write: the executable's folder, whose refused writes the user is told of.
    qCWarning(lcFiles).noquote() << "Ordner" << data << "kann nicht angelegt werden";
    return beside;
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
