// Opens a file with the decoder its content calls for, whatever its name says; only regular
// files are read, so a pipe or a device can never block or feed the player forever.
#include "audio/decode/audiodecoder.h"
#include "audio/decode/decoders.h"
#include "platform/errortext.h"
#include "platform/files.h"
#include "platform/pathbytes.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>

#include <sys/stat.h>

namespace {
enum class Library { Mpg123, Sndfile, Ffmpeg };

// Size of an ID3v2 tag at the start of `head`, 0 when there is none.
qint64 id3Size(const QByteArray& head) {
    if (head.size() < 10 || !head.startsWith("ID3")) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    const qint64 size =
        (b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f);
    const bool footer = b[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

// The library for the first bytes after any ID3v2 tag; MP3 for whatever else, since mpg123
// finds frames after leading junk and says so plainly when there are none.
Library libraryFor(const QByteArray& head) {
    if (head.startsWith("fLaC")) return Library::Ffmpeg;
    if ((head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") || head.startsWith("RF64"))
        return Library::Sndfile;
    if (head.mid(4, 4) == "ftyp") return Library::Ffmpeg;
    if (head.startsWith("OggS")) {
        // The first packet follows the page header and its segment table.
        const int segments = head.size() > 26 ? static_cast<unsigned char>(head[26]) : 0;
        const QByteArray packet = head.mid(27 + segments, 8);
        if (packet.startsWith("\x01vorbis") || packet.startsWith("OpusHead"))
            return Library::Sndfile;
        return Library::Ffmpeg;
    }
    return Library::Mpg123;
}

// The first bytes after any ID3v2 tag.
QByteArray headOf(QFile& file) {
    QByteArray head = file.read(512);
    if (const qint64 skip = id3Size(head); skip > 0 && file.seek(skip)) head = file.read(512);
    return head;
}
} // namespace

bool AudioDecoder::needsFfmpeg(const QString& path) {
    struct stat st {};
    QFile file;
    if (stat(pathBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !openForReading(file, path))
        return false;
    return libraryFor(headOf(file)) == Library::Ffmpeg;
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString& path, QString& cause) {
    return open(path, cause, LengthMode::Exact);
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString& path, QString& cause,
                                                 LengthMode mode) {
    struct stat st {};
    if (path.isEmpty())
        cause = QString::fromUtf8("kein Dateiname angegeben");
    else if (stat(pathBytes(path).constData(), &st) != 0)
        cause = errorText(errno);
    else if (S_ISDIR(st.st_mode))
        cause = errorText(EISDIR);
    else if (!S_ISREG(st.st_mode))
        cause = notRegularCause();
    if (!cause.isEmpty()) return nullptr;

    QFile file;
    if (!openForReading(file, path)) {
        cause = QString::fromUtf8("Datei kann nicht gelesen werden (%1)").arg(errorText(errno));
        return nullptr;
    }
    const QByteArray head = headOf(file);
    file.close();

    switch (libraryFor(head)) {
    case Library::Sndfile:
        // An Ogg stream cut short is beyond libsndfile; FFmpeg plays what is there.
        if (auto decoder = openSndfile(path, cause)) return decoder;
        if (!head.startsWith("OggS")) return nullptr;
        cause.clear();
        return openFfmpeg(path, cause);
    case Library::Ffmpeg:
        return openFfmpeg(path, cause);
    case Library::Mpg123:
        break;
    }
    return openMp3(path, cause, mode);
}
