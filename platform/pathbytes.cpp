// Names with bytes that are not UTF-8 (Latin-1 or Windows-1252 names from older machines) kept
// byte for byte, the way Python's "surrogateescape" keeps them.
#include "platform/pathbytes.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr char16_t escapeBase = 0xDC00;

bool isEscape(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

bool isTail(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), 0 when there is none.
int validSequence(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return left >= 2 && isTail(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !isTail(p[1]) || !isTail(p[2])) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0; // overlong
        if (b == 0xED && p[1] > 0x9F) return 0; // a surrogate, which UTF-8 may not hold
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !isTail(p[1]) || !isTail(p[2]) || !isTail(p[3])) return 0;
        if (b == 0xF0 && p[1] < 0x90) return 0; // overlong
        if (b == 0xF4 && p[1] > 0x8F) return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// UTF-8 as it stands: a byte order mark at the start is part of the name, not dropped as
// QString::fromUtf8 drops it.
QString fromUtf8Kept(const char* data, qsizetype size) {
    // Without the mark Qt's plain decoding is the same, and much quicker than a decoder's.
    if (!QByteArrayView(data, size).startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data, size);
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(data, size));
}

// Windows-1252's characters at 0x80..0x9F; the five it leaves free show as U+FFFD.
constexpr char16_t cp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
} // namespace

QString pathFromBytes(const QByteArray& bytes) {
    // Nearly every name is valid UTF-8: Qt decodes it, and only a replacement character (made
    // from a bad byte, or a real one) sends the name the slow way.
    QString fast = fromUtf8Kept(bytes.constData(), bytes.size());
    if (!fast.contains(QChar(0xFFFD))) return fast;

    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const int n = validSequence(p + i, size - i);
        if (n == 0) {
            out += QChar(char16_t(escapeBase + p[i]));
            ++i;
            continue;
        }
        out += fromUtf8Kept(reinterpret_cast<const char*>(p + i), n);
        i += n;
    }
    return out;
}

QByteArray pathBytes(const QString& path) {
    const char16_t* s = reinterpret_cast<const char16_t*>(path.utf16());
    const qsizetype size = path.size();
    qsizetype i = 0;
    while (i < size && !isEscape(s[i]))
        ++i;
    if (i == size) return path.toUtf8();

    QByteArray out;
    out.reserve(size + 16);
    qsizetype start = 0;
    for (i = 0; i < size; ++i) {
        // A surrogate pair is one character, even where its second half looks like a kept byte.
        if (QChar::isHighSurrogate(s[i]) && i + 1 < size && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (!isEscape(s[i])) continue;
        out += path.mid(start, i - start).toUtf8();
        out += char(s[i] - escapeBase);
        start = i + 1;
    }
    out += path.mid(start).toUtf8();
    return out;
}

QString readablePath(const QString& path, int maxChars) {
    QString shown = path;
    if (shown.size() > maxChars) {
        qsizetype head = maxChars / 2;
        qsizetype tail = maxChars - head - 1;
        if (shown[head - 1].isHighSurrogate()) --head;
        if (shown[shown.size() - tail].isLowSurrogate()) --tail;
        shown = shown.left(head) + QChar(0x2026) + shown.right(tail);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!isEscape(shown[i].unicode())) continue;
        const int byte = shown[i].unicode() - escapeBase;
        shown[i] = byte < 0xA0 ? QChar(cp1252[byte - 0x80]) : QChar(char16_t(byte));
    }
    return shown;
}

bool hasLineBreak(const QString& path) {
    return path.contains('\n') || path.contains('\r');
}

QString lineBreakRefusal(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        QString shown = readablePath(path);
        shown.replace(QLatin1String("\r\n"), QString(QChar(0x21B5)));
        shown.replace('\n', QChar(0x21B5));
        shown.replace('\r', QChar(0x21B5));
        names << QString::fromUtf8("„%1“").arg(shown);
    }
    return QString::fromUtf8("Ein Dateiname mit Zeilenumbruch kann nicht gespeichert werden, "
                             "bitte die Datei umbenennen:\n") +
           names.join('\n');
}

bool openForReading(QFile& file, const QString& path) {
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    errno = EBADF;
    return false;
}
