// The logging categories and the log file: warnings and worse, with date and time, appended
// to "hufklang.log", at most a few lines a minute of each area (Qt's own messages among them),
// and moved to "hufklang.log.1" at 1 MB, so the file stays small all season. Within one run
// the move happens once: the evening's first lines stay in "hufklang.log.1" whatever follows.
#include "platform/log.h"

#include "platform/lograte.h"
#include "platform/safewrite.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAudio, "hufklang.audio")
Q_LOGGING_CATEGORY(lcFiles, "hufklang.files")
Q_LOGGING_CATEGORY(lcPlayer, "hufklang.player")
Q_LOGGING_CATEGORY(lcDesk, "hufklang.desk")
Q_LOGGING_CATEGORY(lcMixing, "hufklang.mixing")
Q_LOGGING_CATEGORY(lcPlayLog, "hufklang.playlog")

namespace {
constexpr off_t rotateBytes = 1 << 20;
// A line naming a path of megabytes is cut: the log is for reading.
constexpr qsizetype maxMessageChars = 1500;

struct LogFile {
    std::mutex mutex;
    QByteArray path;
    QByteArray rotated;
    QtMessageHandler previous = nullptr;
    LogRateLimit limit;
    QElapsedTimer clock; // steady: the minutes of the rate limit
    bool moved = false;  // this run has moved its lines to the ".1" file once
    bool refusalTold = false;
};

LogFile& logFile() {
    static LogFile file;
    return file;
}

// A warning raised while writing the log must not write the log again.
thread_local bool writing = false;

QByteArray levelName(QtMsgType type) {
    switch (type) {
    case QtWarningMsg:
        return "Warnung";
    case QtCriticalMsg:
        return "Fehler";
    case QtFatalMsg:
        return "Abbruch";
    default:
        return "Info";
    }
}

QByteArray now() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
}

QByteArray line(QtMsgType type, const QByteArray& area, const QString& message) {
    QString text = message;
    if (text.size() > maxMessageChars) text = text.left(maxMessageChars) + QString(QChar(0x2026));
    return now() + ' ' + levelName(type) + ' ' + area + ": " + text.toUtf8().replace('\n', ' ') +
           '\n';
}

void writeAll(int fd, const QByteArray& bytes) {
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    (void)written; // a log that cannot be written must not stop the music
}

// Plain system calls: they raise no Qt warning of their own and cannot throw. Called with the
// mutex held.
void append(LogFile& file, const QByteArray& text) {
    bool notRegular = false;
    int fd = openForAppend(file.path, notRegular);
    if (fd < 0) {
        if (notRegular && !file.refusalTold)
            std::fprintf(stderr, "%s ist keine gewöhnliche Datei und wird nicht beschrieben\n",
                         file.path.constData());
        file.refusalTold = file.refusalTold || notRegular;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size + off_t(text.size()) > rotateBytes) {
        if (!file.moved && mayRenameOver(file.rotated) &&
            ::rename(file.path.constData(), file.rotated.constData()) == 0) {
            file.moved = true;
            ::close(fd);
            fd = openForAppend(file.path, notRegular);
            if (fd < 0) return;
        } else if (::ftruncate(fd, 0) == 0) {
            // The ".1" file holds this run's first lines (or is no file to replace): they stay.
            writeAll(fd, line(QtWarningMsg, "hufklang.log",
                              QString::fromUtf8("neu begonnen, die Zeilen davor bis auf die "
                                                "ersten des Laufs (in hufklang.log.1) sind "
                                                "verworfen")));
        }
    }
    writeAll(fd, text);
    ::close(fd);
}

void pass(LogFile& file, QtMsgType type, const QMessageLogContext& context,
          const QString& message) {
    if (file.previous)
        file.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile& file = logFile();
    if (type == QtDebugMsg || type == QtInfoMsg || writing) {
        pass(file, type, context, message);
        return;
    }
    writing = true;
    const QByteArray area(context.category ? context.category : "default");
    QByteArray text;
    LogRateLimit::Verdict verdict = LogRateLimit::Verdict::Write;
    {
        std::lock_guard lock(file.mutex);
        const qint64 ms = file.clock.elapsed();
        for (const LogRateLimit::Held& held : file.limit.ended(ms))
            text += line(QtWarningMsg, held.area,
                         QString::fromUtf8("%1 weitere Meldungen in der Minute davor nicht "
                                           "geschrieben")
                             .arg(held.lines));
        // An end of the program is always told.
        if (type != QtFatalMsg) verdict = file.limit.take(area, ms);
        if (verdict != LogRateLimit::Verdict::Count) text += line(type, area, message);
        if (verdict == LogRateLimit::Verdict::WriteAndCount)
            text += line(QtWarningMsg, area,
                         QString::fromUtf8("weitere Meldungen dieser Art werden eine Minute lang "
                                           "nur gezählt"));
        if (!text.isEmpty() && !file.path.isEmpty()) append(file, text);
    }
    if (verdict != LogRateLimit::Verdict::Count) pass(file, type, context, message);
    writing = false;
}
} // namespace

void startLogFile(const QString& folder) {
    LogFile& file = logFile();
    {
        std::lock_guard lock(file.mutex);
        file.path = QFile::encodeName(folder + "hufklang.log");
        file.rotated = file.path + ".1";
        file.moved = false;
        file.refusalTold = false;
        file.limit = LogRateLimit{}; // a log of its own, counted anew
        if (!file.clock.isValid()) file.clock.start();
    }
    QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler) file.previous = previous;
}
