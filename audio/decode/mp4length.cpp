// The exact length of an M4A file's audio track from its boxes: the track's duration less the
// encoder delay its edit list skips, where the edit list itself is rounded to the movie's clock.
#include "audio/decode/decoders.h"
#include "platform/pathbytes.h"

#include <QFile>

#include <optional>

namespace {
struct Box {
    QByteArray type;
    qint64 body = 0; // offset of the payload
    qint64 end = 0;
};

uint64_t bigEndian(const QByteArray& data, qint64 at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
}

// The boxes directly inside [from, to) of `data`.
std::vector<Box> children(const QByteArray& data, qint64 from, qint64 to) {
    std::vector<Box> boxes;
    while (from + 8 <= to) {
        uint64_t size = bigEndian(data, from, 4);
        qint64 body = from + 8;
        if (size == 1 && from + 16 <= to) {
            size = bigEndian(data, from + 8, 8);
            body += 8;
        } else if (size == 0) {
            size = uint64_t(to - from);
        }
        if (size < uint64_t(body - from) || size > uint64_t(to - from)) break;
        boxes.push_back({data.mid(from + 4, 4), body, from + qint64(size)});
        from += qint64(size);
    }
    return boxes;
}

std::optional<Box> child(const QByteArray& data, const Box& parent, const char* type) {
    for (const Box& b : children(data, parent.body, parent.end))
        if (b.type == type) return b;
    return std::nullopt;
}

// The movie box, found by walking the file's top-level boxes.
QByteArray readMoov(QFile& file) {
    qint64 at = 0;
    while (at + 8 <= file.size() && file.seek(at)) {
        const QByteArray head = file.read(16);
        if (head.size() < 8) break;
        uint64_t size = bigEndian(head, 0, 4);
        if (size == 1 && head.size() == 16) size = bigEndian(head, 8, 8);
        if (size == 0) size = uint64_t(file.size() - at);
        if (size < 8) break;
        if (head.mid(4, 4) == "moov") {
            if (size > 64u << 20) break;
            file.seek(at);
            return file.read(qint64(size));
        }
        at += qint64(size);
    }
    return {};
}
} // namespace

int64_t mp4ExactFrames(const QString& path, int rate) {
    QFile file;
    if (!openForReading(file, path)) return -1;
    const QByteArray moov = readMoov(file);
    if (moov.size() < 8) return -1;
    const Box root{"moov", 8, moov.size()};
    const std::optional<Box> mvhd = child(moov, root, "mvhd");
    if (!mvhd || mvhd->end - mvhd->body < 24) return -1;
    const bool mvhdLong = moov[mvhd->body] == 1;
    const uint64_t movieScale = bigEndian(moov, mvhd->body + (mvhdLong ? 20 : 12), 4);
    for (const Box& trak : children(moov, root.body, root.end)) {
        if (trak.type != "trak") continue;
        const std::optional<Box> mdia = child(moov, trak, "mdia");
        const std::optional<Box> hdlr = mdia ? child(moov, *mdia, "hdlr") : std::nullopt;
        const std::optional<Box> mdhd = mdia ? child(moov, *mdia, "mdhd") : std::nullopt;
        if (!hdlr || hdlr->end - hdlr->body < 12 || moov.mid(hdlr->body + 8, 4) != "soun") continue;
        if (!mdhd || mdhd->end - mdhd->body < 24) return -1;
        const bool mdhdLong = moov[mdhd->body] == 1;
        if (mdhdLong && mdhd->end - mdhd->body < 36) return -1;
        const uint64_t trackScale = bigEndian(moov, mdhd->body + (mdhdLong ? 20 : 12), 4);
        const int64_t duration =
            int64_t(bigEndian(moov, mdhd->body + (mdhdLong ? 24 : 16), mdhdLong ? 8 : 4));
        if (trackScale == 0 || movieScale == 0 || duration <= 0) return -1;

        int64_t frames = duration;
        const std::optional<Box> edts = child(moov, trak, "edts");
        const std::optional<Box> elst = edts ? child(moov, *edts, "elst") : std::nullopt;
        if (elst && elst->end - elst->body >= 8) {
            const bool elstLong = moov[elst->body] == 1;
            const int entrySize = elstLong ? 20 : 12;
            const qint64 count = qint64(bigEndian(moov, elst->body + 4, 4));
            for (qint64 i = 0; i < count && elst->body + 8 + (i + 1) * entrySize <= elst->end;
                 ++i) {
                const qint64 at = elst->body + 8 + i * entrySize;
                const auto segment = int64_t(bigEndian(moov, at, elstLong ? 8 : 4));
                const int64_t mediaTime =
                    elstLong ? int64_t(bigEndian(moov, at + 8, 8))
                             : int64_t(int32_t(uint32_t(bigEndian(moov, at + 4, 4))));
                if (mediaTime < 0) continue; // an empty edit
                // The rest of the track, unless the edit deliberately ends it earlier.
                const int64_t rest = duration - mediaTime;
                const int64_t edited = segment * int64_t(trackScale) / int64_t(movieScale);
                const int64_t tick = int64_t(trackScale / movieScale) + 1;
                frames = edited + tick < rest ? edited : rest;
                break;
            }
        }
        return frames * rate / int64_t(trackScale);
    }
    return -1;
}
