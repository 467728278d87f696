// A temporary folder holding the built program.
#include "support/programcopy.h"

#include <QCoreApplication>
#include <QFile>
#include <unistd.h>

ProgramCopy::ProgramCopy() {
    // The program is built beside the test suites.
    const QString built = QCoreApplication::applicationDirPath() + "/hufklang";
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(executable()).constData()) &&
        !QFile::copy(built, executable()))
        qFatal("cannot put %s into %s", qPrintable(built), qPrintable(path()));
}

QString ProgramCopy::path() const {
    return dir.path() + '/';
}

QString ProgramCopy::file(const QString& name) const {
    return path() + name;
}

QString ProgramCopy::executable() const {
    return file("hufklang");
}

QString ProgramCopy::dataFolder() const {
    return data.path() + "/hufklang/";
}

bool ProgramCopy::exists(const QString& name) const {
    return QFile::exists(file(name));
}

QByteArray ProgramCopy::read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ProgramCopy::start(QProcess& process) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(executable(), {});
}

qint64 ProgramCopy::lockHolder() const {
    return read("hufklang.lock").split('\n').first().toLongLong();
}
