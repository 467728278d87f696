// Shared test set-up: temporary program folders and answering modal dialogs.
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

ProgramFolder::ProgramFolder() {
    Application::setExeName(dir.path() + "/hufklang");
}

ProgramFolder::~ProgramFolder() {
    Application::setExeName(QString());
}

QString ProgramFolder::path() const {
    return dir.path() + '/';
}

QString ProgramFolder::file(const QString& name) const {
    return path() + name;
}

QString ProgramFolder::settingsPath() const {
    return file("hufklang.INI");
}

void ProgramFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString full = QDir::isAbsolutePath(name) ? name : file(name);
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(full));
    f.write(bytes);
}

QByteArray ProgramFolder::read(const QString& name) const {
    QFile f(QDir::isAbsolutePath(name) ? name : file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool ProgramFolder::exists(const QString& name) const {
    return QFile::exists(QDir::isAbsolutePath(name) ? name : file(name));
}

QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly)) files[fi.fileName()] = f.readAll();
    }
    return files;
}

QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

void answerNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

void acceptNextMessageBox(QString* title, QString* text) {
    answerNextModal([title, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) qFatal("expected a message box, got %s", w->metaObject()->className());
        if (title) *title = box->windowTitle();
        if (text) *text = box->text();
        box->accept();
    });
}

bool isUnprivilegedChild() {
    return qEnvironmentVariableIsSet("MUSIK_UNPRIVILEGED_CHILD");
}

QString childFolder() {
    return qEnvironmentVariable("MUSIK_CHILD_FOLDER");
}

bool runTestFunctionAsNobody(const char* testFunction, const QString& folder,
                             const QProcessEnvironment& extra) {
    openFolderToEveryone(folder);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert("MUSIK_UNPRIVILEGED_CHILD", "1");
    env.insert("MUSIK_CHILD_FOLDER", folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start("setpriv",
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                 QCoreApplication::applicationFilePath(), QString::fromLatin1(testFunction)});
    if (!child.waitForFinished(120000)) return false;
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void openFolderToEveryone(const QString& folder) {
    const auto dirPerms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(folder, dirPerms);
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        QFile::setPermissions(fi.filePath(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::ReadOther);
}
