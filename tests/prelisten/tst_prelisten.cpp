// Pre-listening on headphones, heard at the sound server: three null sinks (the arena's
// jingles, the arena's music, the headphones) each recorded, and the default sink too. What
// pre-listens is heard on the headphones only, a jingle fired meanwhile on its own sink only;
// the play log has no row of it and ducking neither lowers the music for it nor lowers it.
// Headphones that vanish stop it at once with a message and nothing moves to another sink, and
// are found again once they are back. A device of a main player is refused, and so is one that
// may be it: two devices of one name are told apart by the sound server's names, never by SDL's
// "(2)". Without a device nothing of it shows.
#include "app/families.h"
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "audio/sdldevice.h"
#include "desk/settingsdialog.h"
#include "playlog/csv.h"
#include "playlog/playlog.h"
#include "prelisten/prelisten.h"
#include "prelisten/prelistenbar.h"
#include "support/audio_fixtures.h"
#include "support/engine_support.h"
#include "support/notices.h"
#include "support/privateserver.h"
#include "support/recorder.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <cmath>

namespace {
double dB(double ratio) {
    return 20 * std::log10(ratio);
}

// Sinks named as the sound system lists them, with their monitors recorded from the start.
struct Sink {
    explicit Sink(const QString& name) : name(name), sink(name), monitor(name) {}
    bool ready() {
        return sink.loaded() &&
               QTest::qWaitFor([this] { return MediaPlayer::outputDevices().contains(name); }) &&
               monitor.start();
    }
    QString name;
    ExtraSink sink;
    MonitorRecorder monitor;
};

// The window with the arena's two players on their sinks and the headphones on theirs.
void useDevices(TfrmMusik& frm, const QString& singles, const QString& music,
                const QString& headphones) {
    Options o = frm.options;
    o.outputSingles = singles;
    o.outputMusic = music;
    o.outputPrelisten = headphones;
    frm.setOptions(o);
}

void startList(TfrmMusik& frm, const QString& song) {
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries({song});
    frm.ListBox1->selectIndex(0);
    QTest::mouseClick(frm.btnMediaPlayer2Start, Qt::LeftButton);
}

QStringList menuCaptions(QMenu* menu) {
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    return captions;
}

// Waits until the recording holds `extraMs` more than now, then takes it.
Recording recordedUntil(MonitorRecorder& monitor, int extraMs) {
    QTest::qWait(extraMs);
    return monitor.recording();
}
} // namespace

class TestPrelisten : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingShowsWithoutADevice();
    void heardOnlyOnTheHeadphonesWhileTheArenaPlaysOn();
    void menuEntryAndKeyStartAndStopIt();
    void sliderJumpsWithinTheFile();
    void vanishedHeadphonesStopItAndNothingMoves();
    void aDeviceTheArenaHearsIsRefused_data();
    void aDeviceTheArenaHearsIsRefused();
    void twinsAreToldApartInTheDialogAndOnTheHeadphones();
    void headphonesPluggedBackAreFoundAgain_data();
    void headphonesPluggedBackAreFoundAgain();

private:
    // The suite judges the list of devices, so it sees no other suite's: a server of its own.
    PrivateSoundServer server{"spk"};
    Recorder rec; // the default sink
};

void TestPrelisten::initTestCase() {
    QVERIFY2(server.start(), "no sound server of the suite's own");
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestPrelisten::nothingShowsWithoutADevice() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    const QStringList menu = menuCaptions(frm.PopupHintergrundMusik);
    Prelisten& pre = *frm.prelisten;
    QVERIFY(!pre.enabled());
    for (QPushButton* b : pre.slotButtons)
        QVERIFY(!b->isVisible());
    QVERIFY(!pre.bar->isVisible());
    QVERIFY(!menuCaptions(frm.PopupHintergrundMusik).contains("Vorhören"));
    frm.ListBox1->setEntries({tone(440, 1000).path});
    frm.ListBox1->selectIndex(0);
    frm.ListBox1->setFocus();
    QTest::keyClick(frm.ListBox1, Qt::Key_Space, Qt::ControlModifier);
    QTest::qWait(100);
    QVERIFY(pre.file().isEmpty());

    // On: the buttons and the entries come, in free space: no control moves or is covered.
    QMap<QWidget*, QRect> before;
    for (QWidget* w : frm.findChildren<QWidget*>())
        before[w] = w->geometry();
    useDevices(frm, {}, {}, "Irgendwo");
    pre.bar->showFile("x", "/x", 1000);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(it.key()->geometry() == it.value(), qPrintable(it.key()->objectName()));
    QVERIFY(!pre.bar->geometry().intersects(frm.GroupBox1->geometry()));
    QVERIFY(!pre.bar->geometry().intersects(frm.GroupBox2->geometry()));
    QVERIFY(frm.rect().contains(pre.bar->geometry()));
    for (size_t i = 0; i < slotRows.size(); ++i) {
        QPushButton* b = pre.slotButtons[i];
        QVERIFY(b->isVisible());
        for (QWidget* sibling :
             b->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (sibling != b && sibling->isVisible())
                QVERIFY2(!sibling->geometry().intersects(b->geometry()),
                         qPrintable(sibling->objectName()));
    }
    pre.bar->hide();
    const QStringList withEntries = menu + QStringList{"", "Vorhören", "Vorhören stoppen"};
    QCOMPARE(menuCaptions(frm.PopupHintergrundMusik), withEntries);
    // Off again: they go, the menu is as it was.
    useDevices(frm, {}, {}, {});
    for (QPushButton* b : pre.slotButtons)
        QVERIFY(!b->isVisible());
    QCOMPARE(menuCaptions(frm.PopupHintergrundMusik), menu);
    QCOMPARE(menuCaptions(frm.PopupMenuPausenMusik).size(), menu.size());
}

void TestPrelisten::heardOnlyOnTheHeadphonesWhileTheArenaPlaysOn() {
    Sink jingles("Jingles"), music("Musik"), phones("Kopfhoerer");
    QVERIFY(jingles.ready() && music.ready() && phones.ready());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    useDevices(frm, "Jingles", "Musik", "Kopfhoerer");
    Options o = frm.options;
    o.duckDb = 12;
    frm.setOptions(o);
    const int64_t fromDefault = rec.now();

    const QString song = tone(440, 9000).path, heard = tone(880, 6000).path;
    startList(frm, song);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 600);
    QTest::qWait(600);
    const int64_t musicBefore = music.monitor.snapshot().size();

    // The fanfare's file pre-listens from its headphone button.
    Prelisten& pre = *frm.prelisten;
    frm.SiegerFileName = heard;
    QSignalSpy playing(&pre, &Prelisten::playingChanged);
    QTest::mouseClick(pre.slotButtons[2], Qt::LeftButton);
    QCOMPARE(pre.file(), heard);
    QVERIFY(pre.slotButtons[2]->isChecked());
    QVERIFY(pre.bar->isVisible());
    QVERIFY(pre.bar->file->text().startsWith("tone_880hz"));
    QCOMPARE(pre.bar->file->toolTip(), heard);
    QTRY_VERIFY(pre.player->Position() > 800);
    QTRY_VERIFY(pre.bar->played->text() != "0:00");
    const int64_t musicDuring = music.monitor.snapshot().size();
    QTest::qWait(700);
    const int64_t phonesBeforeJingle = phones.monitor.snapshot().size();
    const int64_t musicDuringEnd = music.monitor.snapshot().size();

    // A jingle fired meanwhile plays as always, on its own sink.
    frm.TrackBarPlayer1->setValue(1000);
    frm.EinrittFileName = tone(1300, 1500).path;
    QTest::mouseClick(frm.btnPlayEinritt, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() > 900);
    const int64_t phonesUnderJingle = phones.monitor.snapshot().size();
    QTest::qWait(300);

    // A second press stops it.
    QTest::mouseClick(pre.slotButtons[2], Qt::LeftButton);
    QVERIFY(pre.file().isEmpty());
    QVERIFY(!pre.bar->isVisible());
    QVERIFY(!pre.slotButtons[2]->isChecked());
    QCOMPARE(playing.count(), 2);

    const Recording onPhones = recordedUntil(phones.monitor, 300);
    const Recording onJingles = jingles.monitor.recording();
    const Recording onMusic = music.monitor.recording();
    const Recording onDefault = rec.recording();
    const int64_t start = onPhones.toneOnset(880, 0);
    QVERIFY2(start >= 0, "nothing on the headphones");
    const double level = onPhones.steadyLevel(880, start, phonesBeforeJingle);
    QVERIFY2(level > 0.2, qPrintable(QString::number(level)));
    QVERIFY2(onPhones.level(440, 0, onPhones.size()) < 0.01, "the music on the headphones");
    QVERIFY2(onPhones.level(1300, 0, onPhones.size()) < 0.01, "the jingle on the headphones");
    QVERIFY2(onJingles.level(880, 0, onJingles.size()) < 0.01, "pre-listen on the jingles");
    QVERIFY2(onMusic.level(880, 0, onMusic.size()) < 0.01, "pre-listen on the music");
    QVERIFY2(onDefault.level(880, fromDefault, onDefault.size()) < 0.01,
             "pre-listen on the default");
    const int64_t jingle = onJingles.toneOnset(1300, 0);
    QVERIFY2(jingle >= 0 && onJingles.steadyLevel(1300, jingle, onJingles.size()) > 0.3,
             "the jingle did not play on its sink");
    QVERIFY2(onMusic.level(1300, 0, onMusic.size()) < 0.01, "the jingle on the music");

    // Nothing ducks for the pre-listen, and the ducking of a jingle leaves it alone.
    const double musicAlone = onMusic.steadyLevel(440, musicBefore - ms(500), musicBefore);
    const double musicUnder = onMusic.steadyLevel(440, musicDuring + ms(200), musicDuringEnd);
    QVERIFY2(
        std::abs(dB(musicUnder / musicAlone)) < 1,
        qPrintable(QString("music %1 dB under the pre-listen").arg(dB(musicUnder / musicAlone))));
    const double phonesUnder =
        onPhones.steadyLevel(880, phonesUnderJingle - ms(500), phonesUnderJingle);
    QVERIFY2(std::abs(dB(phonesUnder / level)) < 1,
             qPrintable(QString("pre-listen %1 dB under the jingle").arg(dB(phonesUnder / level))));
    QVERIFY2(frm.MediaPlayer2->Position() > 0, "the music stopped");

    // The play log has the list's song and the jingle, and no row of the pre-listen.
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    QTRY_VERIFY(frm.MediaPlayer1->Position() == 0 || frm.MediaPlayer1->DeviceID() == 0);
    frm.playLog->logPlaying();
    frm.playLog->waitUntilWritten();
    const QStringList days = dayFiles(folder.path());
    QCOMPARE(days.size(), 1);
    const PlayLogFile log = readPlayLog(fileBytes(folder.file(days.first())));
    QVERIFY2(log.error.isEmpty(), qPrintable(log.error));
    QStringList files;
    for (const QStringList& row : log.rows)
        files << row.last();
    QVERIFY2(!files.join('|').contains(QFileInfo(heard).fileName()), qPrintable(files.join('|')));
    QVERIFY2(files.join('|').contains(QFileInfo(song).fileName()), qPrintable(files.join('|')));
}

void TestPrelisten::menuEntryAndKeyStartAndStopIt() {
    Sink phones("Kopfhoerer3");
    QVERIFY(phones.ready());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    useDevices(frm, {}, {}, "Kopfhoerer3");
    Prelisten& pre = *frm.prelisten;
    const QString first = tone(660, 5000).path, second = tone(990, 5000).path;
    frm.ListBox2->setEntries({first, second});

    // The menu's entry plays the song it was opened on; its stop entry stops it.
    frm.ListBox2->selectIndex(1);
    emit frm.PopupMenuPausenMusik->aboutToShow();
    QVERIFY(!pre.listStop[1]->isVisible());
    pre.listStart[1]->trigger();
    QCOMPARE(pre.file(), second);
    QTRY_VERIFY(pre.player->Position() > 300);
    emit frm.PopupMenuPausenMusik->aboutToShow();
    QVERIFY(pre.listStop[1]->isVisible());
    pre.listStop[1]->trigger();
    QVERIFY(pre.file().isEmpty());

    // Strg+Leertaste on the selected song of the list with the focus; again: stops.
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.ListBox2->setFocus();
    frm.ListBox2->selectIndex(0);
    QTest::keyClick(frm.ListBox2, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(pre.file(), first);
    QCOMPARE(frm.ListBox2->selectedIndex(), 0);
    QTRY_VERIFY(pre.player->Position() > 500);
    QTest::keyClick(frm.ListBox2, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(pre.file().isEmpty());
    QVERIFY(!frm.MediaPlayer2->DeviceID()); // the list did not start
    const Recording r = phones.monitor.recording();
    QVERIFY2(r.toneOnset(990, 0) >= 0 && r.toneOnset(660, 0) >= 0, "not both heard");
}

void TestPrelisten::sliderJumpsWithinTheFile() {
    Sink phones("Kopfhoerer4");
    QVERIFY(phones.ready());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    useDevices(frm, {}, {}, "Kopfhoerer4");
    Prelisten& pre = *frm.prelisten;
    const ToneFile file = tone(550, 8000);
    pre.start(file.path);
    QTRY_VERIFY(pre.player->Position() > 400);
    QCOMPARE(pre.bar->position->maximum(), file.lengthMs());

    // A click at three quarters of the slider: what follows until the end is the last quarter.
    JumpSlider* slider = pre.bar->position;
    int x = 0;
    while (x < slider->width() && slider->valueAt(x) < file.lengthMs() * 3 / 4)
        ++x;
    const int target = slider->valueAt(x);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    const int64_t clicked = phones.monitor.snapshot().size();
    QTRY_VERIFY(pre.player->Position() >= target);
    QVERIFY(pre.player->Position() < target + 1000);
    QTRY_VERIFY_WITH_TIMEOUT(pre.file().isEmpty(), 6000);
    QTest::qWait(300);
    const Recording r = phones.monitor.recording();
    const int64_t end = r.lastSound(clicked, r.size());
    const double heard = double(end - clicked) * 1000 / Recording::rate;
    const double expected = file.lengthMs() - target;
    // The recording's own delay counts in too: a generous bound, yet far from the whole file.
    QVERIFY2(
        std::abs(heard - expected) < 250,
        qPrintable(QString("heard %1 ms after the jump, expected %2").arg(heard).arg(expected)));
}

void TestPrelisten::vanishedHeadphonesStopItAndNothingMoves() {
    Sink jingles("Jingles5"), music("Musik5");
    auto phones = std::make_unique<ExtraSink>("Kopfhoerer5");
    QVERIFY(jingles.ready() && music.ready() && phones->loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains("Kopfhoerer5"));
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    useDevices(frm, "Jingles5", "Musik5", "Kopfhoerer5");
    Prelisten& pre = *frm.prelisten;
    NoticeWatcher notices;
    const int64_t from = rec.now();
    pre.start(tone(1100, 10000).path);
    QTRY_VERIFY(pre.player->Position() > 600);

    phones.reset();
    QTRY_VERIFY_WITH_TIMEOUT(pre.file().isEmpty(), 3000);
    QVERIFY(!pre.bar->isVisible());
    QTRY_VERIFY2(notices.all().contains("Vorhören beendet") &&
                     notices.all().contains(QString::fromUtf8("„Kopfhoerer5“")),
                 qPrintable(notices.all()));

    // Started again while the headphones are gone: refused, said, and nowhere heard.
    QTRY_VERIFY(!MediaPlayer::outputDevices().contains("Kopfhoerer5"));
    pre.start(tone(1100, 10000).path);
    QTRY_VERIFY_WITH_TIMEOUT(pre.file().isEmpty(), 3000);
    QTRY_VERIFY2(notices.all().contains("nicht vorhanden"), qPrintable(notices.all()));
    QTest::qWait(1500);
    const Recording onDefault = rec.recording();
    const Recording onJingles = jingles.monitor.recording();
    const Recording onMusic = music.monitor.recording();
    QVERIFY2(onDefault.level(1100, from, onDefault.size()) < 0.01, "moved to the default");
    QVERIFY2(onJingles.rms(0, onJingles.size()) < 0.001, "moved to the jingles");
    QVERIFY2(onMusic.rms(0, onMusic.size()) < 0.001, "moved to the music");
}

void TestPrelisten::aDeviceTheArenaHearsIsRefused_data() {
    // A sink of its own for each row: the sound system's list lags behind an unloaded one.
    QTest::addColumn<QString>("sink");
    QTest::addColumn<QString>("singles");
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("headphones"); // "default": the system default's name
    QTest::addColumn<QString>("says");
    // Rows of two sinks "<sink>Halle" and "<sink>Kopf", both shown as "Null Output" like the
    // default: "$halle" and "$kopf" stand for each by the server's name, "#halle" and "#kopf"
    // for each by SDL's "Null Output (2)" or the like.
    QTest::addColumn<bool>("twins");
    QTest::newRow("the jingles' device") << "Sechs"
                                         << "Sechs"
                                         << ""
                                         << "Sechs"
                                         << "der Einzeltitel" << false;
    QTest::newRow("the music's device") << "Sieben"
                                        << ""
                                        << "Sieben"
                                        << "Sieben"
                                        << "der Hintergrund- und Pausenmusik" << false;
    QTest::newRow("the default, where the music plays") << "Acht"
                                                        << "Acht"
                                                        << ""
                                                        << "default"
                                                        << "Systemstandard" << false;
    QTest::newRow("a name that three devices share") << "Neun"
                                                     << "$halle"
                                                     << "$halle"
                                                     << "#kopf"
                                                     << "ist der Name von 3 Geräten" << true;
    QTest::newRow("a twin of the music's, named by its place")
        << "Zehn"
        << "$halle"
        << "#halle"
        << "$kopf"
        << "könnte die Ausgabe der Hintergrund- und Pausenmusik sein" << true;
    QTest::newRow("the default twin by the server's name")
        << "Elf"
        << ""
        << "$halle"
        << "Null Output <spk>"
        << "ist der Systemstandard, auf dem die Ausgabe der Einzeltitel spielt" << true;
    QTest::newRow("the default that a missing device gives way to")
        << "Zwoelf"
        << "$halle"
        << "Gibt es nicht"
        << "Null Output <spk>"
        << "ausweicht, solange „Gibt es nicht“ fehlt" << true;
}

void TestPrelisten::aDeviceTheArenaHearsIsRefused() {
    QFETCH(QString, sink);
    QFETCH(QString, singles);
    QFETCH(QString, music);
    QFETCH(QString, headphones);
    QFETCH(QString, says);
    QFETCH(bool, twins);
    std::unique_ptr<ExtraSink> extra, hall, phones;
    if (twins) {
        hall = std::make_unique<ExtraSink>(sink + "Halle", "Null Output");
        phones = std::make_unique<ExtraSink>(sink + "Kopf", "Null Output");
        QVERIFY(hall->loaded() && phones->loaded());
        QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 3);
        const OutputDevices devices = SdlDevice::devices();
        for (const QString& twin : {QString("Halle"), QString("Kopf")})
            for (const OutputDevice& d : devices.all())
                if (d.id == sink + twin)
                    for (QString* setting : {&singles, &music, &headphones}) {
                        setting->replace("$" + twin.toLower(), "Null Output <" + d.id + ">");
                        setting->replace("#" + twin.toLower(), d.listed);
                    }
        QVERIFY2(!(singles + music + headphones).contains(QRegularExpression("[$#]")),
                 "the twins are not told apart");
    } else {
        extra = std::make_unique<ExtraSink>(sink);
        QVERIFY(extra->loaded());
        QTRY_VERIFY(MediaPlayer::outputDevices().contains(sink));
    }
    if (headphones == "default") {
        headphones = MediaPlayer::defaultOutputDevice();
        QVERIFY(!headphones.isEmpty());
    }
    ProgramFolder folder;
    TfrmMusik frm;
    useDevices(frm, singles, music, {});

    // The dialog refuses it and stays open; nothing changes.
    QString text;
    bool stayed = false;
    answerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SettingsDialog*>(w);
        QVERIFY(dialog);
        auto* box = dialog->findChild<QComboBox*>("cbxAusgabeVorhoeren");
        QVERIFY(box);
        QCOMPARE(box->currentText(), QString("Aus"));
        box->lineEdit()->selectAll();
        box->lineEdit()->del();
        QTest::keyClicks(box->lineEdit(), headphones);
        acceptNextMessageBox(nullptr, &text);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        stayed = dialog->isVisible();
        dialog->reject();
    });
    frm.btnEinstellungenClick(&frm);
    QVERIFY(stayed);
    QVERIFY2(text.startsWith(QString::fromUtf8("Ausgabe Vorhören: „%1“").arg(headphones)) &&
                 text.contains(says),
             qPrintable(text));
    QVERIFY(frm.options.outputPrelisten.isEmpty());

    // Written into the settings file by hand: refused at the start, and nothing plays.
    folder.write("hufklang.INI", QString("[Musik]\r\nAusgabeEinzeltitel=%1\r\nAusgabeMusik=%2\r\n"
                                         "AusgabeVorhoeren=%3\r\n")
                                     .arg(singles, music, headphones)
                                     .toUtf8());
    TfrmMusik again;
    again.show();
    NoticeWatcher notices;
    again.SiegerFileName = tone(770, 3000).path;
    QTest::mouseClick(again.prelisten->slotButtons[2], Qt::LeftButton);
    QVERIFY(again.prelisten->file().isEmpty());
    QVERIFY(!again.prelisten->slotButtons[2]->isChecked());
    QVERIFY(!again.prelisten->player->DeviceID());
    QTRY_VERIFY2(notices.all().contains(says), qPrintable(notices.all()));
}

void TestPrelisten::twinsAreToldApartInTheDialogAndOnTheHeadphones() {
    // Two cards of one make, shown as "Null Output" like the default. The headphones' came
    // first, as "Null Output (2)"; unplugged and plugged back, they come last.
    auto phonesSink = std::make_unique<ExtraSink>("ZwillingKopf", "Null Output");
    ExtraSink hallSink("ZwillingHalle", "Null Output");
    QVERIFY(phonesSink->loaded() && hallSink.loaded());
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 3);
    phonesSink.reset();
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 2);
    phonesSink = std::make_unique<ExtraSink>("ZwillingKopf", "Null Output");
    QVERIFY(phonesSink->loaded());
    QTRY_COMPARE(MediaPlayer::outputDevices().filter("Null Output").size(), 3);
    MonitorRecorder onPhones("ZwillingKopf"), onHall("ZwillingHalle");
    QVERIFY(onPhones.start() && onHall.start());
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();

    // The dialog offers each by the server's name, and takes the headphones beside the hall.
    const QString hall = "Null Output <ZwillingHalle>", phones = "Null Output <ZwillingKopf>";
    QStringList offered;
    QString refusal;
    answerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<SettingsDialog*>(w);
        QVERIFY(dialog);
        auto* music = dialog->findChild<QComboBox*>("cbxAusgabeMusik");
        auto* box = dialog->findChild<QComboBox*>("cbxAusgabeVorhoeren");
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        music->setCurrentIndex(music->findText(hall));
        box->setCurrentIndex(box->findText(phones));
        acceptNextMessageBox(nullptr, &refusal);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        if (dialog->isVisible()) dialog->reject();
    });
    frm.btnEinstellungenClick(&frm);
    QVERIFY2(offered.contains(hall) && offered.contains(phones) &&
                 offered.contains("Null Output <spk>"),
             qPrintable(offered.join('|')));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QCOMPARE(frm.options.outputMusic, hall);
    QCOMPARE(frm.options.outputPrelisten, phones);

    // The music plays in the hall, the headphones' file on the headphones alone.
    const int64_t fromDefault = rec.now();
    startList(frm, tone(440, 9000).path);
    QTRY_VERIFY(frm.MediaPlayer2->Position() > 500);
    Prelisten& pre = *frm.prelisten;
    NoticeWatcher notices;
    pre.start(tone(880, 5000).path);
    QVERIFY2(!pre.file().isEmpty(), qPrintable(notices.all()));
    QTRY_VERIFY(pre.player->Position() > 1200);
    pre.stop();
    QTest::mouseClick(frm.btnMediaplayer2Stop, Qt::LeftButton);
    QTest::qWait(200);
    const Recording heard = onPhones.recording(), arena = onHall.recording();
    const Recording onDefault = rec.recording();
    const int64_t start = heard.toneOnset(880, 0);
    QVERIFY2(start >= 0 && heard.steadyLevel(880, start, heard.size()) > 0.2,
             "not on the headphones");
    QVERIFY2(heard.level(440, 0, heard.size()) < 0.01, "the music on the headphones");
    QVERIFY2(arena.level(880, 0, arena.size()) < 0.01, "pre-listen in the hall");
    const int64_t music = arena.toneOnset(440, 0);
    QVERIFY2(music >= 0 && arena.steadyLevel(440, music, arena.size()) > 0.3,
             "the music not in the hall");
    QVERIFY2(onDefault.level(880, fromDefault, onDefault.size()) < 0.01,
             "pre-listen on the default");
}

void TestPrelisten::headphonesPluggedBackAreFoundAgain_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("playing"); // pre-listening when unplugged
    QTest::newRow("unplugged while it plays") << "Kopfhoerer13" << true;
    QTest::newRow("unplugged while nothing plays") << "Kopfhoerer14" << false;
}

void TestPrelisten::headphonesPluggedBackAreFoundAgain() {
    QFETCH(QString, device);
    QFETCH(bool, playing);
    auto phones = std::make_unique<ExtraSink>(device);
    QVERIFY(phones->loaded());
    QTRY_VERIFY(MediaPlayer::outputDevices().contains(device));
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    useDevices(frm, {}, {}, device);
    Prelisten& pre = *frm.prelisten;
    NoticeWatcher notices;
    const QString song = tone(1250, 10000).path;
    pre.start(song);
    QTRY_VERIFY(pre.player->Position() > 400);
    if (!playing) pre.stop();

    // Unplugged, it stops; plugged back before anything asked for the device list.
    phones.reset();
    QTRY_VERIFY_WITH_TIMEOUT(pre.file().isEmpty(), 3000);
    QTest::qWait(300);
    phones = std::make_unique<ExtraSink>(device);
    QVERIFY(phones->loaded());
    MonitorRecorder monitor(device);
    QVERIFY(monitor.start());
    QTest::qWait(1500);
    const int seen = notices.seen.size();
    pre.start(song);
    QTest::qWait(600);
    QVERIFY2(!pre.file().isEmpty(), qPrintable(notices.seen.mid(seen).join('\n')));
    QTRY_VERIFY(pre.player->Position() > 500);
    pre.stop();
    const Recording r = monitor.recording();
    const int64_t onset = r.toneOnset(1250, 0);
    QVERIFY2(onset >= 0 && r.steadyLevel(1250, onset, r.size()) > 0.2, "not heard once back");
}

MUSIK_TEST_MAIN(TestPrelisten)
#include "tst_prelisten.moc"
