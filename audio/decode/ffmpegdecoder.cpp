// FLAC, M4A/AAC and other Ogg streams through libavformat and libavcodec: exact lengths (the
// AAC encoder's delay skipped, its padding cut), and decoding on past damaged packets.
#include "audio/decode/decoders.h"
#include "audio/decode/ffmpegloader.h"
#include "platform/log.h"
#include "platform/pathbytes.h"

namespace {
QString avError(const FfmpegApi& av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Failed reads in a row without the reader moving on: nothing more can be decoded.
constexpr int stuckErrorLimit = 8;
} // namespace

class FfmpegDecoder : public ConvertingDecoder {
public:
    static std::unique_ptr<FfmpegDecoder> open(const FfmpegApi& av, const QString& path,
                                               QString& cause);
    ~FfmpegDecoder() override;

private:
    explicit FfmpegDecoder(const FfmpegApi& av) : av(av) {}
    Step decode(std::vector<float>& pcm) override;
    bool seekStart() override;
    bool seekSource(int64_t frame) override;
    // Drops what a frame that begins at `pts` brings before `dropBefore`.
    void trim(int64_t pts, std::vector<float>& pcm);
    int openInput();
    int openCodec();
    bool convert(std::vector<float>& pcm);
    Step feed();
    void noteDamage(const char* what, int code);
    int64_t readAt() const { return av.avio_seek(format->pb, 0, SEEK_CUR); }

    const FfmpegApi& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    QByteArray path;
    int streamIndex = -1;
    int channels = 0; // after the mix-down
    bool draining = false;
    int stuckErrors = 0;
    int64_t errorAt = -1;
    bool inDamage = false;   // logged once for each damaged stretch
    int64_t dropBefore = -1; // after a seek: the file's frame the sound resumes at
};

// Opens the file and finds its audio stream (the same one again on a rewind).
int FfmpegDecoder::openInput() {
    int rc = av.avformat_open_input(&format, path.constData(), nullptr, nullptr);
    if (rc < 0) return rc;
    for (unsigned i = 0; i < format->nb_streams && streamIndex < 0; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) streamIndex = int(i);
    // Most containers name rate and channels in their headers; the rest need a look inside.
    const bool named = streamIndex >= 0 && streamIndex < int(format->nb_streams) &&
                       format->streams[streamIndex]->codecpar->sample_rate > 0 &&
                       format->streams[streamIndex]->codecpar->ch_layout.nb_channels > 0;
    if (!named) {
        if ((rc = av.avformat_find_stream_info(format, nullptr)) < 0) return rc;
        rc = av.av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (rc < 0) return rc;
        streamIndex = rc;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
    return 0;
}

int FfmpegDecoder::openCodec() {
    av.avcodec_free_context(&codec);
    const AVStream* stream = format->streams[streamIndex];
    const AVCodec* decoder = av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return AVERROR_DECODER_NOT_FOUND;
    codec = av.avcodec_alloc_context3(decoder);
    if (!codec) return AVERROR(ENOMEM);
    int rc = av.avcodec_parameters_to_context(codec, stream->codecpar);
    if (rc < 0) return rc;
    codec->pkt_timebase = stream->time_base;
    return av.avcodec_open2(codec, decoder, nullptr);
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::open(const FfmpegApi& av, const QString& path,
                                                   QString& cause) {
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder(av));
    auto refuse = [&](const char* what, int code) {
        qCWarning(lcAudio) << "FFmpeg lehnt" << path << "ab:" << what << avError(av, code);
        cause = noAudioCause();
        return nullptr;
    };
    d->path = pathBytes(path);
    int rc = d->openInput();
    if (rc < 0) return refuse("Öffnen", rc);
    if ((rc = d->openCodec()) < 0) return refuse("Decoder", rc);
    const AVStream* stream = d->format->streams[d->streamIndex];
    const int rate = d->codec->sample_rate;
    if (rate <= 0 || d->codec->ch_layout.nb_channels <= 0)
        return refuse("Format", AVERROR_INVALIDDATA);

    // Interleaved float at the file's own rate; more than two channels mixed down to stereo.
    AVChannelLayout in{};
    if (d->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av.av_channel_layout_default(&in, d->codec->ch_layout.nb_channels);
    else
        av.av_channel_layout_copy(&in, &d->codec->ch_layout);
    AVChannelLayout out{};
    d->channels = std::min(in.nb_channels, 2);
    av.av_channel_layout_default(&out, d->channels);
    rc = av.swr_alloc_set_opts2(&d->resampler, &out, AV_SAMPLE_FMT_FLT, rate, &in,
                                d->codec->sample_fmt, rate, 0, nullptr);
    av.av_channel_layout_uninit(&in);
    av.av_channel_layout_uninit(&out);
    if (rc < 0 || (rc = av.swr_init(d->resampler)) < 0) return refuse("Umwandlung", rc);
    d->packet = av.av_packet_alloc();
    d->frame = av.av_frame_alloc();
    if (!d->packet || !d->frame) return refuse("Speicher", AVERROR(ENOMEM));

    int64_t frames = -1;
    if (d->format->iformat && QByteArray(d->format->iformat->name).contains("mp4"))
        frames = mp4ExactFrames(path, rate);
    if (frames <= 0 && stream->duration != AV_NOPTS_VALUE)
        frames = av.av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    if (frames <= 0 && d->format->duration != AV_NOPTS_VALUE)
        frames = av.av_rescale_q(d->format->duration, AV_TIME_BASE_Q, AVRational{1, rate});
    if (!d->setSource(rate, d->channels, frames, cause)) return nullptr;
    return d;
}

FfmpegDecoder::~FfmpegDecoder() {
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.swr_free(&resampler);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
}

// Opened afresh: a seek and a flushed decoder do not give the first frames exactly as they
// were, since the encoder's priming packets and the decoder's state shape them.
bool FfmpegDecoder::seekStart() {
    draining = false;
    dropBefore = -1;
    stuckErrors = 0;
    errorAt = -1;
    inDamage = false;
    av.avformat_close_input(&format);
    return openInput() >= 0 && openCodec() >= 0;
}

// The demuxer goes to the packet at or before the place; the frames up to it are decoded and
// dropped by their time stamps.
bool FfmpegDecoder::seekSource(int64_t target) {
    const AVStream* stream = format->streams[streamIndex];
    const int rate = codec->sample_rate;
    const int64_t start =
        stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0 ? stream->start_time : 0;
    const int64_t ts = av.av_rescale_q(target, AVRational{1, rate}, stream->time_base) + start;
    if (av.av_seek_frame(format, streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    av.avcodec_flush_buffers(codec);
    draining = false;
    stuckErrors = 0;
    errorAt = -1;
    inDamage = false;
    dropBefore = target;
    return true;
}

void FfmpegDecoder::trim(int64_t pts, std::vector<float>& pcm) {
    if (dropBefore < 0) return;
    // Without a time stamp the sound resumes where the demuxer landed.
    if (pts == AV_NOPTS_VALUE) {
        dropBefore = -1;
        return;
    }
    const AVStream* stream = format->streams[streamIndex];
    const int rate = codec->sample_rate;
    const int64_t start =
        stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0 ? stream->start_time : 0;
    const int64_t at = av.av_rescale_q(pts - start, stream->time_base, AVRational{1, rate});
    const int64_t count = int64_t(pcm.size()) / channels;
    if (at + count <= dropBefore) {
        pcm.clear();
        return;
    }
    if (at < dropBefore) pcm.erase(pcm.begin(), pcm.begin() + (dropBefore - at) * channels);
    dropBefore = -1;
}

void FfmpegDecoder::noteDamage(const char* what, int code) {
    if (!inDamage)
        qCWarning(lcAudio) << what << "bei Byte" << readAt() << "von" << path << ":"
                           << avError(av, code);
    inDamage = true;
}

bool FfmpegDecoder::convert(std::vector<float>& pcm) {
    const int room = av.swr_get_out_samples(resampler, frame->nb_samples);
    pcm.resize(size_t(std::max(room, 0) * channels));
    auto* out = reinterpret_cast<uint8_t*>(pcm.data());
    const int got =
        av.swr_convert(resampler, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                       frame->nb_samples);
    if (got < 0) {
        failure = damagedMessage(avError(av, got));
        return false;
    }
    pcm.resize(size_t(got * channels));
    return true;
}

// Hands the decoder the stream's next packet; a damaged one is passed over.
ConvertingDecoder::Step FfmpegDecoder::feed() {
    const int rc = av.av_read_frame(format, packet);
    if (rc == AVERROR_EOF) {
        draining = true;
        av.avcodec_send_packet(codec, nullptr);
        return Step::More;
    }
    if (rc < 0) {
        const int64_t at = readAt();
        stuckErrors = at == errorAt ? stuckErrors + 1 : 0;
        errorAt = at;
        noteDamage("Beschädigte Daten", rc);
        if (stuckErrors < stuckErrorLimit && !av.avio_feof(format->pb)) return Step::More;
        if (av.avio_feof(format->pb)) {
            draining = true;
            av.avcodec_send_packet(codec, nullptr);
            return Step::More;
        }
        failure = damagedMessage(avError(av, rc));
        return Step::Failed;
    }
    if (packet->stream_index == streamIndex) {
        const int sent = av.avcodec_send_packet(codec, packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) noteDamage("Beschädigtes Paket", sent);
    }
    av.av_packet_unref(packet);
    return Step::More;
}

ConvertingDecoder::Step FfmpegDecoder::decode(std::vector<float>& pcm) {
    pcm.clear();
    for (;;) {
        const int rc = av.avcodec_receive_frame(codec, frame);
        if (rc == 0) {
            stuckErrors = 0;
            inDamage = false;
            const bool ok = convert(pcm);
            const int64_t pts = frame->best_effort_timestamp;
            av.av_frame_unref(frame);
            if (!ok) return Step::Failed;
            trim(pts, pcm);
            if (!pcm.empty()) return Step::More;
            continue;
        }
        if (rc == AVERROR_EOF || draining) return Step::End;
        // The decoder wants more, or refused what it was given: go on with the next packet.
        if (rc != AVERROR(EAGAIN)) noteDamage("Nicht dekodierbarer Ton", rc);
        if (const Step step = feed(); step != Step::More) return step;
    }
}

std::unique_ptr<AudioDecoder> openFfmpeg(const QString& path, QString& cause) {
    const FfmpegApi* av = ffmpeg();
    if (!av) {
        cause = missingReaderCause("FFmpeg");
        return nullptr;
    }
    return FfmpegDecoder::open(*av, path, cause);
}
