// Whole-file replacement with every write checked, so a full disk or a refused folder costs
// nothing but the new contents, and says so.
#include "platform/safewrite.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/pathbytes.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file a symbolic link names, so that the replacement keeps the link.
QByteArray resolvedTarget(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : path;
}
} // namespace

ReplacementFile::ReplacementFile(const QString& path) : target(resolvedTarget(pathBytes(path))) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(200); // room for the suffix in NAME_MAX
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failure = errno;
        temporary.clear();
        return;
    }
    // The replacement keeps the old file's permissions; should that fail, it has the usual
    // ones of a new file, which loses nothing.
    if (replacing) (void)::fchmod(fd, old.st_mode & 07777);
}

ReplacementFile::~ReplacementFile() {
    if (fd >= 0) ::close(fd);
    if (!committed && !temporary.isEmpty()) ::unlink(temporary.constData());
}

void ReplacementFile::fail(int error) {
    if (failure == 0) failure = error;
}

bool ReplacementFile::write(const char* data, qint64 size) {
    while (failure == 0 && size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno != EINTR) fail(errno);
            continue;
        }
        data += n;
        size -= n;
    }
    return failure == 0;
}

bool ReplacementFile::commit(bool durable) {
    if (failure == 0 && durable && ::fsync(fd) != 0) fail(errno);
    // Some file systems report a full disk only here.
    if (fd >= 0 && ::close(fd) != 0) fail(errno);
    fd = -1;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0) fail(errno);
    committed = failure == 0;
    return committed;
}

void writeFileSafely(const QString& path, const QByteArray& bytes, const QString& failure) {
    ReplacementFile file(path);
    if (file.write(bytes.constData(), bytes.size()) && file.commit(true)) return;
    const QString cause = errorText(file.error());
    qCWarning(lcFiles).noquote() << "Nicht geschrieben, der alte Inhalt bleibt:"
                                 << readablePath(path) << "-" << cause;
    throw Exception(isDiskFull(file.error()) ? failure + ": " + cause : failure);
}

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}
