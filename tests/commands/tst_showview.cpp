// The view of the show follows the players and the window: a slot's start, end and stop, a
// slot's file, a list's start, its advances and its wrap to the first song, the volumes. The
// window names the next song that will play (passing over files that are gone, also those
// found gone a moment after they came) and marks the entry that sounds; with
// ListenAnzeige=Titel the lists read as songs while their files keep the paths.
#include "continuous/helpers.h"
#include "playlists/listview.h"

#include "app/showlines.h"
#include "commands/commands.h"
#include "commands/showview.h"
#include "platform/pathbytes.h"
#include "playlists/listfile.h"
#include "playlists/listtexts.h"
#include "support/offlinewindow.h"
#include "support/tagged_fixtures.h"

#include <QSignalSpy>

namespace {
// The music part as the window showed it at a change.
struct Seen {
    MusicState music;
    QString lineHint; // the next-song line's whole text, of the list that plays
    bool lineShown = false;
    int mark = -1;
};

QString expectedLine(const QString& next, bool startsAgain) {
    return QString::fromUtf8("Als Nächstes: ") + next +
           (startsAgain ? QString::fromUtf8(" (Liste beginnt von vorn)") : QString());
}

void clickItem(ListBox* list, int index) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(index).center());
}
} // namespace

class TestShowView : public QObject {
    Q_OBJECT
private slots:
    void slotStartEndAndStop_data();
    void slotStartEndAndStop();
    void fileAndVolumesFollowTheWindow();
    void listAdvancesAndStartsAgain();
    void markStaysWithTheSoundingSong();
    void nextSongPassesOverGoneFiles_data();
    void nextSongPassesOverGoneFiles();
    void nextSongFollowsMarksThatComeLater();
    void songLineReads_data();
    void songLineReads();
    void titlesShowWhileFilesKeepPaths();
};

void TestShowView::slotStartEndAndStop_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("ends by itself") << "end";
    QTest::newRow("Stop button") << "stop";
    QTest::newRow("another slot restarted") << "other";
}

void TestShowView::slotStartEndAndStop() {
    QFETCH(QString, ending);
    ProgramFolder folder;
    OfflineWindow frm;
    frm.EinrittFileName = tone(660, 1200).path;
    frm.SiegerFileName = tone(880, 3000).path;
    frm.FormActivate(&frm);
    ShowView& view = *frm.showView;
    QSignalSpy changed(&view, &ShowView::changed);

    clickButton(frm.btnPlayEinritt);
    QTRY_VERIFY(view.current().singles[1].sounding);
    ShowState now = view.current();
    QCOMPARE(now.singles[1].caption, QString("Einritt"));
    QCOMPARE(now.singles[1].file, frm.EinrittFileName);
    QVERIFY(now.singles[1].remainingMs > 0 && now.singles[1].remainingMs <= 1200);
    for (int other : {0, 2, 3})
        QVERIFY(!now.singles[other].sounding);
    QCOMPARE(now.music.list, -1);
    QVERIFY(now.anythingSounds());
    QCOMPARE(changed.count(), 1);

    if (ending == "stop") clickButton(frm.btnStopEinritt);
    if (ending == "other") frm.edtSieferfanfareDblClick(frm.edtSieferfanfare);
    QVERIFY(frm.advanceUntil([&] { return !view.current().singles[1].sounding; }, 5000));
    if (ending == "other") {
        QTRY_VERIFY(view.current().singles[2].sounding);
        return;
    }
    QVERIFY(!view.current().anythingSounds());
    QCOMPARE(view.current().singles[1].remainingMs, 0);
    // The start and the end, nothing in between: the running time is no change.
    QCOMPARE(changed.count(), 2);
}

void TestShowView::fileAndVolumesFollowTheWindow() {
    ProgramFolder folder;
    OfflineWindow frm;
    ShowView& view = *frm.showView;
    QSignalSpy changed(&view, &ShowView::changed);
    const QString chosen = tone(660, 500).path;
    typeIntoNextFileDialog(QFileInfo(chosen).path(), {QFileInfo(chosen).fileName()});
    frm.btnAuswahlEinrittClick(frm.btnAuswahlEinritt);
    QTRY_COMPARE(view.current().singles[1].file, chosen);
    QCOMPARE(changed.count(), 1);
    frm.TrackBarPlayer1->setValue(250);
    QTRY_COMPARE(view.current().volumeSingles, 250);
    QCOMPARE(changed.count(), 2);
    frm.commands->setVolume(VolumeOf::Music, 0.5, Trigger::Osc);
    QTRY_COMPARE(view.current().volumeMusic, 500);
    QCOMPARE(changed.count(), 3);
}

void TestShowView::listAdvancesAndStartsAgain() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const QStringList songs = {tone(440, 1000).path, tone(550, 1000).path, tone(660, 1000).path};
    frm.ListBox1->setEntries(songs);
    frm.ListBox1->selectIndex(0);
    QList<Seen> seen;
    connect(frm.showView, &ShowView::changed, this, [&] {
        const ShowState state = frm.showView->current();
        seen << Seen{state.music, frm.lblNaechsterHintergrund->toolTip(),
                     frm.lblNaechsterHintergrund->isVisible(), frm.ListBox1->soundingIndex()};
        QVERIFY(!frm.lblNaechsterPausen->isVisible());
        QCOMPARE(frm.ListBox2->soundingIndex(), -1);
    });

    clickButton(frm.btnMediaPlayer2Start);
    QVERIFY(frm.advanceUntil([&] { return seen.size() >= 3; }, 10000));
    // Each change told once, and never a stopped moment between two songs.
    for (int i = 0; i < 3; ++i) {
        const int next = (i + 1) % 3;
        const MusicState& m = seen[i].music;
        QCOMPARE(m.list, 0);
        QCOMPARE(m.title, songs[i]);
        QCOMPARE(m.index, i);
        QCOMPARE(m.next, songs[next]);
        QCOMPARE(m.startsAgain, i == 2);
        QCOMPARE(seen[i].lineHint, expectedLine(songs[next], i == 2));
        QVERIFY(seen[i].lineShown);
        QCOMPARE(seen[i].mark, i);
    }
    QVERIFY(frm.showView->current().music.remainingMs > 0);

    clickButton(frm.btnMediaplayer2Stop);
    QTRY_COMPARE(seen.last().music.list, -1);
    QVERIFY(seen.last().music.title.isEmpty());
    QVERIFY(!seen.last().lineShown);
    QCOMPARE(seen.last().mark, -1);
    QVERIFY(!frm.showView->current().anythingSounds());
}

void TestShowView::markStaysWithTheSoundingSong() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const QStringList songs = {tone(440, 4000).path, tone(550, 4000).path, tone(660, 4000).path};
    frm.ListBox2->setEntries(songs);
    frm.ListBox2->selectIndex(1);
    ShowView& view = *frm.showView;
    clickButton(frm.btnMediaPlayer2PausenMusikStart);
    QTRY_COMPARE(view.current().music.list, 1);
    QCOMPARE(view.current().music.title, songs[1]);
    QCOMPARE(frm.ListBox2->soundingIndex(), 1);
    QVERIFY(frm.lblNaechsterPausen->isVisible());
    QVERIFY(!frm.lblNaechsterHintergrund->isVisible());

    // A click selects another entry; the mark is not the selection.
    QSignalSpy changed(&view, &ShowView::changed);
    clickItem(frm.ListBox2, 2);
    QCOMPARE(frm.ListBox2->selectedIndex(), 2);
    frm.advanceMs(50);
    QCOMPARE(frm.ListBox2->soundingIndex(), 1);
    QCOMPARE(changed.count(), 0);

    // Deleting the entry above moves the sounding song up; the advance goes on by SongIndex,
    // past the end now, so the list starts again, and the view says so.
    frm.ListBox2->selectIndex(0);
    clickMenuItem(frm.SongausPlayListloeschen1);
    QTRY_COMPARE(view.current().music.index, 0);
    QCOMPARE(frm.ListBox2->soundingIndex(), 0);
    QCOMPARE(view.current().music.next, songs[1]);
    QVERIFY(view.current().music.startsAgain);
    QCOMPARE(frm.lblNaechsterPausen->toolTip(), expectedLine(songs[1], true));
    clickButton(frm.btnMediaPlayer2PausenMusikStop);
}

void TestShowView::nextSongPassesOverGoneFiles_data() {
    QTest::addColumn<QString>("layout"); // an entry per letter: s a song, g a file that is gone
    QTest::addColumn<int>("startAt");
    QTest::addColumn<int>("next"); // the entry named next
    QTest::addColumn<bool>("startsAgain");
    QTest::newRow("song, gone, song") << "sgs" << 0 << 2 << false;
    QTest::newRow("two gone in a row") << "sggs" << 0 << 3 << false;
    QTest::newRow("gone last: the list starts again") << "ssg" << 1 << 0 << true;
    QTest::newRow("gone first, passed at the wrap") << "gss" << 2 << 1 << true;
    QTest::newRow("one song beside a gone one follows itself") << "sg" << 0 << 0 << true;
}

// The line names the song that will play, as the advance passes over what is gone.
void TestShowView::nextSongPassesOverGoneFiles() {
    QFETCH(QString, layout);
    QFETCH(int, startAt);
    QFETCH(int, next);
    QFETCH(bool, startsAgain);

    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QStringList entries;
    for (int i = 0; i < layout.size(); ++i)
        entries << (layout[i] == 's' ? tone(440 + 110 * i, 4000).path
                                     : folder.file(QString("weg%1.mp3").arg(i)));
    frm.ListBox1->setEntries(entries);
    for (int i = 0; i < layout.size(); ++i)
        QTRY_COMPARE(frm.ListBox1->isMissing(entries[i]), layout[i] == 'g');
    frm.ListBox1->selectIndex(startAt);
    clickButton(frm.btnMediaPlayer2Start);
    ShowView& view = *frm.showView;
    QTRY_COMPARE(view.current().music.list, 0);
    QCOMPARE(view.current().music.next, entries[next]);
    QCOMPARE(view.current().music.startsAgain, startsAgain);
    QTRY_COMPARE(frm.lblNaechsterHintergrund->toolTip(), expectedLine(entries[next], startsAgain));
    clickButton(frm.btnMediaplayer2Stop);
}

// Songs added while the list plays are looked up a moment later; a gone one among them leaves
// the line once it is marked.
void TestShowView::nextSongFollowsMarksThatComeLater() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const QStringList songs = {tone(440, 8000).path, tone(550, 8000).path};
    frm.ListBox1->setEntries(songs);
    frm.ListBox1->selectIndex(0);
    clickButton(frm.btnMediaPlayer2Start);
    ShowView& view = *frm.showView;
    QTRY_COMPARE(view.current().music.next, songs[1]);

    const QString gone = folder.file("weg.mp3");
    frm.ListBox1->insertEntry(1, gone);
    QTRY_VERIFY(frm.ListBox1->isMissing(gone));
    QTRY_COMPARE(view.current().music.next, songs[1]);
    QCOMPARE(frm.lblNaechsterHintergrund->toolTip(), expectedLine(songs[1], false));
    clickButton(frm.btnMediaplayer2Stop);
}

void TestShowView::songLineReads_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<QString>("line");
    QTest::newRow("title, artist, length") << "Galopp"
                                           << "Reiter" << 225400 << "Galopp – Reiter (3:45)";
    QTest::newRow("no artist") << "Galopp"
                               << "" << 59600 << "Galopp (1:00)";
    QTest::newRow("no length") << "Galopp"
                               << "Reiter" << 0 << "Galopp – Reiter";
    QTest::newRow("past an hour") << "Nacht"
                                  << "" << 3723000 << "Nacht (1:02:03)";
}

void TestShowView::songLineReads() {
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(int, lengthMs);
    QFETCH(QString, line);
    QCOMPARE(songLine(title, artist, lengthMs), line);
}

void TestShowView::titlesShowWhileFilesKeepPaths() {
    ProgramFolder folder;
    folder.write("hufklang.INI", "[Musik]\r\nListenAnzeige=Titel\r\n");
    const QString tagged = folder.file("galopp.mp3");
    const QString untagged = folder.file("trab.mp3");
    makeTaggedTone(tagged, 440, 3000, {"Galopp", "Reiterstaffel", ""});
    makeTaggedTone(untagged, 550, 1000, {});
    OfflineWindow frm;
    frm.show();
    ListBox* list = frm.ListBox1;
    list->setEntries({tagged, untagged});
    // Until the tags are read, the file name.
    QCOMPARE(list->shownText(0), QString("galopp.mp3"));
    QTRY_COMPARE(list->shownText(0), QString::fromUtf8("Galopp – Reiterstaffel (0:03)"));
    QTRY_COMPARE(list->shownText(1), QString("trab.mp3 (0:01)"));

    list->selectIndex(0);
    clickButton(frm.btnMediaPlayer2Start);
    QTRY_COMPARE(frm.showView->current().music.title,
                 QString::fromUtf8("Galopp – Reiterstaffel (0:03)"));
    QCOMPARE(frm.lblNaechsterHintergrund->text(), expectedLine("trab.mp3 (0:01)", false));
    clickButton(frm.btnMediaplayer2Stop);

    // Saved, shuffled and exchanged, the list is still one of paths.
    const ListView v = backgroundView(frm);
    typeIntoNextFileDialog(folder.path(), {"abend"});
    clickMenuItem(v.saveAs);
    QCOMPARE(readListFile(folder.file("abend.lst")), QStringList({tagged, untagged}));
    clickMenuItem(v.shuffle);
    QStringList shuffled = list->entries();
    shuffled.sort();
    QCOMPARE(shuffled, QStringList({tagged, untagged}));
    QCOMPARE(readListFile(folder.file(v.workingName)), list->entries());

    Options paths = frm.options;
    paths.listDisplay = ListDisplay::Path;
    frm.setOptions(paths);
    QCOMPARE(list->shownText(list->entries().indexOf(tagged)), readablePath(tagged));
    QVERIFY(folder.read("hufklang.INI").contains("ListenAnzeige=Pfad"));
}

MUSIK_TEST_MAIN(TestShowView)
#include "tst_showview.moc"
