// Format fixtures: sox makes an exact-length source, each format's own encoder turns it into
// the file; copies with damage are made from any fixture.
#include "support/format_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>

namespace {
QString fixturePath(const QString& name) {
    return QDir(fixtureFolder()).filePath(name);
}

// sox's sample format options for a WAV of the format; 16-bit for the encoders' sources.
QStringList wavOptions(Format format) {
    switch (format) {
    case Format::Wav24:
        return {"-b", "24", "-e", "signed-integer"};
    case Format::Wav32:
        return {"-b", "32", "-e", "signed-integer"};
    case Format::WavFloat:
        return {"-b", "32", "-e", "floating-point"};
    default:
        return {"-b", "16", "-e", "signed-integer"};
    }
}

// Turns the WAV source into `target` in the format.
void encode(Format format, const QString& wav, const QString& target) {
    switch (format) {
    case Format::Mp3:
        runTool("lame", {"--quiet", "-b", "128", wav, target});
        break;
    case Format::Flac:
        runTool("flac", {"-s", "-f", "-o", target, wav});
        break;
    case Format::Vorbis:
        runTool("oggenc", {"-Q", "-o", target, wav});
        break;
    case Format::Opus:
        runTool("opusenc", {"--quiet", wav, target});
        break;
    case Format::M4a:
        runTool("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-c:a", "aac", target});
        break;
    default:
        QFile::remove(target);
        if (!QFile::rename(wav, target)) qFatal("cannot rename %s", qPrintable(wav));
    }
}

QString extension(Format format) {
    switch (format) {
    case Format::Mp3:
        return "mp3";
    case Format::Flac:
        return "flac";
    case Format::Vorbis:
        return "ogg";
    case Format::Opus:
        return "opus";
    case Format::M4a:
        return "m4a";
    default:
        return "wav";
    }
}

QByteArray readAll(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return in.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
} // namespace

QString formatName(Format format) {
    static const char* const names[] = {"mp3",  "wav16",  "wav24", "wav32", "wavfloat",
                                        "flac", "vorbis", "opus",  "m4a"};
    return names[int(format)];
}

QList<Format> allFormats() {
    return {Format::Mp3,  Format::Wav16,  Format::Wav24, Format::Wav32, Format::WavFloat,
            Format::Flac, Format::Vorbis, Format::Opus,  Format::M4a};
}

ToneFile formatFile(const FormatTone& wanted) {
    static QMap<QString, ToneFile> cache;
    const int64_t samples =
        int64_t(wanted.durationMs) * wanted.sampleRate / 1000 + wanted.extraSamples;
    const QString name = QString("%1_%2hz_%3s_%4_%5ch_%6a%7")
                             .arg(formatName(wanted.format))
                             .arg(wanted.frequency)
                             .arg(samples)
                             .arg(wanted.sampleRate)
                             .arg(wanted.channels)
                             .arg(wanted.amplitude)
                             .arg(wanted.noise ? "_noise" : "");
    if (cache.contains(name)) return cache[name];
    const QString wav = fixturePath(name + "_source.wav");
    const QString target = fixturePath(name + "." + extension(wanted.format));
    const QStringList head{"-r", QString::number(wanted.sampleRate), "-c",
                           QString::number(wanted.channels), "-n"};
    const QString length = QString("%1s").arg(samples);
    const QStringList sine{"synth", length,
                           "sine",  QString::number(wanted.frequency),
                           "vol",   QString::number(wanted.amplitude)};
    if (!wanted.noise) {
        runTool("sox", head + wavOptions(wanted.format) + QStringList{wav} + sine);
    } else {
        const QString tone = fixturePath(name + "_tone.wav");
        const QString noise = fixturePath(name + "_noise.wav");
        runTool("sox", head + wavOptions(Format::Wav16) + QStringList{tone} + sine);
        runTool("sox", head + wavOptions(Format::Wav16) +
                           QStringList{noise, "synth", length, "pinknoise", "vol", "0.3"});
        runTool("sox", {"-m", "-v", "1", tone, "-v", "1", noise, wav});
        QFile::remove(tone);
        QFile::remove(noise);
    }
    encode(wanted.format, wav, target);
    QFile::remove(wav);
    ToneFile file{target, samples, wanted.sampleRate, wanted.channels};
    if (wanted.format == Format::Opus) {
        file.samples = (samples * 48000 + wanted.sampleRate - 1) / wanted.sampleRate;
        file.sampleRate = 48000;
    }
    return cache[name] = file;
}

QString multichannelFile(Format format, int channels, int toneChannel, double frequency) {
    const QString name = QString("%1_%2ch_tone%3_%4hz")
                             .arg(formatName(format))
                             .arg(channels)
                             .arg(toneChannel)
                             .arg(frequency);
    const QString target = fixturePath(name + "." + extension(format));
    if (QFile::exists(target)) return target;
    QStringList parts;
    const QString silent = fixturePath(name + "_silent.wav");
    const QString tone = fixturePath(name + "_tone.wav");
    runTool("sox", {"-r", "44100", "-c", "1", "-n", "-b", "16", silent, "trim", "0", "22050s"});
    runTool("sox", {"-r", "44100", "-c", "1", "-n", "-b", "16", tone, "synth", "22050s", "sine",
                    QString::number(frequency), "vol", "0.5"});
    QStringList args{"-M"};
    for (int c = 0; c < channels; ++c)
        args << (c == toneChannel ? tone : silent);
    const QString wav = fixturePath(name + "_source.wav");
    runTool("sox", args << wav);
    encode(format, wav, target);
    QFile::remove(wav);
    QFile::remove(silent);
    QFile::remove(tone);
    return target;
}

QString renamedCopy(const QString& path, const QString& name) {
    const QString copy = fixturePath(name);
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) qFatal("cannot copy %s", qPrintable(path));
    return copy;
}

QString truncatedCopy(const QString& path, double fraction) {
    const QFileInfo info(path);
    const QString copy =
        fixturePath(QString("%1_cut%2.%3").arg(info.baseName()).arg(fraction).arg(info.suffix()));
    const QByteArray bytes = readAll(path);
    writeAll(copy, bytes.left(qsizetype(bytes.size() * fraction)));
    return copy;
}

QString damagedCopy(const QString& path, qint64 bytes, bool zeros) {
    const QFileInfo info(path);
    const QString copy = fixturePath(QString("%1_%2%3.%4")
                                         .arg(info.baseName(), zeros ? "zeros" : "noise")
                                         .arg(bytes)
                                         .arg(info.suffix()));
    QByteArray data = readAll(path);
    const qsizetype from = std::max<qsizetype>(0, data.size() / 2 - bytes / 2);
    QRandomGenerator rng(4711);
    for (qsizetype i = from; i < std::min<qsizetype>(data.size(), from + bytes); ++i)
        data[i] = zeros ? char(0) : char(rng.bounded(256));
    writeAll(copy, data);
    return copy;
}
