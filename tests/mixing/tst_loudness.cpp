// Loudness matching as heard at the sound server: files made at -30, -20 and -10 LUFS play at
// their player's target from the first sample, the strip shows the gain, a file that would
// clip is held under -1 dBFS, a file that starts unmeasured ramps in once measured, and the
// cache carries the measurements over a restart and past a damaged file. The unit itself needs
// only the two players.
#include "audio/mediaplayer.h"
#include "mixview.h"
#include "platform/files.h"
#include "support/loudness_fixtures.h"
#include "support/odd_fixtures.h"
#include "support/stallingfolder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <sys/stat.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
enum Side { Singles, Music };

// Starts `file`'s play on `side` and returns the frame index of the moment before.
int64_t startPlay(TfrmMusik& frm, Recorder& rec, Side side) {
    const int64_t start = rec.now();
    if (side == Singles)
        QTest::mouseClick(frm.btnPlaySieger, Qt::LeftButton);
    else
        doubleClickItem(frm.ListBox1, 0);
    return start;
}

void stopPlay(TfrmMusik& frm, Side side) {
    QTest::mouseClick(side == Singles ? frm.btnStopSiegerf : frm.btnMediaplayer2Stop,
                      Qt::LeftButton);
}

MediaPlayer* playerOf(TfrmMusik& frm, Side side) {
    return side == Singles ? frm.MediaPlayer1 : frm.MediaPlayer2;
}

const char* stripOf(Side side) {
    return side == Singles ? "Panel12" : "Panel5";
}

// The tone's steady level in dBFS, which for these sines is their loudness, per 100 ms.
std::vector<double> tonedB(const Recording& r, int64_t from, int64_t to) {
    std::vector<double> out;
    for (int64_t at = from; at + ms(100) <= to; at += ms(100))
        out.push_back(dB(r.steadyLevel(1000, at, at + ms(100))));
    return out;
}

QString levelsText(const Recording& r, int64_t from) {
    return levelsText(r, 1000, from, r.size(), true);
}
} // namespace

class TestLoudness : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsAtTheTarget_data();
    void playsAtTheTarget();
    void peakStaysUnderMinusOneDbfs();
    void unmeasuredFileRampsToTheTarget_data();
    void unmeasuredFileRampsToTheTarget();
    void matchesTwoPlayersWithoutAWindow();
    void measurementsSurviveARestart();
    void damagedCacheIsRebuiltQuietly();
    void gainIsBounded_data();
    void gainIsBounded();
    void nothingLouderThanTheCap_data();
    void nothingLouderThanTheCap();
    void awkwardCacheHoldsNothingUp_data();
    void awkwardCacheHoldsNothingUp();

private:
    Recorder rec;
};

void TestLoudness::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestLoudness::playsAtTheTarget_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("made");
    QTest::addColumn<double>("targetOrNan"); // NaN: matching off
    QTest::addColumn<QString>("text");
    const double off = std::nan("");
    QTest::newRow("single -30 to -20") << int(Singles) << -30.0 << -20.0 << "+10 dB";
    QTest::newRow("single -20 to -20") << int(Singles) << -20.0 << -20.0 << "0 dB";
    QTest::newRow("single -10 to -20")
        << int(Singles) << -10.0 << -20.0 << QString::fromUtf8("−10 dB");
    QTest::newRow("single, off") << int(Singles) << -10.0 << off << QString();
    QTest::newRow("song -30 to -18") << int(Music) << -30.0 << -18.0 << "+12 dB";
    QTest::newRow("song -10 to -25") << int(Music) << -10.0 << -25.0 << QString::fromUtf8("−15 dB");
    QTest::newRow("song, off") << int(Music) << -30.0 << off << QString();
}

void TestLoudness::playsAtTheTarget() {
    QFETCH(int, side);
    QFETCH(double, made);
    QFETCH(double, targetOrNan);
    QFETCH(QString, text);
    const std::optional<double> target =
        std::isnan(targetOrNan) ? std::nullopt : std::optional(targetOrNan);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    frm.TrackBarPlayer2->setValue(1000);
    // The other player's target is set too: each player follows its own.
    if (side == Singles)
        setMixing(frm, target, -40);
    else
        setMixing(frm, -40, target);
    const ToneFile file = loudnessTone(made, 2500);
    if (side == Singles)
        chooseSlotFile(frm.btnAuswahlSieger, file.path);
    else
        makeBackgroundList(frm, {file.path});
    QTRY_VERIFY_WITH_TIMEOUT(measurementsDone(frm), 20000);

    const int64_t start = startPlay(frm, rec, Side(side));
    QTRY_VERIFY(playerOf(frm, Side(side))->Position() > 1800);
    QCOMPARE(stripText(frm, stripOf(Side(side))), text);
    const Recording r = recordedUntil(rec, 0);
    stopPlay(frm, Side(side));
    QTRY_COMPARE(stripText(frm, stripOf(Side(side))), QString());

    const int64_t onset = r.toneOnset(1000, start, 0.01);
    QVERIFY(onset >= 0);
    // From the first note on: a measured file needs no ramp.
    const double heard = recordedLoudness(r, onset + ms(50), onset + ms(1500));
    const double expected = target.value_or(made);
    QVERIFY2(std::abs(heard - expected) < 1.0, qPrintable(levelsText(r, onset)));
}

void TestLoudness::peakStaysUnderMinusOneDbfs() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    setMixing(frm, -5, std::nullopt);
    chooseSlotFile(frm.btnAuswahlSieger, burstTone(3000).path);
    QTRY_VERIFY_WITH_TIMEOUT(measurementsDone(frm), 20000);
    const int64_t start = startPlay(frm, rec, Singles);
    QTRY_VERIFY_WITH_TIMEOUT(frm.MediaPlayer1->DeviceID() == 0, 10000);
    const Recording r = recordedUntil(rec, 300);
    const double peak = recordedPeakDb(r, start, r.size());
    // Raised to the ceiling, from about -6 dBFS, and not over it.
    QVERIFY2(peak <= -1.0 + 0.05 && peak > -2.0, qPrintable(QString::number(peak)));
    QVERIFY(recordedLoudness(r, start, r.size()) < -15);
}

void TestLoudness::unmeasuredFileRampsToTheTarget_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("made");
    QTest::addColumn<double>("target");
    // The slot's file changed after it was measured: the old measurement must not be used.
    QTest::newRow("changed single") << int(Singles) << -10.0 << -20.0;
    // Matching switched on while the song plays.
    QTest::newRow("song, switched on") << int(Music) << -30.0 << -20.0;
}

void TestLoudness::unmeasuredFileRampsToTheTarget() {
    QFETCH(int, side);
    QFETCH(double, made);
    QFETCH(double, target);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    frm.TrackBarPlayer2->setValue(1000);
    const QString path = folder.file("titel.mp3");
    // A minute, so that its measurement surely ends after it has begun to sound.
    constexpr int fileMs = 60000;
    if (side == Singles) {
        setMixing(frm, target, std::nullopt);
        // Measured as a -30 LUFS file, then replaced by one as long, of another loudness.
        QVERIFY(QFile::copy(loudnessTone(-30, fileMs).path, path));
        chooseSlotFile(frm.btnAuswahlSieger, path);
        QTRY_VERIFY_WITH_TIMEOUT(measurementsDone(frm), 20000);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(loudnessTone(made, fileMs).path, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                              QFileDevice::FileModificationTime));
    } else {
        QVERIFY(QFile::copy(loudnessTone(made, fileMs).path, path));
        makeBackgroundList(frm, {path});
    }
    const int64_t start = startPlay(frm, rec, Side(side));
    QTRY_VERIFY(playerOf(frm, Side(side))->Position() > 300);
    if (side == Music) setMixing(frm, std::nullopt, target);
    QTRY_VERIFY_WITH_TIMEOUT(playerOf(frm, Side(side))->Position() > 4500, 10000);
    // The measurement yields to the machine's other work: on a busy one it comes later, and
    // the ramp is judged from whenever it came, to the end of the ramp after it.
    QTRY_VERIFY_WITH_TIMEOUT(!stripText(frm, stripOf(Side(side))).isEmpty(), 40000);
    const Recording r = recordedUntil(rec, LoudnessMatching::rampMs + 1000);
    stopPlay(frm, Side(side));

    const int64_t onset = r.toneOnset(1000, start, 0.01);
    QVERIFY(onset >= 0);
    const QString levels = levelsText(r, onset);
    // Its own level until measured, the target at the end, and a ramp between, not a jump.
    const std::vector<double> steps = tonedB(r, onset + ms(20), r.size());
    QVERIFY2(std::abs(dB(r.steadyLevel(1000, onset + ms(20), onset + ms(200))) - made) < 1.0,
             qPrintable(levels));
    QVERIFY2(std::abs(recordedLoudness(r, r.size() - ms(600), r.size()) - target) < 1.0,
             qPrintable(levels));
    const double rising = made < target ? 1 : -1;
    const auto moved = std::find_if(steps.begin(), steps.end(),
                                    [&](double level) { return (level - made) * rising > 1.0; });
    const auto arrived = std::find_if(steps.begin(), steps.end(),
                                      [&](double level) { return std::abs(level - target) < 1.0; });
    QVERIFY2(moved != steps.end() && arrived - moved >= 5, qPrintable(levels));
}

// Given the players, a target and the files, it sets the gain and tells it for the caption of
// the play; at the play's end it tells that nothing is to be shown.
void TestLoudness::matchesTwoPlayersWithoutAWindow() {
    ProgramFolder folder;
    const QString path = loudnessTone(-30, 2500).path;
    MediaPlayer titles, music;
    LoudnessMatching matching(folder.path(), &titles, &music, nullptr);
    matching.setTargets(-20, std::nullopt);
    matching.setFiles(LoudnessMatching::Titles, [path] { return QStringList{path}; });
    QTRY_VERIFY_WITH_TIMEOUT(matching.cacheReady() && matching.meter().idle(), 20000);
    QSignalSpy shown(&matching, &LoudnessMatching::gainShown);
    titles.FileName = path;
    titles.SourceCaption = "Siegerfanfare";
    titles.Open();
    titles.Play();
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), (QVariantList{"Siegerfanfare", "+10 dB"}));
    titles.Stop();
    QTRY_COMPARE(shown.last(), (QVariantList{"Siegerfanfare", QString()}));
    // The music's target is off: its play is not matched and shows nothing.
    music.FileName = path;
    music.SourceCaption = "Hintergrund Musik";
    music.Open();
    music.Play();
    QTRY_COMPARE(shown.last(), (QVariantList{"Hintergrund Musik", QString()}));
    music.Stop();
    titles.Close();
    music.Close();
    QVERIFY(matching.meter().idle());
}

void TestLoudness::measurementsSurviveARestart() {
    ProgramFolder folder;
    const QString path = loudnessTone(-30, 2500).path;
    {
        TfrmMusik frm;
        frm.show();
        setMixing(frm, -20, std::nullopt);
        chooseSlotFile(frm.btnAuswahlSieger, path);
        QTRY_VERIFY_WITH_TIMEOUT(measurementsDone(frm), 20000);
        frm.close();
    }
    QVERIFY(folder.read("lautheit.dat").contains(path.toUtf8()));

    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    QCOMPARE(frm.SiegerFileName, path);
    // Read on a thread of its own; an operator's first press comes later than this.
    QTRY_VERIFY(frm.findChild<LoudnessMatching*>()->cacheReady());
    QSignalSpy measured(&meterOf(frm), &LoudnessMeter::measured);
    const int64_t start = startPlay(frm, rec, Singles);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 1500);
    QCOMPARE(stripText(frm, "Panel12"), QString("+10 dB"));
    const Recording r = recordedUntil(rec, 0);
    stopPlay(frm, Singles);
    QVERIFY(measurementsDone(frm));
    QCOMPARE(measured.count(), 0);
    const int64_t onset = r.toneOnset(1000, start, 0.01);
    QVERIFY(onset >= 0);
    const double heard = recordedLoudness(r, onset + ms(50), onset + ms(1200));
    QVERIFY2(std::abs(heard + 20) < 1.0, qPrintable(levelsText(r, onset)));
}

void TestLoudness::damagedCacheIsRebuiltQuietly() {
    ProgramFolder folder;
    const QString path = loudnessTone(-20, 1000).path;
    folder.write("hufklang.INI",
                 "[Musik]\r\nSieger=" + path.toUtf8() + "\r\nLautheitEinzeltitel=-23\r\n");
    folder.write("lautheit.dat", QByteArray("\x7f"
                                            "ELF\x02\x01\x01\0\0\0garbage\n\n\t\t\t",
                                            20));
    NoModalGuard guard;
    {
        TfrmMusik frm;
        frm.show();
        QTRY_VERIFY_WITH_TIMEOUT(
            measurementsDone(frm) && folder.read("lautheit.dat").contains(path.toUtf8()), 20000);
    }
    QCOMPARE(guard.seen, QString());
    QVERIFY(folder.read("lautheit.dat").startsWith("Hufklang Lautheit 1\n"));
}

void TestLoudness::gainIsBounded_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("gain");
    const double inf = HUGE_VAL, nan = std::nan("");
    QTest::newRow("down") << -20.0 << -10.0 << -8.0 << -10.0;
    QTest::newRow("held by the peak") << -10.0 << -30.0 << -6.0 << 5.0;
    QTest::newRow("quiet file, capped") << -5.0 << -40.0 << -40.0 << maxMatchingGainDb;
    QTest::newRow("silent file") << -14.0 << -inf << -inf << 0.0;
    QTest::newRow("loudness no file has") << -14.0 << -100.0 << -100.0 << 0.0;
    QTest::newRow("peak no file has") << -14.0 << -20.0 << -1e9 << 0.0;
    QTest::newRow("NaN loudness") << -14.0 << nan << -3.0 << 0.0;
    QTest::newRow("NaN target") << nan << -20.0 << -3.0 << 0.0;
}

void TestLoudness::gainIsBounded() {
    QFETCH(double, target);
    QFETCH(double, lufs);
    QFETCH(double, peak);
    QFETCH(double, gain);
    QCOMPARE(matchingGain(target, {lufs, peak}), gain);
}

void TestLoudness::nothingLouderThanTheCap_data() {
    QTest::addColumn<double>("made");
    QTest::addColumn<QByteArray>("cached"); // loudness and peak in the cache's line, or none
    // The line says -100 LUFS: believed, it would raise the file by 95 dB.
    QTest::newRow("hostile cache line") << -30.0 << QByteArray("-100.000\t-100.000");
    QTest::newRow("non-finite cache line") << -30.0 << QByteArray("nan\tinf");
    QTest::newRow("quiet file, measured") << -40.0 << QByteArray();
}

void TestLoudness::nothingLouderThanTheCap() {
    QFETCH(double, made);
    QFETCH(QByteArray, cached);
    ProgramFolder folder;
    const QString path = loudnessTone(made, 2500).path;
    folder.write("hufklang.INI",
                 "[Musik]\r\nSieger=" + path.toUtf8() + "\r\nLautheitEinzeltitel=-5\r\n");
    if (!cached.isEmpty()) {
        const FileStamp stamp = FileStamp::of(path);
        folder.write("lautheit.dat", "Hufklang Lautheit 1\n" + QByteArray::number(stamp.size) +
                                         '\t' + QByteArray::number(stamp.modifiedMs) + '\t' +
                                         cached + '\t' + path.toUtf8() + '\n');
    }
    TfrmMusik frm;
    frm.show();
    frm.TrackBarPlayer1->setValue(1000);
    // A damaged entry is dropped and its file measured again.
    QTRY_VERIFY_WITH_TIMEOUT(
        folder.exists("lautheit.dat") && folder.read("lautheit.dat").contains(path.toUtf8()) &&
            (cached.isEmpty() || !folder.read("lautheit.dat").contains(cached)),
        20000);
    const int64_t start = startPlay(frm, rec, Singles);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 1800);
    QCOMPARE(stripText(frm, "Panel12"), QString("+12 dB"));
    const Recording r = recordedUntil(rec, 0);
    stopPlay(frm, Singles);
    const int64_t onset = r.toneOnset(1000, start, 0.01);
    QVERIFY(onset >= 0);
    const double heard = recordedLoudness(r, onset + ms(50), onset + ms(1500));
    QVERIFY2(std::abs(heard - (made + maxMatchingGainDb)) < 1.0, qPrintable(levelsText(r, onset)));
    QVERIFY(recordedPeakDb(r, start, r.size()) < made + maxMatchingGainDb + 1.0);
}

void TestLoudness::awkwardCacheHoldsNothingUp_data() {
    QTest::addColumn<QString>("thing");
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("on a disk that stalls") << "stalled";
    QTest::newRow("larger than any cache") << "huge";
}

// A cache file that never answers, never ends, stalls or is huge: the window opens at once,
// the slot plays, and its file is measured and matched as soon as the cache has been given up.
void TestLoudness::awkwardCacheHoldsNothingUp() {
    QFETCH(QString, thing);
    ProgramFolder folder;
    StallingFolder stick;
    const QString cache = folder.file("lautheit.dat");
    const ToneFile file = loudnessTone(-20, 20000);
    folder.write("hufklang.INI",
                 "[Musik]\r\nSieger=" + file.path.toUtf8() + "\r\nLautheitEinzeltitel=-14\r\n");
    std::thread unblock;
    if (thing == "fifo") {
        QCOMPARE(makeFifo(folder.path().chopped(1), "lautheit.dat"), cache);
        // Were it read at the start, this writer ends the wait after five seconds.
        unblock = std::thread([cache] {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const int fd = ::open(QFile::encodeName(cache).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    } else if (thing == "/dev/zero") {
        QVERIFY(QFile::link("/dev/zero", cache));
    } else if (thing == "stalled") {
        if (!stick.mounted()) QSKIP("no FUSE here");
        QVERIFY(QFile::link(stick.stalledName("lautheit.dat"), cache));
        stick.releaseAfter(5000);
    } else {
        // Valid lines, more than the cache may hold.
        QByteArray huge = "Hufklang Lautheit 1\n";
        const QByteArray line = "1000\t1700000000000\t-20.000\t-1.000\t/musik/titel-";
        for (int i = 0; huge.size() <= LoudnessCache::maxBytes; ++i)
            huge += line + QByteArray::number(i) + ".mp3\n";
        folder.write("lautheit.dat", huge);
    }
    QElapsedTimer shown;
    shown.start();
    auto frm = std::make_unique<TfrmMusik>();
    frm->show();
    frm->TrackBarPlayer1->setValue(1000);
    QTest::mouseClick(frm->btnPlaySieger, Qt::LeftButton);
    const qint64 took = shown.elapsed();
    QVERIFY2(took < 3000, qPrintable(QString::number(took) + " ms"));
    QVERIFY(frm->MediaPlayer1->DeviceID() != 0);
    if (thing != "stalled") {
        QTRY_COMPARE_WITH_TIMEOUT(stripText(*frm, "Panel12"), QString::fromUtf8("+6 dB"), 20000);
    }
    stopPlay(*frm, Singles);
    frm.reset();
    if (unblock.joinable()) unblock.join();
    struct stat st {};
    if (thing == "fifo")
        QVERIFY(::stat(QFile::encodeName(cache).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    if (thing == "/dev/zero") QVERIFY(::stat("/dev/zero", &st) == 0 && S_ISCHR(st.st_mode));
    if (thing == "huge") {
        const QByteArray rebuilt = folder.read("lautheit.dat");
        QVERIFY(rebuilt.size() < 4096 && rebuilt.contains(file.path.toUtf8()));
    }
}

MUSIK_TEST_MAIN(TestLoudness)
#include "tst_loudness.moc"
