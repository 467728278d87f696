// Copy by temporary file and rename (in the kernel where it can), delete, kinds of existence,
// and reading whole regular files without ever blocking on a pipe or a device.
#include "platform/files.h"

#include "platform/boundedwait.h"
#include "platform/errortext.h"
#include "platform/log.h"
#include "platform/pathbytes.h"
#include "platform/safewrite.h"

#include <atomic>
#include <memory>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool statOf(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(pathBytes(path).constData(), &st) == 0;
}

void setWhy(QString* why, bool notRegular, int error) {
    if (why) *why = notRegular ? notRegularCause() : errorText(error);
}

// Copies everything from `in` to `out`: in the kernel where the file systems allow it, else
// through a buffer. False at the first failure, which `out` keeps, and once `cancelled` turns
// true.
bool copyContents(int in, ReplacementFile& out, int& readError,
                  const std::atomic<bool>* cancelled) {
    bool inKernel = true;
    for (;;) {
        if (cancelled && *cancelled) return false;
        if (inKernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out.handle(), nullptr, 1 << 24, 0);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF) {
                out.fail(errno);
                return false;
            }
            inKernel = false; // nothing was copied by the failed call; go on by hand
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            readError = errno;
            return false;
        }
        if (!out.write(buffer, n)) return false;
    }
}
} // namespace

// Looked at before the open, as opening some devices already does something, and after it,
// with O_NONBLOCK in between so that a pipe put in its place cannot hold the open.
int openRegular(const QString& path, bool& notRegular) {
    notRegular = false;
    struct stat st;
    if (!statOf(path, st)) {
        if (path.isEmpty()) errno = ENOENT;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        notRegular = true;
        return -1;
    }
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notRegular = true;
        return -1;
    }
    return fd;
}

QString notRegularCause() {
    return QString::fromUtf8("das ist keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine "
                             "Pipe)");
}

QString notRegularRefusal(const QString& path) {
    return QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: %2")
        .arg(readablePath(path), notRegularCause());
}

bool copyFile(const QString& from, const QString& to, QString* why,
              const std::atomic<bool>* cancelled) {
    bool notRegular = false;
    const int in = openRegular(from, notRegular);
    if (in < 0) {
        setWhy(why, notRegular, errno);
        return false;
    }
    ReplacementFile out(to);
    int readError = 0;
    const bool copied = out.isOpen() && copyContents(in, out, readError, cancelled) &&
                        !(cancelled && *cancelled) && out.commit(false);
    ::close(in);
    if (!copied && why) *why = readError ? errorText(readError) : out.cause();
    return copied;
}

bool copyFileWithin(const QString& from, const QString& to, int waitMs, QString* why) {
    struct Result {
        bool copied = false;
        QString why;
    };
    auto result = std::make_shared<Result>();
    const bool ended = runWithin(waitMs, [result, from, to](const std::atomic<bool>& abandoned) {
        result->copied = copyFile(from, to, &result->why, &abandoned);
    });
    if (!ended) {
        if (why) *why = stalledCause();
        return false;
    }
    if (why) *why = result->why;
    return result->copied;
}

QString stalledCause() {
    return QString::fromUtf8("der Datenträger antwortet nicht rechtzeitig");
}

void logPlayingWithoutCopy(const QString& source, const QString& copy, const QString& why) {
    qCWarning(lcFiles).noquote() << "Keine Kopie" << copy << "von" << readablePath(source) << "("
                                 << why << "), sie spielt, wo sie liegt";
}

namespace {
// A regular file itself, links not followed: the only thing a rename or a delete takes away.
bool isPlainFile(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

bool deleteFile(const QString& path) {
    const QByteArray bytes = pathBytes(path);
    return !path.isEmpty() && isPlainFile(bytes) && ::unlink(bytes.constData()) == 0;
}

bool flushToDisk(const QString& path) {
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fdatasync(fd) == 0;
    ::close(fd);
    return flushed;
}

bool renameFile(const QString& from, const QString& to) {
    const QByteArray target = pathBytes(to);
    if (!mayRenameOver(target) || !isPlainFile(pathBytes(from))) {
        qCWarning(lcFiles).noquote()
            << "Nicht umbenannt:" << readablePath(to) << "-" << notRegularCause();
        return false;
    }
    return ::rename(pathBytes(from).constData(), target.constData()) == 0;
}

FileStamp FileStamp::of(const QString& path) {
    struct stat st;
    if (!statOf(path, st) || !S_ISREG(st.st_mode)) return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

bool pathExists(const QString& path) {
    struct stat st;
    return statOf(path, st);
}

bool isRegularFile(const QString& path) {
    struct stat st;
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool fileExists(const QString& path) {
    struct stat st;
    return statOf(path, st) && !S_ISDIR(st.st_mode);
}

bool readRegularFile(const QString& path, QByteArray& bytes, QString* why, qint64 maxBytes) {
    bool notRegular = false;
    const int fd = openRegular(path, notRegular);
    if (fd < 0) {
        setWhy(why, notRegular, errno);
        return false;
    }
    const auto tooLarge = [&] {
        ::close(fd);
        if (why) *why = QString::fromUtf8("die Datei ist zu groß");
        return false;
    };
    struct stat st;
    QByteArray all;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (maxBytes >= 0 && st.st_size > maxBytes) return tooLarge();
        all.reserve(qsizetype(st.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, n);
            // A file that grows while it is read is held to the same bound.
            if (maxBytes >= 0 && all.size() > maxBytes) return tooLarge();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (n < 0) {
            setWhy(why, false, error);
            return false;
        }
        bytes = std::move(all);
        return true;
    }
}
