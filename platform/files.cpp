// Copy by temporary file and rename, delete, exists.
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) return false; // the QSaveFile discards its temporary file
        if (n == 0) break;
        if (target.write(buffer, n) != n) return false;
    }
    return target.commit();
}

bool deleteFile(const QString& path) {
    return QFile::remove(path);
}

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
