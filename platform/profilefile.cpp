// Settings-file reading and writing with the Windows profile-file rules.
#include "platform/profilefile.h"

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pathbytes.h"
#include "platform/safewrite.h"

#include <algorithm>

namespace {
QByteArray sectionName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[')) return {};
    const int close = t.indexOf(']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isSection(const QByteArray& line) {
    return line.trimmed().startsWith('[');
}

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray keyOf(const QByteArray& line) {
    const int eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}

QByteArray valueOf(const QByteArray& line) {
    QByteArray v = line.mid(line.indexOf('=') + 1).trimmed();
    // A value in matching quotes is read without them, as the Windows functions do.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

ProfileFile::ProfileFile(const QString& path) : path(path) {
    QByteArray all;
    if (readRegularFile(path, all))
        parse(all);
    else if (!mayWriteAt(pathBytes(path)))
        unreadable = notRegularCause();
    else if (pathExists(path))
        unreadable = QString::fromUtf8("die vorhandene Datei kann nicht gelesen werden und "
                                       "bleibt, wie sie ist");
}

ProfileFile::ProfileFile(const QString& path, const QByteArray& contents) : path(path) {
    parse(contents);
}

void ProfileFile::parse(const QByteArray& all) {
    // An editor that saves as UTF-8 may put a byte order mark first; it is no part of a line.
    byteOrderMark = all.startsWith("\xEF\xBB\xBF");
    qsizetype start = byteOrderMark ? 3 : 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        QByteArray line = all.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines << line;
        start = end + 1;
    }
}

ProfileFile::Found ProfileFile::find(const QByteArray& section, const QByteArray& key) const {
    Found found;
    for (int i = 0; i < lines.size(); ++i) {
        if (!isSection(lines[i])) continue;
        if (!sameName(sectionName(lines[i]), section)) continue;
        found.sectionLine = i;
        found.lastLine = i;
        for (int j = i + 1; j < lines.size() && !isSection(lines[j]); ++j) {
            if (!lines[j].trimmed().isEmpty()) found.lastLine = j;
            if (found.keyLine < 0 && !keyOf(lines[j]).isEmpty() && sameName(keyOf(lines[j]), key))
                found.keyLine = j;
        }
        return found;
    }
    return found;
}

QByteArray ProfileFile::ReadString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& fallback) const {
    const Found f = find(section, key);
    return f.keyLine < 0 ? fallback : valueOf(lines[f.keyLine]);
}

int ProfileFile::ReadInteger(const QByteArray& section, const QByteArray& key, int fallback) const {
    bool ok = false;
    const int value = ReadString(section, key, QByteArray()).toInt(&ok, 10);
    return ok ? value : fallback;
}

bool ProfileFile::fitsOnALine(const QByteArray& value) {
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return uchar(c) < 0x20 && c != '\t'; });
}

void ProfileFile::WriteString(const QByteArray& section, const QByteArray& key,
                              const QByteArray& value) {
    if (!fitsOnALine(value))
        throw Exception(QString::fromUtf8("In %1 kann nicht geschrieben werden: der Wert von %2 "
                                          "enthält einen Zeilenumbruch oder ein Steuerzeichen")
                            .arg(readablePath(path), QString::fromUtf8(key)));
    const QByteArray line = key + '=' + value;
    const Found f = find(section, key);
    if (f.keyLine >= 0) {
        lines[f.keyLine] = line;
    } else if (f.sectionLine >= 0) {
        lines.insert(f.lastLine + 1, line);
    } else {
        lines << '[' + section + ']' << line;
    }
}

void ProfileFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value) {
    WriteString(section, key, QByteArray::number(value));
}

QByteArray ProfileFile::bytes() const {
    QByteArray out = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

void ProfileFile::UpdateFile() const {
    const QString failure =
        QStringLiteral("In %1 kann nicht geschrieben werden").arg(readablePath(path));
    if (!unreadable.isEmpty()) {
        qCWarning(lcFiles).noquote()
            << "Nicht geschrieben:" << readablePath(path) << "-" << unreadable;
        throw Exception(failure + ": " + unreadable);
    }
    writeFileSafely(path, bytes(), failure);
}
