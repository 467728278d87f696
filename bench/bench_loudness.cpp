// Measures loudness measurement: seconds of audio measured per second of wall time for a
// 10-minute MP3 of pink noise, beside the decoding alone as its reference.
#include "audio/decode/audiodecoder.h"
#include "audio/loudnessmeter.h"
#include "support/audio_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

namespace {
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Ten copies of a minute of pink noise, frame after frame: music-like content for the decoder,
// without ten minutes of encoding.
QString tenMinutes() {
    const QDir dir(fixtureFolder());
    const QString wav = dir.filePath("pink.wav"), minute = dir.filePath("pink.mp3");
    const QString path = dir.filePath("pink_10min.mp3");
    if (!run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "60", "pinknoise",
                     "vol", "0.3"}) ||
        !run("lame", {"--quiet", "-t", "-b", "192", wav, minute}))
        return {};
    QFile in(minute), out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return {};
    const QByteArray bytes = in.readAll();
    for (int i = 0; i < 10; ++i)
        out.write(bytes);
    return path;
}

double decodeSeconds(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QString cause;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path, cause);
    if (!decoder) return -1;
    std::vector<float> chunk(4096 * AudioDecoder::outChannels);
    while (decoder->read(chunk.data(), 4096) > 0 && !decoder->finished()) {
    }
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = tenMinutes();
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot make the 10-minute file\n");
        return 1;
    }
    const double audio = 600;
    const double decoding = decodeSeconds(path);
    QElapsedTimer timer;
    timer.start();
    QString cause;
    if (!measureLoudness(path, cause)) {
        std::fprintf(stderr, "measuring failed: %s\n", qPrintable(cause));
        return 1;
    }
    const double measuring = double(timer.nsecsElapsed()) / 1e9;
    std::printf("RESULT loudness_x_realtime %.0f x seconds of audio measured per second, "
                "integrated loudness and true peak of a 10-minute MP3 (%.2f s; goal >= 50)\n",
                audio / measuring, measuring);
    std::printf("RESULT loudness_decode_x_realtime %.0f x the same file decoded alone, the "
                "reference (%.2f s)\n",
                audio / decoding, decoding);
    return 0;
}
