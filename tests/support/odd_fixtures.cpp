// Damaged MP3 files, files with odd byte names, and pipes, made at test time.
#include "support/odd_fixtures.h"

#include "platform/pathbytes.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}
} // namespace

QString damagedCopy(const ToneFile& tone, Damage damage) {
    QByteArray bytes = contentsOf(tone.path);
    const qsizetype middle = bytes.size() / 2;
    constexpr qsizetype spot = 16 * 1024;
    if (bytes.size() < 4 * spot) qFatal("%s is too short to damage", qPrintable(tone.path));
    const char* name = "cut";
    switch (damage) {
    case Damage::Zeros:
        name = "zeros";
        bytes.replace(middle, spot, QByteArray(spot, '\0'));
        break;
    case Damage::Noise: {
        name = "noise";
        QRandomGenerator random(17);
        for (qsizetype i = middle; i < middle + spot; ++i)
            bytes[i] = char(random.bounded(256));
        break;
    }
    case Damage::Cut:
        bytes.truncate(middle + 101); // past a frame's header, short of its end
        break;
    }
    const QString path =
        QString("%1/%2-%3").arg(fixtureFolder(), name, QFileInfo(tone.path).fileName());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString copyNamedByBytes(const QString& source, const QString& folder, const QByteArray& name) {
    const QByteArray bytes = contentsOf(source);
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("cannot write a file named by bytes");
    ::close(fd);
    return pathFromBytes(path);
}

QString makeDeviceNode(const QString& folder, const QString& name) {
    const QString path = folder + '/' + name;
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0644, makedev(1, 5)) != 0)
        qFatal("mknod failed");
    return path;
}

QString makeFifo(const QString& folder, const QString& name) {
    const QString path = folder + '/' + name;
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0) qFatal("mkfifo failed");
    return path;
}
