// The application object and its error box.
#include "platform/application.h"

#include "platform/exception.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {
QString& exePathOverride() {
    static QString path;
    return path;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("MP3");
    setApplicationDisplayName("MP3");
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
    return exe.left(exe.lastIndexOf('/') + 1);
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString errorBoxText(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + '.';
}

void Application::ShowException(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString text = errorBoxText(own ? own->message() : QString::fromUtf8(e.what()));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("MP3"), text, QMessageBox::Ok);
    box.exec();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return false;
}
