// The list-file format: one entry per line, CR LF after every entry, read up to the first NUL
// byte; and reading and writing whole list files with the operator's error messages.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits at CR, LF and CR LF; keeps empty entries; text after the last line end is an entry.
// Bytes that are not UTF-8 are kept (pathbytes.h), so formatting gives them back unchanged.
QStringList parseListFile(const QByteArray& bytes);
// Every entry followed by CR LF; an empty list gives no bytes.
QByteArray formatListFile(const QStringList& entries);

// Reads regular files only: a pipe, a device or a folder is refused at once. Throws Exception
// "Datei <path> kann nicht geöffnet werden".
QStringList readListFile(const QString& path);
// Writes under a temporary name beside `path` and renames it over `path`, so a failed write (a
// full disk too) leaves the old file whole. Throws Exception "Datei <path> kann nicht erstellt
// werden".
void writeListFile(const QString& path, const QStringList& entries);
