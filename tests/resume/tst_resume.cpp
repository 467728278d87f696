// Back on air after a crash: the real program killed with SIGKILL at the moments that matter,
// then started again in the same folder. The restart shows the list that played with its song
// selected and plays nothing; "Weiter" continues the song where it broke off, heard at the
// monitor (each second of a song is its own tone); the play log gains the rows that were lost;
// the banner's sentence is read whole, however long the songs' names.
#include "app/musik.h"
#include "app/resumebanner.h"
#include "audio/mediaplayer.h"
#include "platform/signals.h"
#include "playlog/playlog.h"
#include "playlog/playlogrow.h"
#include "resume/journal.h"
#include "resume/offer.h"
#include "resume/showjournal.h"
#include "support/audio_fixtures.h"
#include "support/offlinewindow.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace {
constexpr int secondsPerSong = 12;

// Second `k` of song `song` sounds at its own frequency, so a short window tells both.
double frequencyOf(int song, int second) {
    return 300 + 1000.0 * song + 60.0 * second;
}

// A 16-bit stereo WAV whose tone steps every second; `seconds` long.
void writeSteppedSong(const QString& path, int song, int seconds) {
    const int rate = 44100;
    std::vector<int16_t> samples(size_t(rate) * size_t(seconds));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        phase += 2 * M_PI * frequencyOf(song, int(i / rate)) / rate;
        samples[i] = int16_t(std::lround(0.4 * 32767 * std::sin(phase)));
    }
    writeWav(path, samples);
}

// Three songs in the background list (the first one short, for the advance), two in the break
// list, and a jingle on "Einritt".
void prepareShow(const ProgramFolder& folder) {
    writeSteppedSong(folder.file("b0.wav"), 0, 5);
    for (int s = 1; s < 3; ++s)
        writeSteppedSong(folder.file(QString("b%1.wav").arg(s)), s, secondsPerSong);
    for (int s = 3; s < 5; ++s)
        writeSteppedSong(folder.file(QString("p%1.wav").arg(s)), s, secondsPerSong);
    writeSteppedSong(folder.file("jingle.wav"), 7, 8);
    const QByteArray f = folder.path().toUtf8();
    folder.write("bg.ls", f + "b0.wav\r\n" + f + "b1.wav\r\n" + f + "b2.wav\r\n");
    folder.write("br.ls", f + "p3.wav\r\n" + f + "p4.wav\r\n");
    folder.write("hufklang.INI", "[Musik]\r\nEroeffnung=\r\nEinritt=" + f +
                                     "jingle.wav\r\nSieger=\r\nEhrenrunde=\r\nVolumen2=700\r\n"
                                     "Volumen1=600\r\nHintergrundFileName=" +
                                     f + "bg.ls\r\nPausenFileName=" + f +
                                     "br.ls\r\nBeendenNachfragen=0\r\n");
}

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Child mode: the window in `folder`, brought to `moment`, which it announces with the
// music's position on stdout; then it runs until killed.
[[noreturn]] void runUntilKilled(const QString& folder, const QString& moment) {
    Application::setExeName(folder + "hufklang");
    catchTerminationSignals();
    auto* frm = new TfrmMusik;
    frm->show();
    auto ready = [frm] { say("ready " + QByteArray::number(frm->MediaPlayer2->Position())); };
    auto when = [](std::function<bool()> done, std::function<void()> then) {
        auto* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, [t, done, then] {
            if (!done()) return;
            t->deleteLater();
            then();
        });
        t->start(20);
    };
    auto playing = [frm](int ms) {
        return [frm, ms] { return frm->MediaPlayer2->Position() > ms; };
    };
    // The journal is written every few seconds, so a crash loses what played since; the kill
    // comes once the journal on disk holds what sounds, or the moment's rows would be a race.
    auto journaled = [folder, frm] {
        QFile file(folder + ShowJournal::fileName);
        QString why;
        const std::optional<JournalEntry> e =
            file.open(QIODevice::ReadOnly) ? decodeJournal(file.readAll(), why) : std::nullopt;
        return e && (!frm->AutoWeiter || e->songHeardMs > 0) &&
               (frm->MediaPlayer1->DeviceID() == 0 || e->singleHeardMs > 0);
    };
    if (moment == "background" || moment == "jingle" || moment == "load" || moment == "advance") {
        frm->ListBox1->selectIndex(moment == "advance" ? 0 : 1);
        frm->btnMediaPlayer2Start->click();
    } else if (moment == "break") {
        frm->btnMediaPlayer2PausenMusikStart->click();
    } else if (moment == "weiter") {
        frm->findChild<QPushButton*>("btnWeiter")->click();
    }
    closeWindowOnSignals(frm);
    if (moment == "nothing") {
        QTimer::singleShot(300, ready);
    } else if (moment == "advance") {
        // A fifth of a second into the next song: the ended song's row is handed to the play
        // log's writer at once but reaches the disk a moment later.
        when(
            [frm] {
                return frm->MediaPlayer2->SourceName.endsWith("b1.wav") &&
                       frm->MediaPlayer2->Position() > 200;
            },
            ready);
    } else if (moment == "jingle") {
        when(playing(2500), [frm, when, journaled, ready] {
            frm->btnPlayEinritt->click();
            QTimer::singleShot(1500, [when, journaled, ready] { when(journaled, ready); });
        });
    } else if (moment == "load") {
        when(playing(3500), [frm, when, journaled, ready] {
            QTimer::singleShot(300, [when, journaled, ready] { when(journaled, ready); });
            frm->Listeladen1->trigger(); // its dialog stays open until the kill
        });
    } else if (moment == "weiter") {
        QTimer::singleShot(1000, ready);
    } else {
        when([playing, journaled] { return playing(3500)() && journaled(); }, ready);
    }
    QApplication::exec();
    delete frm;
    std::exit(0);
}

// Runs the child to `moment` and kills it there; the music's position it announced.
int killAt(const ProgramFolder& folder, const QString& moment) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--show", folder.path(), moment});
    if (!child.waitForStarted()) return -1;
    for (int i = 0; i < 300 && !child.canReadLine(); ++i)
        child.waitForReadyRead(100);
    const QByteArray line = child.readLine().trimmed();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    return line.startsWith("ready ") ? line.mid(6).toInt() : -1;
}

QByteArray playLogOfToday(const ProgramFolder& folder) {
    return folder.read(playLogFileName(QDate::currentDate()));
}

// Which song and second sound in [from, from + 200 ms): the loudest of all steps, each by the
// median of its 50 ms windows (whole periods of every step, 60 Hz apart), so that a dropout of a
// busy machine, after which the tone comes back shifted in phase, costs a window, not the step.
std::pair<int, int> heardStep(const Recording& r, int64_t from) {
    std::pair<int, int> best{-1, -1};
    double level = 0.02;
    for (int song = 0; song < 5; ++song)
        for (int second = 0; second < secondsPerSong; ++second) {
            const double l =
                r.steadyLevel(frequencyOf(song, second), from, from + Recorder::toFrames(200), 50);
            if (l > level) {
                level = l;
                best = {song, second};
            }
        }
    return best;
}

JournalEntry readJournal(const ProgramFolder& folder) {
    QString why;
    const std::optional<JournalEntry> e = decodeJournal(folder.read(ShowJournal::fileName), why);
    return e.value_or(JournalEntry{});
}

// Clicks "Weiter" and returns the song and second heard first.
std::pair<int, int> pressWeiter(TfrmMusik& frm, Recorder& rec) {
    const int64_t t0 = rec.now();
    frm.findChild<QPushButton*>("btnWeiter")->click();
    const int64_t want = t0 + Recorder::toFrames(1500);
    if (!QTest::qWaitFor([&] { return rec.frames() >= want; }, 10000))
        qWarning("the recording stalled");
    const Recording r = rec.recording();
    const int64_t on = r.onset(t0, 0.02);
    return on < 0 ? std::pair{-1, -1} : heardStep(r, on + Recorder::toFrames(30));
}
} // namespace

class TestResume : public QObject {
    Q_OBJECT
private slots:
    void killedProgramResumesWhereItBrokeOff_data();
    void killedProgramResumesWhereItBrokeOff();
    void crashSoonAfterWeiterOffersTheNextSong();
    void cleanExitLeavesNoOffer_data();
    void cleanExitLeavesNoOffer();
    void damagedJournalIsIgnored_data();
    void damagedJournalIsIgnored();
    void playOfEitherListDismissesTheOffer();
    void offerIsReadWhole_data();
    void offerIsReadWhole();
};

void TestResume::killedProgramResumesWhereItBrokeOff_data() {
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("list");          // offered list, -1: no offer
    QTest::addColumn<QStringList>("songs"); // the songs that may be offered, by file name
    QTest::addColumn<QStringList>("rows");  // files that must have a play-log row
    QTest::newRow("background song")
        << "background" << 0 << QStringList{"b1.wav"} << QStringList{"b1.wav"};
    QTest::newRow("break song") << "break" << 1 << QStringList{"p3.wav"} << QStringList{"p3.wav"};
    // The journal holds the song that ends or the one that has just begun.
    QTest::newRow("at an advance")
        << "advance" << 0 << QStringList{"b0.wav", "b1.wav"} << QStringList{"b0.wav"};
    QTest::newRow("jingle over a list")
        << "jingle" << 0 << QStringList{"b1.wav"} << QStringList{"b1.wav", "jingle.wav"};
    QTest::newRow("nothing plays") << "nothing" << -1 << QStringList{} << QStringList{};
    QTest::newRow("Liste laden open")
        << "load" << 0 << QStringList{"b1.wav"} << QStringList{"b1.wav"};
}

void TestResume::killedProgramResumesWhereItBrokeOff() {
    QFETCH(QString, moment);
    QFETCH(int, list);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, rows);
    ProgramFolder folder;
    prepareShow(folder);
    const int killedAt = killAt(folder, moment);
    QVERIFY(killedAt >= 0);
    const JournalEntry last = readJournal(folder);
    QVERIFY(!last.clean);

    Recorder rec;
    QVERIFY(rec.start());
    TfrmMusik frm;
    frm.show();
    frm.playLog->waitUntilWritten();
    const QByteArray log = playLogOfToday(folder);
    for (const QString& file : rows)
        QVERIFY2(log.contains(folder.file(file).toUtf8()), log.constData());
    auto* weiter = frm.findChild<QPushButton*>("btnWeiter");
    if (list < 0) {
        QVERIFY(!weiter);
        QVERIFY(!frm.resumeBanner->isOffered());
        QVERIFY(log.isEmpty());
        return;
    }
    // The list that played, its song selected, nothing playing, the banner saying so.
    QVERIFY(weiter && weiter->isVisible());
    ListBox* box = list == 0 ? frm.ListBox1 : frm.ListBox2;
    const QString offered = box->entry(box->selectedIndex());
    QVERIFY2(songs.contains(QFileInfo(offered).fileName()), qPrintable(offered));
    auto* text = frm.findChild<QLabel*>("lblNachAbsturz");
    QVERIFY(
        text->accessibleName().startsWith(QString::fromUtf8("Nach einem Absturz: weiter mit »")));
    QVERIFY(frm.btnMediaPlayer2Start->isEnabled());
    QCOMPARE(frm.MediaPlayer2->DeviceID(), 0u);
    // Proves that the restart plays nothing by itself: the window's slowest timer ticks once.
    QTest::qWait(500);
    const Recording quiet = rec.recording();
    QVERIFY(quiet.rms(0, quiet.size()) < 0.005);

    // The journal is at most 5 s behind the kill; "Weiter" goes 2 s back from it.
    if (offered == last.song && moment != "advance") {
        QVERIFY2(last.positionMs <= killedAt + 300 && last.positionMs >= killedAt - 5500,
                 qPrintable(QString("%1 / %2").arg(last.positionMs).arg(killedAt)));
    }
    const int from = offered == last.song ? std::max(0, last.positionMs - resumeStepBackMs) : 0;
    const auto [song, second] = pressWeiter(frm, rec);
    QCOMPARE(song, QFileInfo(offered).baseName().mid(1).toInt());
    QVERIFY2(second == from / 1000 || second == from / 1000 + 1,
             qPrintable(QString("second %1, from %2 ms").arg(second).arg(from)));
    QCOMPARE(frm.TrackBarPlayer2->value(), last.volumeMusic);
    QVERIFY(!frm.resumeBanner->isOffered());
}

void TestResume::crashSoonAfterWeiterOffersTheNextSong() {
    ProgramFolder folder;
    prepareShow(folder);
    QVERIFY(killAt(folder, "background") >= 0); // b1 plays
    QVERIFY(killAt(folder, "weiter") >= 0);     // b1 again, and it dies at once
    QCOMPARE(readJournal(folder).song, folder.file("b1.wav"));
    QVERIFY(killAt(folder, "weiter") >= 0); // b2 is offered, continued, and dies too
    OfflineWindow frm;
    QVERIFY(frm.resumeBanner->isOffered());
    QCOMPARE(frm.ListBox1->selectedIndex(), 0); // after b2 comes the top of the list
    const QString text = frm.findChild<QLabel*>("lblNachAbsturz")->accessibleName();
    QVERIFY2(text.contains(QString::fromUtf8("»b0« bei 0:00")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("»b2«")), qPrintable(text));
}

void TestResume::cleanExitLeavesNoOffer_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("window closed") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestResume::cleanExitLeavesNoOffer() {
    QFETCH(bool, bySignal);
    ProgramFolder folder;
    prepareShow(folder);
    if (bySignal) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--show", folder.path(), "background"});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 30000);
        child.terminate();
        QVERIFY(child.waitForFinished(30000));
    } else {
        OfflineWindow frm;
        frm.show();
        frm.btnMediaPlayer2Start->click();
        QVERIFY(frm.advanceUntil([&frm] { return frm.MediaPlayer2->Position() > 500; }, 5000));
        frm.close();
    }
    QVERIFY(readJournal(folder).clean);
    OfflineWindow again;
    QVERIFY(!again.resumeBanner->isOffered());
    QVERIFY(!again.findChild<QPushButton*>("btnWeiter"));
}

void TestResume::damagedJournalIsIgnored_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"empty", "truncated", "garbage", "huge", "missing list", "hostile"})
        QTest::newRow(kind) << QString(kind);
}

void TestResume::damagedJournalIsIgnored() {
    QFETCH(QString, kind);
    ProgramFolder folder;
    prepareShow(folder);
    JournalEntry e;
    e.writtenAt = QDateTime::currentDateTime();
    e.list = 0;
    e.index = 1;
    e.song = folder.file("b1.wav");
    e.listFile = folder.file(kind == "missing list" ? "gone.ls" : "bg.ls");
    e.positionMs = 5000;
    const QByteArray whole = encodeJournal(e);
    QByteArray bytes;
    if (kind == "truncated") {
        bytes = whole.left(whole.size() / 2);
    } else if (kind == "garbage") {
        bytes = QByteArray("\x00\xff\x13 hufklang-journal 1\n\npruefsumme=\n", 36);
    } else if (kind == "huge") {
        bytes = whole;
        bytes.insert(whole.indexOf("song="), "x=" + QByteArray(2 * maxJournalBytes, 'x') + "\n");
    } else if (kind == "missing list") {
        bytes = whole;
    } else if (kind == "hostile") {
        // A whole checksum over a value no run writes.
        QByteArray body = whole.left(whole.indexOf("pruefsumme="));
        body.replace("index=1\n", "index=99999999999\n");
        bytes = body +
                "pruefsumme=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() +
                "\n";
    }
    folder.write(ShowJournal::fileName, bytes);
    OfflineWindow frm;
    QVERIFY(!frm.resumeBanner->isOffered());
    QVERIFY(!frm.findChild<QPushButton*>("btnWeiter"));
    QCOMPARE(frm.ListBox1->selectedIndex(), 0);
}

void TestResume::playOfEitherListDismissesTheOffer() {
    ProgramFolder folder;
    prepareShow(folder);
    QVERIFY(killAt(folder, "background") >= 0);
    OfflineWindow frm;
    QVERIFY(frm.resumeBanner->isOffered());
    frm.btnMediaPlayer2PausenMusikStart->click();
    QTRY_VERIFY(!frm.resumeBanner->isOffered());
    QTRY_COMPARE(frm.MediaPlayer2->SourceName, folder.file("p3.wav"));
    // Played from its start, as any Play.
    QVERIFY(frm.MediaPlayer2->Position() < 1500);
}

void TestResume::offerIsReadWhole_data() {
    QTest::addColumn<QString>("crashed");   // the song that played
    QTest::addColumn<QString>("following"); // the list's next song
    QTest::addColumn<bool>("secondCrash");  // soon after a "Weiter" of `crashed`
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("elided");
    const QString longName = QString::fromUtf8(
        "Trab am Abend mit den Reitern der Klasse S im großen Viereck, Fassung für den Abend 1");
    const QString longNext =
        QString::fromUtf8("Galopp zum Ausklang der Springprüfung mit Stechen um den Preis 2");
    const QSize first = TfrmMusik::designSize;
    const QSize maximised(1400, 970);
    QTest::newRow("short name") << "b1"
                                << "b2" << false << first << false;
    QTest::newRow("short names, second crash") << "b1"
                                               << "b2" << true << first << false;
    QTest::newRow("long name") << longName << longNext << false << first << true;
    QTest::newRow("long names, second crash") << longName << longNext << true << first << true;
    QTest::newRow("long name, maximised") << longName << longNext << false << maximised << true;
    QTest::newRow("long names, second crash, maximised")
        << longName << longNext << true << maximised << true;
}

// The sentence fits its banner in at most two lines; only a song's name gives up its middle,
// and "Weiter" stays whole beside it.
void TestResume::offerIsReadWhole() {
    QFETCH(QString, crashed);
    QFETCH(QString, following);
    QFETCH(bool, secondCrash);
    QFETCH(QSize, window);
    QFETCH(bool, elided);
    ProgramFolder folder;
    const QByteArray f = folder.path().toUtf8();
    folder.write("lang.ls",
                 f + crashed.toUtf8() + ".wav\r\n" + f + following.toUtf8() + ".wav\r\n");
    folder.write("hufklang.INI",
                 "[Musik]\r\nHintergrundFileName=" + f + "lang.ls\r\nBeendenNachfragen=0\r\n");
    JournalEntry e;
    e.writtenAt = QDateTime::currentDateTime();
    e.list = 0;
    e.listFile = folder.file("lang.ls");
    e.index = 0;
    e.song = folder.file(crashed + ".wav");
    e.positionMs = 26000;
    e.volumeMusic = 700;
    if (secondCrash) e.resumedAt = e.writtenAt.addSecs(-5);
    folder.write(ShowJournal::fileName, encodeJournal(e));

    OfflineWindow frm;
    frm.show();
    frm.resize(window);
    QTRY_COMPARE(frm.size(), window);
    // The layouts that follow the new size settle in the window's next turns.
    frm.advanceMs(20);
    QVERIFY(frm.resumeBanner->isOffered());
    auto* banner = frm.findChild<QWidget*>("pnlNachAbsturz");
    auto* label = frm.findChild<QLabel*>("lblNachAbsturz");
    auto* weiter = frm.findChild<QPushButton*>("btnWeiter");
    QVERIFY(banner && label && weiter);

    const QStringList lines = label->text().split('\n');
    const QFontMetrics fm = label->fontMetrics();
    const QRect room = label->contentsRect();
    QVERIFY2(lines.size() <= 2, qPrintable(label->text()));
    for (const QString& line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= room.width(),
                 qPrintable(QString("%1 > %2: %3")
                                .arg(fm.horizontalAdvance(line))
                                .arg(room.width())
                                .arg(line)));
    QVERIFY2(fm.lineSpacing() * (lines.size() - 1) + fm.height() <= room.height(),
             qPrintable(QString("%1 lines in %2 px").arg(lines.size()).arg(room.height())));
    QVERIFY(label->geometry().right() < weiter->geometry().left());
    QVERIFY(banner->rect().contains(weiter->geometry()));
    QVERIFY(weiter->width() >= weiter->sizeHint().width());
    QVERIFY(banner->parentWidget()->rect().contains(banner->geometry()));

    // The offer itself is whole: the question with its time, the warning after a second crash.
    const QRegularExpression offer(
        QString::fromUtf8("^Nach einem Absturz: weiter mit »(.+)« bei (\\d+:\\d\\d)\\?"
                          "(?: \\(»(.+)« stürzte gleich wieder ab\\))?$"));
    const QRegularExpressionMatch read = offer.match(lines.join(' '));
    QVERIFY2(read.hasMatch(), qPrintable(label->text()));
    QCOMPARE(read.captured(2), secondCrash ? QString("0:00") : QString("0:24"));
    QCOMPARE(read.captured(3).isEmpty(), !secondCrash);
    // A name is its beginning and its end around "…", or whole where there is room.
    auto sameSong = [elided](const QString& shown, const QString& whole) {
        if (!elided) return shown == whole;
        const qsizetype cut = shown.indexOf(QString::fromUtf8("…"));
        return cut > 0 && cut < shown.size() - 1 && whole.startsWith(shown.left(cut)) &&
               whole.endsWith(shown.mid(cut + 1));
    };
    QVERIFY2(sameSong(read.captured(1), secondCrash ? following : crashed),
             qPrintable(read.captured(1)));
    if (secondCrash) QVERIFY2(sameSong(read.captured(3), crashed), qPrintable(read.captured(3)));
    QCOMPARE(label->accessibleName(), ResumeBanner::text(*frm.resumeBanner->offered()));
}

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--show") {
        Application app(argc, argv);
        runUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    Application app(argc, argv);
    SuiteSink sink;
    TestResume tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_resume.moc"
