// The built program itself, linked into a temporary folder of its own, so that this folder is
// its program folder, as for a copy on a USB stick; started as a process of its own with a
// data folder of the test's and the sound server of the run.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ProgramCopy {
public:
    ProgramCopy();
    QString path() const;                    // the program folder, with trailing '/'
    QString file(const QString& name) const; // path() + name
    QString executable() const;              // file("hufklang")
    QString dataFolder() const;              // the user's data folder for it, with '/'
    bool exists(const QString& name) const;
    QByteArray read(const QString& name) const;

    // Starts a copy of the program from the folder.
    void start(QProcess& process) const;
    // The process id written into the folder's lock file, 0 when there is none: which copy
    // holds the folder.
    qint64 lockHolder() const;

private:
    QTemporaryDir dir;
    QTemporaryDir data;
};
