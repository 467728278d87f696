// Reading and writing list files in the one format both working files and saved lists use.
#include "playlists/listfile.h"

#include "platform/exception.h"

#include <QFile>
#include <QSaveFile>

QStringList parseListFile(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    const char* data = bytes.constData();
    QStringList entries;
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        entries << QString::fromLocal8Bit(data + start, i - start);
        if (data[i] == '\r' && i + 1 < end && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < end) entries << QString::fromLocal8Bit(data + start, end - start);
    return entries;
}

QByteArray formatListFile(const QStringList& entries) {
    QByteArray bytes;
    for (const QString& entry : entries) {
        bytes += entry.toLocal8Bit();
        bytes += "\r\n";
    }
    return bytes;
}

QStringList readListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QString::fromUtf8("Datei %1 kann nicht geöffnet werden").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QString::fromUtf8("Datei %1 kann nicht geöffnet werden").arg(path));
    return parseListFile(bytes);
}

void writeListFile(const QString& path, const QStringList& entries) {
    const QByteArray bytes = formatListFile(entries);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QString("Datei %1 kann nicht erstellt werden").arg(path));
}
