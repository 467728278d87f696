// Converts a decoder's frames to 44.1 kHz stereo float and cuts them at the file's exact
// length, for every format alike.
#include "audio/decode/decoders.h"
#include "audio/sdlloader.h"

#include <algorithm>

namespace {
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

QString conversionFailed() {
    return tr("Die Wiedergabe ist fehlgeschlagen: %1").arg(sdlError());
}
} // namespace

QString noAudioCause() {
    return tr("keine gültigen Audiodaten gefunden (MP3, WAV, FLAC, Ogg Vorbis, Opus oder M4A)");
}

QString missingReaderCause(const char* reader) {
    return tr("%1; %2, das dieses Format liest, kann nicht geladen werden")
        .arg(noAudioCause(), QLatin1String(reader));
}

QString damagedMessage(const QString& detail) {
    return tr("Die Audiodaten der Datei sind beschädigt und können nicht weiter gelesen werden "
              "(%1)")
        .arg(detail);
}

ConvertingDecoder::~ConvertingDecoder() {
    if (stream) sdl()->SDL_FreeAudioStream(stream);
}

bool ConvertingDecoder::setSource(int rate, int channels, int64_t frames, QString& cause,
                                  bool exact) {
    // Rates beyond these come from a damaged header, not from music, and would make the
    // converter's buffers huge.
    if (rate < 1000 || rate > 768000 || channels < 1 || channels > 2 || frames <= 0) {
        cause = noAudioCause();
        return false;
    }
    sourceRate = rate;
    sourceChannels = channels;
    length = int(std::min<int64_t>(frames * 1000 / rate, INT32_MAX));
    fullLength = outLength = exact ? (frames * outRate + rate / 2) / rate : INT64_MAX;
    if (!sdl()) {
        cause = sdlError();
        return false;
    }
    stream = sdl()->SDL_NewAudioStream(AUDIO_F32SYS, Uint8(channels), rate, AUDIO_F32SYS,
                                       outChannels, outRate);
    if (!stream) {
        cause = tr("Umwandlung nicht möglich (%1)").arg(sdlError());
        return false;
    }
    return true;
}

bool ConvertingDecoder::rewind() {
    if (!started) return true;
    started = false;
    sdl()->SDL_AudioStreamClear(stream);
    produced = 0;
    sourceFrames = 0;
    outLength = fullLength;
    sourceDone = false;
    failure.clear();
    return seekStart();
}

bool ConvertingDecoder::seekTo(int64_t frame) {
    const int64_t source = std::max<int64_t>(0, frame) * sourceRate / outRate;
    if (!seekSource(source)) return false;
    sdl()->SDL_AudioStreamClear(stream);
    started = true;
    sourceFrames = source;
    produced = (source * outRate + sourceRate / 2) / sourceRate;
    outLength = fullLength;
    sourceDone = false;
    failure.clear();
    return true;
}

bool ConvertingDecoder::put(const float* data, int bytes) {
    if (sdl()->SDL_AudioStreamPut(stream, data, bytes) == 0) return true;
    failure = conversionFailed();
    return false;
}

// The converter's flush keeps back its last few milliseconds: push silence through it and cut
// at the exact length instead, or where the data ended when it ended early.
void ConvertingDecoder::endOfSource() {
    sourceDone = true;
    outLength = std::min(outLength, (sourceFrames * outRate + sourceRate / 2) / sourceRate);
    const std::vector<float> silence(size_t(sourceRate / 10 * sourceChannels), 0.0f);
    sdl()->SDL_AudioStreamPut(stream, silence.data(), int(silence.size() * sizeof(float)));
    sdl()->SDL_AudioStreamFlush(stream);
}

int ConvertingDecoder::read(float* out, int frames) {
    constexpr int frameBytes = outChannels * int(sizeof(float));
    started = true;
    int got = 0;
    for (;;) {
        const int wanted = int(std::min<int64_t>(frames - got, outLength - produced - got));
        if (wanted <= 0) break;
        const int bytes =
            sdl()->SDL_AudioStreamGet(stream, out + got * outChannels, wanted * frameBytes);
        if (bytes > 0) {
            got += bytes / frameBytes;
            continue;
        }
        if (bytes < 0) {
            failure = conversionFailed();
            return -1;
        }
        if (sourceDone) break;
        const Step step = decode(pcm);
        if (step == Step::Failed) return -1;
        const int64_t count = int64_t(pcm.size()) / sourceChannels;
        if (count > 0 && !put(pcm.data(), int(count * sourceChannels * sizeof(float)))) return -1;
        sourceFrames += count;
        if (step == Step::End) {
            if (sourceFrames == 0) {
                failure = damagedMessage(noAudioCause());
                return -1;
            }
            endOfSource();
        }
    }
    produced += got;
    return got;
}
