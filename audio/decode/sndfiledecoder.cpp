// WAV (integer and float PCM), Ogg Vorbis and Opus through libsndfile, with their exact
// lengths; more than two channels are mixed down to stereo here.
#include "audio/decode/decoders.h"
#include "audio/decode/sndfileloader.h"
#include "platform/log.h"
#include "platform/pathbytes.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr int chunkFrames = 4096;

// The orders the formats use when the file names no positions.
std::vector<int> defaultPositions(int channels, bool vorbisOrder) {
    enum {
        FL = SF_CHANNEL_MAP_FRONT_LEFT,
        FR = SF_CHANNEL_MAP_FRONT_RIGHT,
        C = SF_CHANNEL_MAP_FRONT_CENTER,
        LFE = SF_CHANNEL_MAP_LFE,
        RL = SF_CHANNEL_MAP_REAR_LEFT,
        RR = SF_CHANNEL_MAP_REAR_RIGHT,
        RC = SF_CHANNEL_MAP_REAR_CENTER,
        SL = SF_CHANNEL_MAP_SIDE_LEFT,
        SR = SF_CHANNEL_MAP_SIDE_RIGHT
    };
    static const std::vector<int> wav[] = {{FL, FR, C},
                                           {FL, FR, RL, RR},
                                           {FL, FR, C, RL, RR},
                                           {FL, FR, C, LFE, RL, RR},
                                           {FL, FR, C, LFE, RC, SL, SR},
                                           {FL, FR, C, LFE, RL, RR, SL, SR}};
    static const std::vector<int> vorbis[] = {{FL, C, FR},
                                              {FL, FR, RL, RR},
                                              {FL, C, FR, RL, RR},
                                              {FL, C, FR, RL, RR, LFE},
                                              {FL, C, FR, SL, SR, RC, LFE},
                                              {FL, C, FR, SL, SR, RL, RR, LFE}};
    if (channels < 3 || channels > 8) return std::vector<int>(size_t(channels), 0);
    return (vorbisOrder ? vorbis : wav)[channels - 3];
}

// Left and right gains of each channel, scaled so that no mix of full-scale channels clips.
std::vector<float> stereoMatrix(const std::vector<int>& positions) {
    const float side = float(M_SQRT1_2);
    std::vector<float> gains;
    for (int p : positions) {
        switch (p) {
        case SF_CHANNEL_MAP_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT:
            gains.insert(gains.end(), {1, 0});
            break;
        case SF_CHANNEL_MAP_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT:
            gains.insert(gains.end(), {0, 1});
            break;
        case SF_CHANNEL_MAP_REAR_LEFT:
        case SF_CHANNEL_MAP_SIDE_LEFT:
        case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
            gains.insert(gains.end(), {side, 0});
            break;
        case SF_CHANNEL_MAP_REAR_RIGHT:
        case SF_CHANNEL_MAP_SIDE_RIGHT:
        case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
            gains.insert(gains.end(), {0, side});
            break;
        case SF_CHANNEL_MAP_LFE:
            gains.insert(gains.end(), {0, 0});
            break;
        default: // centre, mono and positions without a side
            gains.insert(gains.end(), {side, side});
        }
    }
    float left = 0, right = 0;
    for (size_t i = 0; i < gains.size(); i += 2) {
        left += gains[i];
        right += gains[i + 1];
    }
    const float scale = 1.0f / std::max({left, right, 1.0f});
    for (float& g : gains)
        g *= scale;
    return gains;
}

// The stream's length in decoded frames from the granule position of its last complete
// page, for files whose end is missing; -1 when none is found.
int64_t oggFramesFromTail(const QString& path, int rate, bool opus) {
    QFile file;
    if (!openForReading(file, path)) return -1;
    const QByteArray first = file.read(64);
    const qint64 tail = std::min<qint64>(file.size(), 256 * 1024);
    file.seek(file.size() - tail);
    const QByteArray data = file.read(tail);
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    int64_t granule = -1;
    for (qsizetype at = data.lastIndexOf("OggS");
         at >= 0 && granule<0; at = at> 0 ? data.lastIndexOf("OggS", at - 1) : -1) {
        if (at + 27 > data.size()) continue;
        const int segments = b[at + 26];
        qsizetype end = at + 27 + segments;
        if (end > data.size()) continue;
        for (int i = 0; i < segments; ++i)
            end += b[at + 27 + i];
        if (end > data.size()) continue;
        int64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | b[at + 6 + i];
        granule = value;
    }
    if (granule < 0) return -1;
    if (!opus) return granule;
    // Opus counts at 48 kHz from before its pre-skip, which the decoder drops.
    const int segments = first.size() > 26 ? static_cast<unsigned char>(first[26]) : 0;
    const QByteArray head = first.mid(27 + segments, 12);
    if (!head.startsWith("OpusHead") || head.size() < 12) return -1;
    const int preSkip = static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11])
                                                                   << 8;
    return std::max<int64_t>(granule - preSkip, 0) * rate / 48000;
}
} // namespace

class SndfileDecoder : public ConvertingDecoder {
public:
    static std::unique_ptr<SndfileDecoder> open(const SndfileApi& sf, const QString& path,
                                                QString& cause);
    ~SndfileDecoder() override;

private:
    explicit SndfileDecoder(const SndfileApi& sf) : sf(sf) {}
    Step decode(std::vector<float>& pcm) override;
    bool seekStart() override { return sf.sf_seek(file, 0, SEEK_SET) == 0; }
    bool seekSource(int64_t frame) override { return sf.sf_seek(file, frame, SEEK_SET) == frame; }

    const SndfileApi& sf;
    SNDFILE* file = nullptr;
    int channels = 0;
    std::vector<float> matrix; // left and right gain of each channel, when mixing down
    std::vector<float> buffer;
};

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const SndfileApi& sf, const QString& path,
                                                     QString& cause) {
    std::unique_ptr<SndfileDecoder> d(new SndfileDecoder(sf));
    SF_INFO info{};
    d->file = sf.sf_open(pathBytes(path).constData(), SFM_READ, &info);
    if (!d->file) {
        qCWarning(lcAudio) << "libsndfile lehnt" << path << "ab:" << sf.sf_strerror(nullptr);
        cause = noAudioCause();
        return nullptr;
    }
    d->channels = info.channels;
    const bool ogg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
    const bool opus = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
    int64_t frames = info.frames;
    if (ogg && (frames <= 0 || frames == SF_COUNT_MAX))
        frames = oggFramesFromTail(path, info.samplerate, opus);
    if (info.channels > 2) {
        std::vector<int> positions(size_t(info.channels), 0);
        if (!sf.sf_command(d->file, SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                           int(positions.size() * sizeof(int))))
            positions = defaultPositions(info.channels, ogg);
        d->matrix = stereoMatrix(positions);
    }
    if (!d->setSource(info.samplerate, std::min(info.channels, 2), frames, cause)) return nullptr;
    return d;
}

SndfileDecoder::~SndfileDecoder() {
    if (file) sf.sf_close(file);
}

ConvertingDecoder::Step SndfileDecoder::decode(std::vector<float>& pcm) {
    float* target = nullptr;
    if (matrix.empty()) {
        pcm.resize(size_t(chunkFrames * channels));
        target = pcm.data();
    } else {
        buffer.resize(size_t(chunkFrames * channels));
        target = buffer.data();
    }
    const sf_count_t got = sf.sf_readf_float(file, target, chunkFrames);
    if (got <= 0) {
        pcm.clear();
        if (sf.sf_error(file) == SF_ERR_NO_ERROR) return Step::End;
        failure = damagedMessage(QString::fromUtf8(sf.sf_strerror(file)));
        return Step::Failed;
    }
    if (matrix.empty()) {
        pcm.resize(size_t(got * channels));
        return Step::More;
    }
    pcm.assign(size_t(got * 2), 0.0f);
    for (sf_count_t f = 0; f < got; ++f)
        for (int c = 0; c < channels; ++c) {
            const float v = buffer[size_t(f * channels + c)];
            pcm[size_t(2 * f)] += v * matrix[size_t(2 * c)];
            pcm[size_t(2 * f + 1)] += v * matrix[size_t(2 * c + 1)];
        }
    return Step::More;
}

std::unique_ptr<AudioDecoder> openSndfile(const QString& path, QString& cause) {
    const SndfileApi* sf = sndfile();
    if (!sf) {
        cause = missingReaderCause("libsndfile");
        return nullptr;
    }
    return SndfileDecoder::open(*sf, path, cause);
}
