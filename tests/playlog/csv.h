// What the play-log suites share: a strict reader of a day file, as a spreadsheet program
// would read it, and the day files of a program folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

struct PlayLogFile {
    QList<QStringList> rows; // without the header
    QString error;           // empty when the file reads cleanly
};

// Reads a whole day file: byte order mark, the header, then rows of nine fields, each line
// ending in CR LF, quotes balanced and only around whole fields.
inline PlayLogFile readPlayLog(const QByteArray& bytes) {
    PlayLogFile out;
    const QByteArray mark = "\xEF\xBB\xBF";
    if (!bytes.startsWith(mark)) {
        out.error = "no byte order mark";
        return out;
    }
    const QString text = QString::fromUtf8(bytes.mid(mark.size()));
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false, inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                inQuotes = false;
        } else if (c == '"' && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == ';' || c == '\r') {
            fields << field;
            field.clear();
            quoted = false;
            if (c == '\r') {
                if (i + 1 >= text.size() || text[i + 1] != '\n') {
                    out.error = QString("CR without LF in line %1").arg(lines.size() + 1);
                    return out;
                }
                ++i;
                lines << fields;
                fields.clear();
            }
        } else if (c == '\n' || c == '"' || quoted) {
            out.error = QString("stray character in line %1").arg(lines.size() + 1);
            return out;
        } else {
            field += c;
        }
    }
    if (inQuotes || !fields.isEmpty() || !field.isEmpty()) {
        out.error = QString("last line torn: %1").arg(text.right(60));
        return out;
    }
    const QStringList header = {"Datum", "Beginn",    "Ende",      "Dauer", "Player",
                                "Titel", "Interpret", "Komponist", "Datei"};
    if (lines.isEmpty() || lines.takeFirst() != header) {
        out.error = "no header";
        return out;
    }
    for (const QStringList& l : lines)
        if (l.size() != header.size()) {
            out.error = QString("a row of %1 fields: %2").arg(l.size()).arg(l.join('|'));
            return out;
        }
    out.rows = lines;
    return out;
}

// The names of the day files in a program folder, sorted.
inline QStringList dayFiles(const QString& folder) {
    return QDir(folder).entryList({"Protokoll *.csv"}, QDir::Files, QDir::Name);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The seconds a spreadsheet program reads in a time cell: "H:MM" is hours and minutes (so
// "0:07" is seven minutes), "H:MM:SS" hours, minutes and seconds; -1 when it reads no time.
inline int spreadsheetSeconds(const QString& text) {
    QStringList parts = text.split(':');
    if (parts.size() == 2) parts << "00";
    if (parts.size() != 3) return -1;
    int seconds = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        if (!ok || value < 0 || (i > 0 && (parts[i].size() != 2 || value > 59))) return -1;
        seconds = seconds * 60 + value;
    }
    return seconds;
}
