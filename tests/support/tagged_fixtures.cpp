// Tagged fixtures: sox makes the tone, lame, ffmpeg, flac or oggenc encode and tag it.
#include "support/tagged_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {
void run(const QString& program, const QStringList& args) {
    QProcess p;
    // The encoders read non-ASCII tags through the locale; under "C" they drop them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
               p.readAll().constData());
}

QStringList lameTags(const ToneTags& t) {
    QStringList args;
    if (!t.title.isEmpty()) args << "--tt" << t.title;
    if (!t.artist.isEmpty()) args << "--ta" << t.artist;
    if (!t.composer.isEmpty())
        args << "--tv"
             << "TCOM=" + t.composer;
    if (t.v1Only) args << "--id3v1-only";
    return args;
}

QStringList ffmpegTags(const ToneTags& t) {
    QStringList args;
    if (!t.title.isEmpty())
        args << "-metadata"
             << "title=" + t.title;
    if (!t.artist.isEmpty())
        args << "-metadata"
             << "artist=" + t.artist;
    if (!t.composer.isEmpty())
        args << "-metadata"
             << "composer=" + t.composer;
    return args << "-id3v2_version" << QString::number(t.ffmpegId3v2);
}

QStringList vorbisComments(const ToneTags& t, const char* option) {
    QStringList args;
    if (!t.title.isEmpty()) args << option << "TITLE=" + t.title;
    if (!t.artist.isEmpty()) args << option << "ARTIST=" + t.artist;
    if (!t.composer.isEmpty()) args << option << "COMPOSER=" + t.composer;
    return args;
}
} // namespace

void makeTaggedTone(const QString& path, double frequency, int durationMs, const ToneTags& tags) {
    QTemporaryDir work;
    const QString wav = work.filePath("tone.wav");
    run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                QString::number(durationMs / 1000.0, 'f', 3), "sine", QString::number(frequency),
                "vol", "0.5"});
    if (path.endsWith(".mp3") && tags.ffmpegId3v2)
        run("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav, "-b:a", "128k"} +
                          ffmpegTags(tags) + QStringList{path});
    else if (path.endsWith(".mp3"))
        run("lame", QStringList{"--quiet", "-b", "128"} + lameTags(tags) + QStringList{wav, path});
    else if (path.endsWith(".flac"))
        run("flac",
            QStringList{"-s", "-f"} + vorbisComments(tags, "-T") + QStringList{wav, "-o", path});
    else if (path.endsWith(".ogg"))
        run("oggenc",
            QStringList{"-Q"} + vorbisComments(tags, "-c") + QStringList{wav, "-o", path});
    else
        qFatal("no tagged fixture for %s", qPrintable(path));
}
