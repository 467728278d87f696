// Every format the players decode, counted and heard: exact lengths, the tone at the monitor,
// gapless joins between formats, content before name, FFmpeg loaded only for the formats that
// need it, and damaged, cut, undecodable and special files that must neither hang nor crash.
#include "audio/decode/audiodecoder.h"
#include "audio/decode/ffmpegloader.h"
#include "audio/mediaplayer.h"
#include "platform/exception.h"
#include "support/format_fixtures.h"
#include "support/playinturn.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// A whole file read through the decoder the players use, as interleaved output frames.
struct Decoded {
    std::vector<float> samples; // stereo at 44.1 kHz
    QString error;              // of the open or of a read
    bool opened = false;
    bool failed = false;
    int64_t frames() const { return int64_t(samples.size()) / AudioDecoder::outChannels; }
    // One channel (0 left, 1 right) or both mixed, as a recording to measure.
    Recording channel(int which) const {
        std::vector<float> mono(static_cast<size_t>(frames()));
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = which < 0 ? (samples[2 * i] + samples[2 * i + 1]) / 2
                                : samples[2 * i + size_t(which)];
        return Recording(std::move(mono));
    }
};

std::vector<float> readToEnd(AudioDecoder& decoder, Decoded& result) {
    std::vector<float> samples;
    std::vector<float> chunk(4096 * AudioDecoder::outChannels);
    // A bound far past any fixture: a decoder that never ends fails here instead of hanging.
    for (int i = 0; i < 100000; ++i) {
        const int got = decoder.read(chunk.data(), 4096);
        if (got < 0) {
            result.failed = true;
            result.error = decoder.error();
            return samples;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * 2);
        if (got == 0 || decoder.finished()) return samples;
    }
    qWarning("the decoder never ended");
    result.failed = true;
    return samples;
}

Decoded decodeAll(const QString& path) {
    Decoded result;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path, result.error);
    result.opened = decoder != nullptr;
    if (decoder) result.samples = readToEnd(*decoder, result);
    return result;
}

int64_t outputFrames(const ToneFile& file) {
    return (file.samples * AudioDecoder::outRate + file.sampleRate / 2) / file.sampleRate;
}

ToneFile fixture(Format format, int rate, int channels, double frequency = 440,
                 int durationMs = 700) {
    FormatTone wanted;
    wanted.format = format;
    wanted.sampleRate = rate;
    wanted.channels = channels;
    wanted.frequency = frequency;
    wanted.durationMs = durationMs;
    wanted.extraSamples = 30; // lengths past the half millisecond catch a rounded-up edit list
    return formatFile(wanted);
}

// Waits for the running play's notice, then lets the output drain into the recording.
Recording recordToEnd(Recorder& rec, MediaPlayer& player) {
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    if (!notices.wait(player.Length() + 5000)) qWarning("no notice");
    const int64_t until = rec.now() + ms(500);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000)) qWarning("recorder stalled");
    return rec.recording();
}

bool ffmpegIsMapped() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
}

void addFormatRows(bool withMp3) {
    QTest::addColumn<Format>("format");
    for (Format f : allFormats())
        if (withMp3 || f != Format::Mp3) QTest::newRow(qPrintable(formatName(f))) << f;
}
} // namespace

Q_DECLARE_METATYPE(Format)

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formatsWithoutFfmpegNeverLoadIt();
    void withoutFfmpegItsFormatsAreRefusedAndTheRestPlays_data();
    void withoutFfmpegItsFormatsAreRefusedAndTheRestPlays();
    void lengthAndFramesAreExact_data();
    void lengthAndFramesAreExact();
    void rewindGivesTheSameFrames_data();
    void rewindGivesTheSameFrames();
    void toneIsHeardAtItsPitchAndSpeed_data();
    void toneIsHeardAtItsPitchAndSpeed();
    void formatsFollowEachOtherWithoutGap();
    void contentDecidesNotTheName_data();
    void contentDecidesNotTheName();
    void moreChannelsAreMixedToStereo_data();
    void moreChannelsAreMixedToStereo();
    void damagedDataIsDecodedPast_data();
    void damagedDataIsDecodedPast();
    void damagedMp3PlaysToItsEnd();
    void cutFilesPlayToWhereTheirDataEnds_data();
    void cutFilesPlayToWhereTheirDataEnds();
    void undecodableFilesGetTheSameError_data();
    void undecodableFilesGetTheSameError();
    void specialFilesAreRefusedAtOnce_data();
    void specialFilesAreRefusedAtOnce();

private:
    Recorder rec;
};

void TestFormats::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

// Runs first, before any format that needs FFmpeg: the program does not link it, and MP3, WAV,
// Ogg Vorbis and Opus play through the player without loading it.
void TestFormats::formatsWithoutFfmpegNeverLoadIt() {
    QVERIFY(!ffmpegIsMapped());
    for (Format format : {Format::Mp3, Format::Wav16, Format::Vorbis, Format::Opus}) {
        const ToneFile file = fixture(format, 44100, 2, 440, 300);
        MediaPlayer player;
        player.FileName = file.path;
        player.Open();
        player.Play();
        QSignalSpy notices(&player, &MediaPlayer::OnNotify);
        QVERIFY(notices.wait(player.Length() + 5000));
        QCOMPARE(player.Error(), 0);
    }
    QVERIFY(!ffmpegIsMapped());
}

void TestFormats::withoutFfmpegItsFormatsAreRefusedAndTheRestPlays_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("needsFfmpeg");
    QTest::newRow("M4A") << Format::M4a << true;
    QTest::newRow("FLAC") << Format::Flac << true;
    QTest::newRow("MP3") << Format::Mp3 << false;
    QTest::newRow("Opus") << Format::Opus << false;
}

// Where FFmpeg's libraries cannot be loaded, its formats get the one German wording at Open
// and the others are heard as always.
void TestFormats::withoutFfmpegItsFormatsAreRefusedAndTheRestPlays() {
    QFETCH(Format, format);
    QFETCH(bool, needsFfmpeg);
    const ToneFile file = fixture(format, 44100, 2, 660, 400);
    QTemporaryDir nowhere;
    setFfmpegFolder(nowhere.path());
    const auto restore = qScopeGuard([] { setFfmpegFolder({}); });
    MediaPlayer player;
    player.FileName = file.path;
    try {
        player.Open();
    } catch (const Exception& e) {
        QVERIFY2(needsFfmpeg, qPrintable(e.message()));
        QVERIFY2(e.message().contains(file.path) &&
                     e.message().contains("keine gültigen Audiodaten") &&
                     e.message().contains("FFmpeg"),
                 qPrintable(e.message()));
        return;
    }
    QVERIFY(!needsFfmpeg);
    const int64_t start = rec.now();
    player.Play();
    const Recording r = recordToEnd(rec, player);
    QCOMPARE(player.Error(), 0);
    const int64_t onset = r.onset(start);
    QVERIFY(onset >= 0);
    QVERIFY(r.steadyLevel(660, onset + ms(50), onset + ms(350)) > 0.4);
}

void TestFormats::lengthAndFramesAreExact_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    for (Format f : allFormats()) {
        if (f == Format::Mp3) continue; // the MP3 suites hold its lengths
        for (int rate : {44100, 48000})
            for (int channels : {1, 2})
                QTest::newRow(qPrintable(
                    QString("%1 %2 Hz %3 ch").arg(formatName(f)).arg(rate).arg(channels)))
                    << f << rate << channels;
    }
}

// Length as the player reports it, every frame the file holds and no more, and the tone from
// the very first frame (no encoder delay left in front of it).
void TestFormats::lengthAndFramesAreExact() {
    QFETCH(Format, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    const ToneFile file = fixture(format, rate, channels);
    MediaPlayer player;
    player.FileName = file.path;
    player.Open();
    QCOMPARE(player.Length(), file.lengthMs());
    const Decoded d = decodeAll(file.path);
    QVERIFY2(!d.failed, qPrintable(d.error));
    QCOMPARE(d.frames(), outputFrames(file));
    const double startRms = d.channel(-1).rms(0, ms(10));
    QVERIFY2(startRms > 0.25, qPrintable(QString("first 10 ms at RMS %1").arg(startRms)));
}

void TestFormats::rewindGivesTheSameFrames_data() {
    addFormatRows(true);
}

void TestFormats::rewindGivesTheSameFrames() {
    QFETCH(Format, format);
    const ToneFile file = fixture(format, 44100, 2, 440, 500);
    QString cause;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(file.path, cause);
    QVERIFY2(decoder, qPrintable(cause));
    Decoded first, second;
    first.samples = readToEnd(*decoder, first);
    QVERIFY(decoder->finished());
    QVERIFY(decoder->rewind());
    QVERIFY(!decoder->finished());
    second.samples = readToEnd(*decoder, second);
    QVERIFY(!first.failed && !second.failed);
    QCOMPARE(second.frames(), first.frames());
    QVERIFY(first.samples == second.samples);
}

void TestFormats::toneIsHeardAtItsPitchAndSpeed_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    for (Format f : allFormats()) {
        if (f == Format::Mp3) continue;
        QTest::newRow(qPrintable(formatName(f) + " mono 44.1 kHz")) << f << 44100 << 1;
        QTest::newRow(qPrintable(formatName(f) + " stereo 48 kHz")) << f << 48000 << 2;
    }
}

void TestFormats::toneIsHeardAtItsPitchAndSpeed() {
    QFETCH(Format, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    const ToneFile file = fixture(format, rate, channels, 880, 500);
    MediaPlayer player;
    player.FileName = file.path;
    player.Open();
    const int64_t start = rec.now();
    player.Play();
    const Recording r = recordToEnd(rec, player);
    QCOMPARE(player.Error(), 0);
    const int64_t onset = r.onset(start);
    const int64_t last = r.lastSound(start, r.size());
    QVERIFY(onset >= 0);
    // A dropout of a loaded machine lengthens what is heard; the file's sound does not.
    const double heard = r.heardMs(onset, last);
    QVERIFY2(qAbs(heard - file.lengthMs()) < 15,
             qPrintable(QString("heard %1 ms of %2").arg(heard).arg(file.lengthMs())));
    const double level = r.steadyLevel(880, onset + ms(50), last - ms(50));
    QVERIFY2(qAbs(level - 0.5) < 0.05, qPrintable(QString("level %1").arg(level)));
    QVERIFY(r.level(880.0 * rate / 44100, onset + ms(50), last - ms(50)) < 0.05 || rate == 44100);
}

// Each natural end's notice opens the next format on the same player, as the continuous
// player does: the joins must be as gapless as between two MP3s.
void TestFormats::formatsFollowEachOtherWithoutGap() {
    const QList<Format> formats = allFormats();
    std::vector<double> frequencies;
    std::vector<ToneFile> songs;
    for (int i = 0; i < formats.size(); ++i) {
        frequencies.push_back(400 + 500 * i);
        songs.push_back(fixture(formats[i], i % 2 ? 48000 : 44100, 2, frequencies.back(), 400));
    }
    MediaPlayer player;
    size_t notices = 0;
    playInTurn(this, player, songs, notices);
    const int64_t start = rec.now();
    player.Play();
    QTRY_COMPARE_WITH_TIMEOUT(notices, songs.size(), 15000);
    const int64_t until = rec.now() + ms(500);
    QTRY_VERIFY(rec.frames() > until);
    const Recording r = rec.recording();

    std::vector<int64_t> onsets;
    for (double f : frequencies) {
        onsets.push_back(r.toneOnset(f, onsets.empty() ? start : onsets.back() + ms(200)));
        QVERIFY2(onsets.back() >= 0, qPrintable(QString("%1 Hz not heard").arg(f)));
    }
    // A loaded machine may hold up one handler past the queued tail; no more.
    QStringList found;
    for (const Recording::Gap& gap : r.gapsAtJoins({onsets.begin() + 1, onsets.end()}))
        found << QString("%1 ms at %2 ms")
                     .arg(gap.ms(), 0, 'f', 1)
                     .arg(Recorder::toMs(gap.start - onsets[0]), 0, 'f', 0);
    qInfo("gaps at the joins: %s", qPrintable(found.join(", ")));
    QVERIFY2(found.size() <= 1, qPrintable(found.join(", ")));
}

void TestFormats::contentDecidesNotTheName_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("FLAC named .mp3") << Format::Flac << "flac-inside.mp3";
    QTest::newRow("MP3 named .wav") << Format::Mp3 << "mp3-inside.wav";
    QTest::newRow("WAV named .m4a") << Format::WavFloat << "wav-inside.m4a";
    QTest::newRow("M4A named .ogg") << Format::M4a << "m4a-inside.ogg";
    QTest::newRow("Opus named .flac") << Format::Opus << "opus-inside.flac";
    QTest::newRow("Vorbis named xc1.mp3") << Format::Vorbis << "xc1.mp3";
}

void TestFormats::contentDecidesNotTheName() {
    QFETCH(Format, format);
    QFETCH(QString, name);
    const ToneFile file = fixture(format, 44100, 2);
    const QString copy = renamedCopy(file.path, name);
    MediaPlayer player;
    player.FileName = copy;
    player.Open();
    QCOMPARE(player.Length(), file.lengthMs());
    const Decoded d = decodeAll(copy);
    QVERIFY2(!d.failed, qPrintable(d.error));
    QCOMPARE(d.frames(), outputFrames(file));
}

void TestFormats::moreChannelsAreMixedToStereo_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("toneChannel");
    QTest::addColumn<QString>("heard"); // "left", "right" or "both"
    for (Format f : {Format::Wav16, Format::Flac, Format::Vorbis}) {
        const QString name = formatName(f);
        QTest::newRow(qPrintable(name + " 5.1 front left")) << f << 6 << 0 << "left";
        QTest::newRow(qPrintable(name + " 5.1 front right")) << f << 6 << 1 << "right";
        QTest::newRow(qPrintable(name + " 5.1 centre")) << f << 6 << 2 << "both";
        QTest::newRow(qPrintable(name + " 5.1 rear right")) << f << 6 << 5 << "right";
    }
    QTest::newRow("wav16 4 channels rear left") << Format::Wav16 << 4 << 2 << "left";
}

// Channels in the file's own order (WAV and FLAC: front left, right, centre, LFE, rear; Vorbis
// its own) land on the side they belong to.
void TestFormats::moreChannelsAreMixedToStereo() {
    QFETCH(Format, format);
    QFETCH(int, channels);
    QFETCH(int, toneChannel);
    QFETCH(QString, heard);
    const Decoded d = decodeAll(multichannelFile(format, channels, toneChannel, 1000));
    QVERIFY2(d.opened && !d.failed, qPrintable(d.error));
    const double left = d.channel(0).steadyLevel(1000, ms(50), d.frames() - ms(50));
    const double right = d.channel(1).steadyLevel(1000, ms(50), d.frames() - ms(50));
    const QString levels = QString("left %1, right %2").arg(left).arg(right);
    if (heard == "left") QVERIFY2(left > 0.1 && right < 0.01, qPrintable(levels));
    if (heard == "right") QVERIFY2(right > 0.1 && left < 0.01, qPrintable(levels));
    if (heard == "both") QVERIFY2(left > 0.1 && qAbs(left - right) < 0.01, qPrintable(levels));
}

void TestFormats::damagedDataIsDecodedPast_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("zeros");
    for (Format f : {Format::Mp3, Format::Flac, Format::Vorbis, Format::Opus, Format::M4a}) {
        QTest::newRow(qPrintable(formatName(f) + " zeros")) << f << true;
        QTest::newRow(qPrintable(formatName(f) + " noise")) << f << false;
    }
}

// 16 KB in the middle of a 6-second file overwritten: what follows is decoded to the end.
void TestFormats::damagedDataIsDecodedPast() {
    QFETCH(Format, format);
    QFETCH(bool, zeros);
    FormatTone wanted;
    wanted.format = format;
    wanted.durationMs = 6000;
    wanted.noise = true;
    const ToneFile file = formatFile(wanted);
    const Decoded d = decodeAll(damagedCopy(file.path, 16 * 1024, zeros));
    QVERIFY2(d.opened && !d.failed, qPrintable(d.error));
    const int64_t full = outputFrames(file);
    QVERIFY2(d.frames() > full * 6 / 10 && d.frames() <= full,
             qPrintable(QString("%1 of %2 frames").arg(d.frames()).arg(full)));
    const Recording r = d.channel(-1);
    const double endLevel = r.steadyLevel(440, r.size() - ms(1000), r.size());
    QVERIFY2(endLevel > 0.3, qPrintable(QString("tone at %1 in the last second").arg(endLevel)));
}

// The song that stopped at the damage now plays on to its end, without an error and with no
// more than a short dropout.
void TestFormats::damagedMp3PlaysToItsEnd() {
    FormatTone wanted;
    wanted.format = Format::Mp3;
    wanted.durationMs = 2500;
    wanted.frequency = 660;
    const ToneFile file = formatFile(wanted);
    MediaPlayer player;
    player.FileName = damagedCopy(file.path, 16 * 1024, true);
    player.Open();
    const int64_t start = rec.now();
    player.Play();
    const Recording r = recordToEnd(rec, player);
    QCOMPARE(player.Error(), 0);
    QCOMPARE(player.Position(), player.Length());
    const int64_t onset = r.onset(start);
    const int64_t last = r.lastSound(start, r.size());
    QVERIFY(onset >= 0);
    QVERIFY2(Recorder::toMs(last - onset) > 1200,
             qPrintable(QString("heard %1 ms").arg(Recorder::toMs(last - onset))));
    QVERIFY(r.steadyLevel(660, last - ms(300), last) > 0.4);
    for (const Recording::Gap& gap : r.gaps(onset, last, 1.0))
        QVERIFY2(gap.ms() < 100, qPrintable(QString("%1 ms dropout").arg(gap.ms())));
}

void TestFormats::cutFilesPlayToWhereTheirDataEnds_data() {
    addFormatRows(true);
}

// The first 60 % of a file: it plays what is there and ends, never crashes, hangs or gives
// more frames than the whole file. Only an M4A, whose index comes last, cannot be played.
void TestFormats::cutFilesPlayToWhereTheirDataEnds() {
    QFETCH(Format, format);
    FormatTone wanted;
    wanted.format = format;
    wanted.durationMs = 2000;
    wanted.noise = true; // pages and frames of a realistic size
    const ToneFile file = formatFile(wanted);
    const QString cut = truncatedCopy(file.path, 0.6);
    const Decoded d = decodeAll(cut);
    QVERIFY(d.frames() <= outputFrames(file));

    MediaPlayer player;
    player.FileName = cut;
    try {
        player.Open();
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains("keine gültigen Audiodaten"), qPrintable(e.message()));
        QVERIFY(!d.opened);
        QCOMPARE(format, Format::M4a);
        return;
    }
    QVERIFY2(d.opened && !d.failed, qPrintable(d.error));
    QVERIFY2(d.frames() > outputFrames(file) * 4 / 10,
             qPrintable(QString("%1 frames of %2").arg(d.frames()).arg(outputFrames(file))));
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    QVERIFY(notices.wait(player.Length() + 5000));
    QVERIFY(player.Position() <= player.Length());
    if (player.Error() != 0) QVERIFY(player.ErrorMessage().contains("beschädigt"));
}

void TestFormats::undecodableFilesGetTheSameError_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("name");
    QTest::newRow("FLAC marker") << QByteArray("fLaC") << "noise.flac";
    QTest::newRow("RIFF WAVE header")
        << QByteArray("RIFF\x24\x00\x10\x00WAVEfmt ", 16) << "noise.wav";
    QTest::newRow("WAV header with a rate of 16 MHz")
        << QByteArray("RIFF\x64\x06\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x01\xf7\0"
                      "\x80\x3e\0\0\x02\0\x10\0data\x40\x06\0\0",
                      44)
        << "noise.wav";
    QTest::newRow("Ogg Vorbis page")
        << QByteArray("OggS\0\2", 6) + QByteArray(20, '\0') + QByteArray("\1\x1e\1vorbis", 9)
        << "noise.ogg";
    QTest::newRow("Opus page") << QByteArray("OggS\0\2", 6) + QByteArray(20, '\0') +
                                      QByteArray("\1\x13OpusHead", 10)
                               << "noise.opus";
    QTest::newRow("M4A box") << QByteArray("\0\0\0\x20"
                                           "ftypM4A ",
                                           12)
                             << "noise.m4a";
    QTest::newRow("ID3 tag only") << QByteArray("ID3\4\0\0\0\0\0\x10", 10) << "noise.mp3";
}

// A file that only looks like one of the formats: the one German wording for every format.
void TestFormats::undecodableFilesGetTheSameError() {
    QFETCH(QByteArray, head);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QByteArray bytes = head;
    QRandomGenerator rng(17);
    while (bytes.size() < 20000)
        bytes.append(char(rng.bounded(0xff))); // no 0xff: no MPEG frame sync by chance
    const QString path = dir.filePath(name);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    MediaPlayer player;
    player.FileName = path;
    try {
        player.Open();
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains("keine gültigen Audiodaten"), qPrintable(e.message()));
        return;
    }
    QSignalSpy notices(&player, &MediaPlayer::OnNotify);
    player.Play();
    QVERIFY(notices.wait(player.Length() + 5000));
    QVERIFY(player.Error() > 0);
    QVERIFY2(player.ErrorMessage().contains("beschädigt"), qPrintable(player.ErrorMessage()));
}

void TestFormats::specialFilesAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("/dev/zero") << "device";
    QTest::newRow("folder") << "folder";
}

// A pipe would block the open for ever and a device would feed it for ever.
void TestFormats::specialFilesAreRefusedAtOnce() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = "/dev/zero";
    if (kind == "fifo") {
        path = dir.filePath("pipe.mp3");
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    if (kind == "folder") {
        path = dir.filePath("folder.mp3");
        QVERIFY(QDir().mkdir(path));
    }
    MediaPlayer player;
    player.FileName = path;
    try {
        player.Open();
        QFAIL("Open did not raise");
    } catch (const Exception& e) {
        const QString cause = kind == "folder" ? "Ordner" : "keine gewöhnliche Datei";
        QVERIFY2(e.message().contains(path) && e.message().contains(cause),
                 qPrintable(e.message()));
    }
    QCOMPARE(player.DeviceID(), 0u);
}

MUSIK_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
