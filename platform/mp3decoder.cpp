// The MP3 decoder behind the media player: opening with the exact length (a full scan when
// the encoder left no gapless tag), decoding, rate and channel conversion, rewinding.
#include "platform/audiodecoder.h"

#include <SDL.h>
#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
} // namespace

class Mp3Decoder : public AudioDecoder {
public:
    static std::unique_ptr<Mp3Decoder> open(const QString& path, QString& cause, LengthMode mode);
    ~Mp3Decoder() override;
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    int lengthMs() const override { return length; }
    int read(float* out, int frames) override;
    QString error() const override { return failure; }
    bool finished() const override { return produced >= outLength; }
    bool rewind() override;
    std::function<int()> exactLengthJob() override;

private:
    Mp3Decoder() = default;

    mpg123_handle* mh = nullptr;
    SDL_AudioStream* stream = nullptr;
    int length = 0;
    int64_t outLength = 0; // the whole file in output frames
    int64_t produced = 0;
    bool started = false;
    bool decoderDone = false;
    QString failure;
    QByteArray encodedPath;
    bool lengthKnown = true;
    std::vector<float> decodeBuffer = std::vector<float>(4608);
};

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const QString& path, QString& cause, LengthMode mode) {
    const QFileInfo info(path);
    if (path.isEmpty())
        cause = tr("kein Dateiname angegeben");
    else if (!info.exists())
        cause = tr("Datei nicht gefunden");
    else if (info.isDir())
        cause = tr("das ist ein Ordner");
    if (!cause.isEmpty()) return nullptr;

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

    d->encodedPath = QFile::encodeName(path);
    if (mpg123_open(d->mh, d->encodedPath.constData()) != MPG123_OK) {
        cause = tr("Datei kann nicht gelesen werden (%1)")
                    .arg(QString::fromUtf8(mpg123_strerror(d->mh)));
        return nullptr;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(d->mh, &rate, &channels, &encoding) != MPG123_OK) {
        cause = tr("keine gültigen MP3-Daten gefunden");
        return nullptr;
    }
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
    d->length = int(int64_t(samples) * 1000 / rate);
    d->outLength = d->lengthKnown ? (int64_t(samples) * outRate + rate / 2) / rate : INT64_MAX;
    d->stream = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(channels), int(rate), AUDIO_F32SYS,
                                   outChannels, outRate);
    if (!d->stream) {
        cause = tr("Umwandlung nicht möglich (%1)").arg(QString::fromUtf8(SDL_GetError()));
        return nullptr;
    }
    return d;
}

Mp3Decoder::~Mp3Decoder() {
    if (stream) SDL_FreeAudioStream(stream);
    if (mh) {
        mpg123_close(mh);
        mpg123_delete(mh);
    }
}

bool Mp3Decoder::rewind() {
    if (!started) return true;
    started = false;
    SDL_AudioStreamClear(stream);
    produced = 0;
    decoderDone = false;
    return mpg123_seek(mh, 0, SEEK_SET) >= 0;
}

int Mp3Decoder::read(float* out, int frames) {
    constexpr int frameBytes = outChannels * int(sizeof(float));
    started = true;
    frames = int(std::min<int64_t>(frames, outLength - produced));
    int got = 0;
    while (got < frames) {
        const int bytes =
            SDL_AudioStreamGet(stream, out + got * outChannels, (frames - got) * frameBytes);
        if (bytes > 0) {
            got += bytes / frameBytes;
            continue;
        }
        if (bytes < 0) {
            failure =
                tr("Die Wiedergabe ist fehlgeschlagen: %1").arg(QString::fromUtf8(SDL_GetError()));
            return -1;
        }
        if (decoderDone) break;
        size_t done = 0;
        const int rc =
            mpg123_read(mh, decodeBuffer.data(), decodeBuffer.size() * sizeof(float), &done);
        if (done > 0 && SDL_AudioStreamPut(stream, decodeBuffer.data(), int(done)) < 0) {
            failure =
                tr("Die Wiedergabe ist fehlgeschlagen: %1").arg(QString::fromUtf8(SDL_GetError()));
            return -1;
        }
        if (rc == MPG123_DONE) {
            // The converter's flush keeps back its last few milliseconds: push silence
            // through it and cut at the file's exact length instead.
            decoderDone = true;
            std::fill(decodeBuffer.begin(), decodeBuffer.end(), 0.0f);
            SDL_AudioStreamPut(stream, decodeBuffer.data(),
                               int(decodeBuffer.size() * sizeof(float)));
            SDL_AudioStreamFlush(stream);
        } else if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
            failure = tr("Die MP3-Daten können nicht dekodiert werden: %1")
                          .arg(QString::fromUtf8(mpg123_strerror(mh)));
            return -1;
        }
    }
    produced += got;
    return got;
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
        mpg123_close(h);
        mpg123_delete(h);
        return samples > 0 && rate > 0 ? int(int64_t(samples) * 1000 / rate) : -1;
    };
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString& path, QString& cause) {
    return Mp3Decoder::open(path, cause, LengthMode::Exact);
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString& path, QString& cause,
                                                 LengthMode mode) {
    return Mp3Decoder::open(path, cause, mode);
}
