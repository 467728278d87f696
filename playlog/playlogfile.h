// Appending to a day file of the play log so that neither a crash nor a full disk leaves a
// torn line: one write per line, flushed to the disk before it returns.
#pragma once

#include <QByteArray>
#include <QString>

// Appends `line` (with its CR LF) to the file at `path`. A new or empty file gets the byte
// order mark and the header first; a file whose last line was torn by an earlier crash gets a
// line break first. Returns false with a German cause when the line could not be written; a
// partly written line is cut off again. Any thread; blocks until the line is on the disk.
bool appendToPlayLog(const QString& path, const QByteArray& line, QString& cause);
