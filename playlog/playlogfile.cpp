// The play log's appends: O_APPEND, one write() per line, fdatasync, and the repair of a line
// torn by an earlier crash.
#include "playlog/playlogfile.h"

#include "platform/errortext.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/safewrite.h"
#include "playlog/playlogrow.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool fail(int fd, int error, QString& cause) {
    if (fd >= 0) ::close(fd);
    cause = errorText(error);
    return false;
}

// A new file's directory entry is only safe from power loss once its folder is flushed too.
void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}
} // namespace

bool appendToPlayLog(const QString& path, const QByteArray& line, QString& cause) {
    const QByteArray name = QFile::encodeName(path);
    bool notRegular = false;
    const int fd = openForAppend(name, notRegular);
    if (notRegular) {
        cause = notRegularCause();
        return false;
    }
    if (fd < 0) return fail(fd, errno, cause);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(fd, errno, cause);
    const off_t size = st.st_size;

    QByteArray bytes;
    if (size == 0) {
        bytes = playLogHead();
    } else {
        char last = 0;
        if (::pread(fd, &last, 1, size - 1) != 1) return fail(fd, errno, cause);
        if (last != '\n') bytes = "\r\n";
    }
    bytes += line;

    // One write, so a crash leaves the line whole or absent; a short write is taken back.
    ssize_t written;
    do
        written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    while (written < 0 && errno == EINTR);
    if (written != ssize_t(bytes.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        if (written > 0 && ::ftruncate(fd, size) != 0)
            qCWarning(lcPlayLog) << "Angerissene Zeile bleibt in" << path
                                 << "; die nächste beginnt auf einer neuen Zeile";
        return fail(fd, error, cause);
    }
    if (::fdatasync(fd) != 0) return fail(fd, errno, cause);
    if (::close(fd) != 0) return fail(-1, errno, cause);
    if (size == 0) syncFolderOf(path);
    return true;
}
