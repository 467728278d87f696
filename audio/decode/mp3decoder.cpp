// The MP3 decoder behind the media player: opening with the exact length (a full scan when
// the encoder left no gapless tag), decoding on past damaged frames, rewinding, seeking.
#include "audio/decode/decoders.h"
#include "platform/errortext.h"
#include "platform/log.h"
#include "platform/pathbytes.h"

#include <cerrno>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <deque>
#include <mutex>
#include <vector>

namespace {
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

void initDecoder() {
    static bool done = [] {
        mpg123_init();
        return true;
    }();
    (void)done;
}

// The frame places a full scan of a large file found, by file (its identity and version, not
// its name): a seek in it lands exactly at once, where without them it estimates from the
// average frame size, a fraction of a percent off. A few files are kept, the latest.
struct FrameIndex {
    QByteArray file;
    off_t step = 0;
    std::vector<off_t> offsets;
};

class FrameIndexes {
public:
    static FrameIndexes& get() {
        static FrameIndexes indexes;
        return indexes;
    }
    void put(FrameIndex index) {
        std::lock_guard lock(mutex);
        std::erase_if(kept, [&](const FrameIndex& i) { return i.file == index.file; });
        kept.push_back(std::move(index));
        if (kept.size() > maxKept) kept.pop_front();
    }
    // Hands the index of `file` to `mh`; false when there is none.
    bool lend(const QByteArray& file, mpg123_handle* mh) {
        std::lock_guard lock(mutex);
        for (FrameIndex& i : kept)
            if (i.file == file)
                return mpg123_set_index(mh, i.offsets.data(), i.step, i.offsets.size()) ==
                       MPG123_OK;
        return false;
    }

private:
    static constexpr size_t maxKept = 8;
    std::mutex mutex;
    std::deque<FrameIndex> kept;
};

QByteArray fileIdentity(const struct stat& st) {
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

// Up to this size an exact seek reads its way through the frames before the place in a few
// milliseconds.
constexpr off_t largeBytes = 1 << 20;

// Errors in a row without the reader moving on: nothing more can be decoded.
constexpr int stuckErrorLimit = 8;
} // namespace

class Mp3Decoder : public ConvertingDecoder {
public:
    static std::unique_ptr<Mp3Decoder> open(const QString& path, QString& cause, LengthMode mode);
    ~Mp3Decoder() override;
    std::function<int()> exactLengthJob() override;

private:
    Mp3Decoder() = default;
    Step decode(std::vector<float>& pcm) override;
    bool seekStart() override;
    bool seekSource(int64_t frame) override;

    mpg123_handle* mh = nullptr;
    long rate = 0;
    int channels = 0;
    bool foreignFormat = false; // frames found in damaged data that are not the file's own
    int stuckErrors = 0;
    off_t errorAt = -1;
    bool inDamage = false; // logged once for each damaged stretch
    QByteArray encodedPath;
    bool lengthKnown = true;
    bool large = false;   // a seek estimates rather than reads its way
    bool indexed = false; // ...unless a full scan's frame places were handed over
};

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const QString& path, QString& cause, LengthMode mode) {
    initDecoder();
    std::unique_ptr<Mp3Decoder> d(new Mp3Decoder);
    int rc = MPG123_OK;
    d->mh = mpg123_new(nullptr, &rc);
    if (!d->mh) {
        cause = QString::fromUtf8(mpg123_plain_strerror(rc));
        return nullptr;
    }
    mpg123_param(d->mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(d->mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(d->mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    d->encodedPath = pathBytes(path);
    struct stat st {};
    d->large = stat(d->encodedPath.constData(), &st) == 0 && st.st_size > largeBytes;
    // A file that the system refuses reads as the same cause everywhere; mpg123's own words
    // are left for what only it knows.
    errno = 0;
    if (mpg123_open(d->mh, d->encodedPath.constData()) != MPG123_OK) {
        const int error = errno;
        cause = tr("Datei kann nicht gelesen werden (%1)")
                    .arg(error ? errorText(error) : QString::fromUtf8(mpg123_strerror(d->mh)));
        return nullptr;
    }
    int encoding = 0;
    if (mpg123_getformat(d->mh, &d->rate, &d->channels, &encoding) != MPG123_OK) {
        cause = noAudioCause();
        return nullptr;
    }
    // Once the first frame is found, damaged data is searched through to the next good frame
    // however far it reaches, as robust players do.
    mpg123_param(d->mh, MPG123_RESYNC_LIMIT, -1, 0);
    // Without the encoder's Info tag only a full scan tells the exact length.
    long encDelay = -1;
    double unused = 0;
    if (mpg123_getstate(d->mh, MPG123_ENC_DELAY, &encDelay, &unused) != MPG123_OK || encDelay < 0) {
        // A quick open estimates from the file's size and plays to the last frame there is.
        if (mode == LengthMode::Quick)
            d->lengthKnown = false;
        else if (mpg123_scan(d->mh) != MPG123_OK) {
            cause = tr("die MP3-Daten sind beschädigt (%1)")
                        .arg(QString::fromUtf8(mpg123_strerror(d->mh)));
            return nullptr;
        }
    }
    const off_t samples = mpg123_length(d->mh);
    if (samples <= 0) {
        cause = tr("die Datei enthält keine Audiodaten");
        return nullptr;
    }
    if (!d->setSource(int(d->rate), d->channels, samples, cause, d->lengthKnown)) return nullptr;
    return d;
}

Mp3Decoder::~Mp3Decoder() {
    if (mh) {
        mpg123_close(mh);
        mpg123_delete(mh);
    }
}

bool Mp3Decoder::seekStart() {
    foreignFormat = false;
    stuckErrors = 0;
    errorAt = -1;
    inDamage = false;
    return mpg123_seek(mh, 0, SEEK_SET) >= 0;
}

bool Mp3Decoder::seekSource(int64_t frame) {
    foreignFormat = false;
    stuckErrors = 0;
    errorAt = -1;
    inDamage = false;
    // An exact seek reads every frame header before the place, a second or more in a two-hour
    // file; in a large file the scan's frame places find it at once, else the average frame
    // size (or the Xing table) does, a little off.
    struct stat st {};
    if (large && !indexed && stat(encodedPath.constData(), &st) == 0)
        indexed = FrameIndexes::get().lend(fileIdentity(st), mh);
    mpg123_param(mh, large && !indexed ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0);
    return mpg123_seek(mh, off_t(frame), SEEK_SET) >= 0;
}

ConvertingDecoder::Step Mp3Decoder::decode(std::vector<float>& pcm) {
    pcm.resize(4608);
    size_t done = 0;
    const int rc = mpg123_read(mh, pcm.data(), pcm.size() * sizeof(float), &done);
    pcm.resize(foreignFormat ? 0 : done / sizeof(float));
    if (rc == MPG123_OK) {
        stuckErrors = 0;
        inDamage = false;
        return Step::More;
    }
    if (rc == MPG123_DONE) return Step::End;
    if (rc == MPG123_NEW_FORMAT) {
        // A false frame sync in damaged data can look like another stream: drop its sound.
        long newRate = 0;
        int newChannels = 0;
        int encoding = 0;
        mpg123_getformat(mh, &newRate, &newChannels, &encoding);
        foreignFormat = newRate != rate || newChannels != channels;
        return Step::More;
    }
    // Damaged data: read on from the next good frame, unless the reader no longer moves.
    const off_t at = mpg123_tell_stream(mh);
    stuckErrors = at == errorAt ? stuckErrors + 1 : 0;
    errorAt = at;
    if (!inDamage)
        qCWarning(lcAudio) << "Beschädigte MP3-Daten bei Byte" << at << ":" << mpg123_strerror(mh);
    inDamage = true;
    if (stuckErrors < stuckErrorLimit) return Step::More;
    failure = damagedMessage(QString::fromUtf8(mpg123_strerror(mh)));
    return Step::Failed;
}

std::unique_ptr<AudioDecoder> openMp3(const QString& path, QString& cause,
                                      AudioDecoder::LengthMode mode) {
    return Mp3Decoder::open(path, cause, mode);
}

std::function<int()> Mp3Decoder::exactLengthJob() {
    if (lengthKnown) return {};
    // Opened now, so that a file renamed over this path later is not the one measured.
    const std::shared_ptr<int> fd(new int(::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC)),
                                  [](int* f) {
                                      if (*f >= 0) ::close(*f);
                                      delete f;
                                  });
    return [fd]() -> int {
        if (*fd < 0) return -1;
        initDecoder();
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        if (!h) return -1;
        mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
        long rate = 0;
        int channels = 0, encoding = 0;
        off_t samples = -1;
        if (mpg123_open_fd(h, *fd) == MPG123_OK &&
            mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK &&
            mpg123_scan(h) == MPG123_OK)
            samples = mpg123_length(h);
        // Kept before the length is told, so that a seek once the length is exact is exact.
        off_t* offsets = nullptr;
        off_t step = 0;
        size_t fill = 0;
        struct stat st {};
        if (samples > 0 && fstat(*fd, &st) == 0 &&
            mpg123_index(h, &offsets, &step, &fill) == MPG123_OK && fill > 0)
            FrameIndexes::get().put({fileIdentity(st), step, {offsets, offsets + fill}});
        mpg123_close(h);
        mpg123_delete(h);
        return samples > 0 && rate > 0 ? int(int64_t(samples) * 1000 / rate) : -1;
    };
}
