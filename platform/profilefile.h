// A settings file with the rules of the Windows profile functions: case-insensitive section
// and key names, trimmed values, every other line kept in place, new keys at the end of their
// section, CR LF lines, a UTF-8 byte order mark read over and kept. Changes collect in memory
// and reach the disk whole, by rename, or not at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class ProfileFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as empty (and one that
    // is there but cannot be read, a pipe or a device among them, directly or through a link,
    // is never written over: UpdateFile refuses). Reading never waits on a pipe or a device.
    explicit ProfileFile(const QString& path);
    // The file at `path` as if it held `contents`.
    ProfileFile(const QString& path, const QByteArray& contents);

    QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& fallback) const;
    // Decimal whole number; missing, empty or not a number gives `fallback`.
    int ReadInteger(const QByteArray& section, const QByteArray& key, int fallback) const;

    // A value that does not fit on one line (see fitsOnALine) is refused with Exception "In
    // <path> kann nicht geschrieben werden: …", and nothing changes: it would write lines of
    // its own, a new key among them.
    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, int value);

    // Writes the whole file under a temporary name and renames it over the old one; throws
    // Exception "In <path> kann nicht geschrieben werden" (naming a full disk) and leaves the
    // old file whole.
    void UpdateFile() const;

    QByteArray bytes() const;

    // No line break and no other control character (a tab is fine): the value reads back as
    // it was written and cannot start a line of its own.
    static bool fitsOnALine(const QByteArray& value);

private:
    struct Found {
        int sectionLine = -1; // line of the section header, -1 when missing
        int keyLine = -1;     // line of the key, -1 when missing
        int lastLine = -1;    // last non-blank line of the section
    };
    Found find(const QByteArray& section, const QByteArray& key) const;
    void parse(const QByteArray& all);

    QString path;
    QList<QByteArray> lines;
    bool byteOrderMark = false;
    // There, but not read: writing would lose what it holds or replace what is no file; the
    // German cause, empty when the file was read or is not there.
    QString unreadable;
};
