// A full disk for tests: tmpfs mounted by the test itself, filled with zeros.
#include "support/smalldisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString& folder, int kilobytes) : folder(folder) {
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) ==
        0)
        isMounted = true;
    else
        why = QString("mount -t tmpfs refused: %1").arg(QString::fromLocal8Bit(strerror(errno)));
}

SmallDisk::~SmallDisk() {
    if (isMounted) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    const QByteArray path = QFile::encodeName(folder + '/' + ballastName());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) qFatal("cannot create the ballast: %s", strerror(errno));
    static const char zeros[4096] = {};
    // Whole blocks first, then single bytes for the last partial one.
    for (size_t chunk : {sizeof zeros, size_t(1)})
        while (::write(fd, zeros, chunk) > 0) {
        }
    if (errno != ENOSPC) qFatal("the ballast stopped short of a full disk: %s", strerror(errno));
    ::close(fd);
}

void SmallDisk::release() {
    QFile::remove(folder + '/' + ballastName());
}
