// Measures every format on 10-minute files of the same music: the time Open takes, and the CPU
// the player spends playing it through the sound server against mpg123 playing the MP3.
#include "audio/mediaplayer.h"
#include "measure.h"
#include "support/format_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {
constexpr int musicMs = 600000; // the files' length
constexpr int playedMs = 20000; // how much of each is played for the CPU figure

// The same ten minutes of music, a tone over pink noise, in the format.
ToneFile music(Format format) {
    FormatTone wanted;
    wanted.format = format;
    wanted.durationMs = musicMs;
    wanted.noise = true;
    return formatFile(wanted);
}

double openMs(MediaPlayer& player, const QString& path) {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        player.FileName = path;
        QElapsedTimer t;
        t.start();
        player.Open();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

double playCpuSeconds(MediaPlayer& player, const QString& path) {
    player.FileName = path;
    player.Open();
    const double start = processCpuSeconds();
    player.Play();
    QTest::qWait(playedMs);
    player.Stop();
    const double used = processCpuSeconds() - start;
    player.Close();
    return used;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QList<Format> formats{Format::Mp3,    Format::Wav16, Format::Flac,
                                Format::Vorbis, Format::Opus,  Format::M4a};
    std::vector<ToneFile> files;
    for (Format f : formats)
        files.push_back(music(f));

    MediaPlayer player;
    player.FileName = files.front().path;
    player.Open(); // the output opens once, outside the measurements
    for (int i = 0; i < formats.size(); ++i)
        std::printf(
            "RESULT open_ms_%s %.2f ms Open of a 10-minute %s file (%.1f MB), median of 7\n",
            qPrintable(formatName(formats[i])), openMs(player, files[size_t(i)].path),
            qPrintable(formatName(formats[i])),
            double(QFileInfo(files[size_t(i)].path).size()) / 1e6);
    player.Close();

    // mpg123 before and after ours, so that a change in the machine's load falls on both.
    const double before = mpg123CpuSeconds(files.front().path, playedMs);
    std::vector<double> ours;
    for (const ToneFile& file : files)
        ours.push_back(playCpuSeconds(player, file.path));
    const double theirs = (before + mpg123CpuSeconds(files.front().path, playedMs)) / 2;
    for (int i = 0; i < formats.size(); ++i)
        std::printf("RESULT cpu_ratio_%s_vs_mpg123 %.2f x CPU of our player (%.3f s) over mpg123 "
                    "-o pulse on the MP3 (%.3f s), first %d s of the same 10-minute music\n",
                    qPrintable(formatName(formats[i])), theirs > 0 ? ours[size_t(i)] / theirs : -1,
                    ours[size_t(i)], theirs, playedMs / 1000);
    return 0;
}
