// Tone fixtures: sox makes the exact-length source, lame encodes it, and a small MPEG header
// walk counts the frames of untagged files.
#include "support/audio_fixtures.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {
QTemporaryDir& folder() {
    static QTemporaryDir dir(QDir::tempPath() + "/hufklang-fixtures-XXXXXX");
    return dir;
}

// Counts MPEG audio frames after any ID3v2 tag; a Xing/Info frame is not counted.
int64_t countFrames(const QByteArray& data, int* samplesPerFrame) {
    static const int bitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int rates[3][3] = {
        {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype pos = 0;
    if (data.startsWith("ID3") && data.size() > 10)
        pos = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    int64_t frames = 0;
    while (pos + 4 <= data.size()) {
        if (b[pos] != 0xff || (b[pos + 1] & 0xe0) != 0xe0) break;
        const int version = (b[pos + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int bitrateIndex = b[pos + 2] >> 4;
        const int rateIndex = (b[pos + 2] >> 2) & 3;
        const int padding = (b[pos + 2] >> 1) & 1;
        if (version == 1 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) break;
        const bool mpeg1 = version == 3;
        const int rate = rates[mpeg1 ? 0 : version == 2 ? 1 : 2][rateIndex];
        const int bitrate = bitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
        const int size = (mpeg1 ? 144 : 72) * bitrate / rate + padding;
        *samplesPerFrame = mpeg1 ? 1152 : 576;
        const QByteArray head = data.mid(pos + 4, 40);
        if (frames > 0 || (!head.contains("Xing") && !head.contains("Info"))) ++frames;
        pos += size;
    }
    return frames;
}

QString key(const ToneSpec& s) {
    return QString("tone_%1hz_%2ms_%3_%4ch_%5_%6_%7a_%8k")
        .arg(s.frequency)
        .arg(s.durationMs)
        .arg(s.sampleRate)
        .arg(s.channels)
        .arg(s.encoding == Encoding::Cbr   ? "cbr"
             : s.encoding == Encoding::Vbr ? "vbr"
                                           : "abr")
        .arg(s.lameTag ? "tag" : "notag")
        .arg(s.amplitude)
        .arg(s.bitrate);
}

ToneFile describe(const QString& path, const ToneSpec& spec, int64_t taggedSamples) {
    ToneFile f{path, taggedSamples, spec.sampleRate, spec.channels};
    if (!spec.lameTag) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
        int perFrame = 1152;
        f.samples = countFrames(file.readAll(), &perFrame) * perFrame;
    }
    return f;
}
} // namespace

QString fixtureFolder() {
    return folder().path();
}

ToneFile toneFile(const ToneSpec& spec) {
    static QMap<QString, ToneFile> cache;
    const QString name = key(spec);
    if (cache.contains(name)) return cache[name];
    const QString wav = folder().filePath(name + ".wav");
    const QString mp3 = folder().filePath(name + ".mp3");
    const int64_t samples = int64_t(spec.durationMs) * spec.sampleRate / 1000;
    runTool("sox", {"-r", QString::number(spec.sampleRate), "-c", QString::number(spec.channels),
                    "-n", "-b", "16", wav, "synth", QString("%1s").arg(samples), "sine",
                    QString::number(spec.frequency), "vol", QString::number(spec.amplitude)});
    QStringList lame{"--quiet", "--resample", QString::number(spec.sampleRate / 1000.0)};
    lame << "-m" << (spec.channels == 1 ? "m" : "j");
    if (spec.encoding == Encoding::Cbr) lame << "-b" << QString::number(spec.bitrate);
    if (spec.encoding == Encoding::Vbr)
        lame << "-V"
             << "4";
    if (spec.encoding == Encoding::Abr) lame << "--abr" << QString::number(spec.bitrate);
    if (!spec.lameTag) lame << "-t";
    lame << wav << mp3;
    runTool("lame", lame);
    QFile::remove(wav);
    return cache[name] = describe(mp3, spec, samples);
}

ToneFile repeatedToneFile(const ToneSpec& spec, int copies) {
    ToneSpec untagged = spec;
    untagged.lameTag = false;
    const ToneFile one = toneFile(untagged);
    const QString path = folder().filePath(key(spec) + QString("_x%1.mp3").arg(copies));
    if (!QFile::exists(path)) {
        QFile in(one.path);
        QFile out(path);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        const QByteArray bytes = in.readAll();
        for (int i = 0; i < copies; ++i)
            out.write(bytes);
    }
    return ToneFile{path, one.samples * copies, one.sampleRate, one.channels};
}

QString corruptMp3File() {
    const QString path = folder().filePath("corrupt.mp3");
    if (!QFile::exists(path)) {
        QFile in(toneFile({}).path);
        if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read fixture");
        QByteArray bytes = in.readAll();
        // Noise without 0xff bytes, so that no false frame sync can turn up.
        QRandomGenerator rng(4711);
        for (qsizetype i = 4; i < bytes.size(); ++i)
            bytes[i] = char(rng.bounded(0xff));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        out.write(bytes);
    }
    return path;
}

QString notMp3File() {
    const QString path = folder().filePath("not-an-mp3.mp3");
    if (!QFile::exists(path)) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        out.write("Dies ist keine Musik, sondern eine Textdatei.\r\n");
    }
    return path;
}

ToneFile tone(double frequency, int durationMs) {
    return tone(frequency, durationMs, ToneSpec().amplitude);
}

ToneFile tone(double frequency, int durationMs, double amplitude, int sampleRate, int channels) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = durationMs;
    spec.amplitude = amplitude;
    spec.sampleRate = sampleRate;
    spec.channels = channels;
    return toneFile(spec);
}

void writeWav(const QString& path, const std::vector<int16_t>& mono) {
    const quint32 rate = 44100, frameBytes = 4, data = quint32(mono.size()) * frameBytes;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << rate << rate * frameBytes
        << quint16(frameBytes) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    for (int16_t sample : mono)
        out << qint16(sample) << qint16(sample);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
               p.readAll().constData());
}
