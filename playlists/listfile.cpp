// Reading and writing list files in the one format both working files and saved lists use.
#include "playlists/listfile.h"

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/pathbytes.h"
#include "platform/safewrite.h"

QStringList parseListFile(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    const char* data = bytes.constData();
    QStringList entries;
    // A byte order mark, as some editors write one at the start, belongs to no name.
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        entries << pathFromBytes(QByteArray::fromRawData(data + start, i - start));
        if (data[i] == '\r' && i + 1 < end && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < end) entries << pathFromBytes(QByteArray::fromRawData(data + start, end - start));
    return entries;
}

QByteArray formatListFile(const QStringList& entries) {
    QByteArray bytes;
    // A first name that itself begins with the mark gets one more before it, which the reader
    // takes for an editor's and skips, so the name comes back whole.
    if (!entries.isEmpty() && entries.front().startsWith(QChar(0xFEFF))) bytes = "\xEF\xBB\xBF";
    for (const QString& entry : entries) {
        bytes += pathBytes(entry);
        bytes += "\r\n";
    }
    return bytes;
}

QStringList readListFile(const QString& path) {
    QByteArray bytes;
    if (!readRegularFile(path, bytes))
        throw Exception(
            QString::fromUtf8("Datei %1 kann nicht geöffnet werden").arg(readablePath(path)));
    return parseListFile(bytes);
}

void writeListFile(const QString& path, const QStringList& entries) {
    writeFileSafely(path, formatListFile(entries),
                    QString("Datei %1 kann nicht erstellt werden").arg(readablePath(path)));
}
