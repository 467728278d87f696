// Whole-file replacement with every write checked, so a full disk or a refused folder costs
// nothing but the new contents, and says so; and the one look at a file's place that every
// writer of the program makes before it writes there.
#include "platform/safewrite.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/files.h"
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

bool mayWriteAt(const QByteArray& path, int* error) {
    const auto refuse = [error](int cause) {
        if (error) *error = cause;
        return false;
    };
    struct stat st;
    // Nothing there, or a place the system refuses: the write itself says why.
    if (::lstat(path.constData(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return refuse(errno == ENOENT ? 0 : errno);
    if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
    return S_ISREG(st.st_mode) || refuse(0);
}

bool mayRenameOver(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode);
}

unsigned userOnly(unsigned mode) {
    return mode & 0700;
}

int openForAppend(const QByteArray& path, bool& notRegular) {
    int error = 0;
    notRegular = false;
    if (!mayWriteAt(path, &error)) {
        notRegular = error == 0;
        errno = error;
        return -1;
    }
    // O_NONBLOCK: a pipe put in its place meanwhile cannot hold the open.
    const int fd =
        ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notRegular = true;
        return -1;
    }
    if (st.st_mode != (S_IFREG | userOnly(st.st_mode))) (void)::fchmod(fd, userOnly(st.st_mode));
    return fd;
}

ReplacementFile::ReplacementFile(const QString& path) : target(resolvedTarget(pathBytes(path))) {
    if (int error = 0; !mayWriteAt(pathBytes(path), &error)) {
        notRegular = error == 0;
        failure = notRegular ? EPERM : error;
        return;
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(200); // room for the suffix in NAME_MAX
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failure = errno;
        temporary.clear();
        return;
    }
    // The replacement keeps the old file's permissions for its owner; should that fail, it has
    // those of a new file, which loses nothing.
    if (replacing) (void)::fchmod(fd, userOnly(old.st_mode));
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
    // Something else may have been put in its place while the contents were written.
    if (int error = 0; failure == 0 && !mayWriteAt(target, &error)) {
        notRegular = error == 0;
        fail(notRegular ? EPERM : error);
    }
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0) fail(errno);
    committed = failure == 0;
    return committed;
}

QString ReplacementFile::cause() const {
    return notRegular ? notRegularCause() : errorText(failure);
}

void writeFileSafely(const QString& path, const QByteArray& bytes, const QString& failure) {
    ReplacementFile file(path);
    if (file.isOpen() && file.write(bytes.constData(), bytes.size()) && file.commit(true)) return;
    const QString cause = file.cause();
    qCWarning(lcFiles).noquote() << "Nicht geschrieben, der alte Inhalt bleibt:"
                                 << readablePath(path) << "-" << cause;
    const bool told = isDiskFull(file.error()) || file.error() == EPERM;
    throw Exception(told ? failure + ": " + cause : failure);
}

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}
