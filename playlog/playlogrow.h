// One row of the play log as spreadsheet programs read it: UTF-8, ";" between fields, quotes
// where a field needs them, an apostrophe before a field a spreadsheet would take for a
// formula, CR LF at the end. Pure functions, no file access.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

struct PlayLogRow {
    QDateTime begin;
    QDateTime end;
    int heardMs = 0;
    QString player; // the slot's or the list's caption
    QString title;
    QString artist;
    QString composer;
    QString file; // the operator's file, full path
};

// Byte order mark, the header line and its CR LF: what a new day file begins with.
QByteArray playLogHead();
// The row's line with its CR LF.
QByteArray playLogLine(const PlayLogRow& row);
// "H:MM:SS" of whole seconds, rounded: the form every spreadsheet reads as a time of day or a
// duration ("M:SS" is read as hours and minutes).
QString playLogDuration(int ms);
// "Protokoll JJJJ-MM-TT.csv"
QString playLogFileName(const QDate& day);
