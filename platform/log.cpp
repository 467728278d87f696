// The logging categories and the log file: warnings and worse, with date and time, appended
// to "hufklang.log" and moved to "hufklang.log.1" at 1 MB, so the file stays small all season.
#include "platform/log.h"

#include <QDateTime>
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

struct LogFile {
    std::mutex mutex;
    QByteArray path;
    QByteArray rotated;
    QtMessageHandler previous = nullptr;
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

// Plain system calls: they raise no Qt warning of their own and cannot throw.
void append(LogFile& file, const QByteArray& line) {
    std::lock_guard lock(file.mutex);
    struct stat st {};
    if (::stat(file.path.constData(), &st) == 0 && st.st_size + off_t(line.size()) > rotateBytes)
        ::rename(file.path.constData(), file.rotated.constData());
    const int fd = ::open(file.path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    (void)written; // a log that cannot be written must not stop the music
    ::close(fd);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile& file = logFile();
    if (file.previous)
        file.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    if (type == QtDebugMsg || type == QtInfoMsg || writing) return;
    writing = true;
    const QByteArray line =
        QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8() + ' ' +
        levelName(type) + ' ' + QByteArray(context.category ? context.category : "default") + ": " +
        message.toUtf8().replace('\n', ' ') + '\n';
    append(file, line);
    writing = false;
}
} // namespace

void startLogFile(const QString& folder) {
    LogFile& file = logFile();
    {
        std::lock_guard lock(file.mutex);
        file.path = QFile::encodeName(folder + "hufklang.log");
        file.rotated = file.path + ".1";
    }
    QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler) file.previous = previous;
}
