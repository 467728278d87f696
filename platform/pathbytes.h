// File names as the file system holds them: bytes, mostly but not always UTF-8. A byte that is
// not part of valid UTF-8 is kept as one code point U+DC80..U+DCFF, so a name read from a list
// or the settings is written back and opened byte for byte, and shown readably on screen.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// UTF-8 decoded; every other byte b >= 0x80 becomes the lone code point U+DC00 + b.
QString pathFromBytes(const QByteArray& bytes);
// The bytes `pathFromBytes` read: kept bytes back as they were, everything else as UTF-8.
// Use it wherever a path goes to the system (open, stat, rename), never QFile::encodeName.
QByteArray pathBytes(const QString& path);

// A name for the eye: kept bytes shown as the Windows-1252 characters they most likely were,
// and a name longer than `maxChars` shortened in its middle with "…".
QString readablePath(const QString& path, int maxChars = 300);

// Whether a name holds a line break, which the line-based settings and list files cannot keep.
bool hasLineBreak(const QString& path);
// The German refusal of such names, each named readably.
QString lineBreakRefusal(const QStringList& paths);

class QFile;
// Opens `file` for reading by the bytes of `path`, so a name that is not UTF-8 opens too; on
// failure errno tells why.
bool openForReading(QFile& file, const QString& path);
