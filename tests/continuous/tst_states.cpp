// The continuous player's states, event by event: every event from every state, the restart
// of the last song, the placeholder entry, songs whose files are gone, clicks below the last
// song, failed opens, and the order an advance tries.
#include "app/families.h"
#include "helpers.h"
#include "platform/log.h"
#include "support/notices.h"
#include "support/offlinewindow.h"

#include <QSignalSpy>

namespace {
enum class Event {
    PlayBackground,
    PlayBreak,
    StopBackground,
    StopBreak,
    DoubleClickBackground,
    DoubleClickBreak,
    SongEnded,
    OtherNotice
};

// Both lists: two long songs and a short one, so that a row can wait for a song's end.
struct Lists {
    ToneFile long1 = tone(440, 3000), long2 = tone(550, 3000), short1 = tone(660, 400);
    ToneFile long3 = tone(770, 3000), long4 = tone(880, 3000), short2 = tone(990, 400);
    void fill(TfrmMusik& frm) const {
        frm.ListBox1->setEntries({long1.path, long2.path, short1.path});
        frm.ListBox2->setEntries({long3.path, long4.path, short2.path});
    }
};
} // namespace

class TestStates : public QObject {
    Q_OBJECT
private slots:
    void eachEventFromEachState_data();
    void eachEventFromEachState();
    void playStopPlayRestartsTheLastSong();
    void noSongOrNoFilePlaysNothing_data();
    void noSongOrNoFilePlaysNothing();
    void goneSongIsToldMarkedAndLogged_data();
    void goneSongIsToldMarkedAndLogged();
    void clickBelowTheLastSong_data();
    void clickBelowTheLastSong();
    void failedOpenLeavesTheStoppedPattern_data();
    void failedOpenLeavesTheStoppedPattern();
    void progressShowsTheSongAndItsRest();
    void advanceOrder_data();
    void advanceOrder();
};

void TestStates::eachEventFromEachState_data() {
    QTest::addColumn<Player>("before");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Player>("after");
    QTest::addColumn<int>("songIndex");
    QTest::addColumn<int>("selected1");
    QTest::addColumn<int>("selected2");
    QTest::addColumn<int>("aktiveListe"); // 0 unset, 1 ListBox1, 2 ListBox2

    using P = Player;
    using E = Event;
    // Before the event each list has item 0 selected (item 2, the short song, for the end of
    // a song); a start from there sets SongIndex to 1.
    QTest::newRow("stopped, play background")
        << P::Stopped << E::PlayBackground << P::Background << 1 << 0 << 0 << 1;
    QTest::newRow("stopped, play break")
        << P::Stopped << E::PlayBreak << P::Break << 1 << 0 << 0 << 2;
    QTest::newRow("stopped, stop background")
        << P::Stopped << E::StopBackground << P::Stopped << 0 << 0 << 0 << 0;
    QTest::newRow("stopped, stop break")
        << P::Stopped << E::StopBreak << P::Stopped << 0 << 0 << 0 << 0;
    QTest::newRow("stopped, double-click background")
        << P::Stopped << E::DoubleClickBackground << P::Background << 2 << 1 << 0 << 1;
    QTest::newRow("stopped, double-click break")
        << P::Stopped << E::DoubleClickBreak << P::Break << 2 << 0 << 1 << 2;
    QTest::newRow("stopped, song ended")
        << P::Stopped << E::SongEnded << P::Stopped << 0 << 2 << 2 << 0;
    QTest::newRow("stopped, other notice")
        << P::Stopped << E::OtherNotice << P::Stopped << 0 << 0 << 0 << 0;

    QTest::newRow("background, play background")
        << P::Background << E::PlayBackground << P::Background << 1 << 0 << 0 << 1;
    QTest::newRow("background, play break")
        << P::Background << E::PlayBreak << P::Background << 1 << 0 << 0 << 1;
    QTest::newRow("background, stop background")
        << P::Background << E::StopBackground << P::Stopped << 1 << 0 << 0 << 1;
    QTest::newRow("background, stop break")
        << P::Background << E::StopBreak << P::Background << 1 << 0 << 0 << 1;
    QTest::newRow("background, double-click background")
        << P::Background << E::DoubleClickBackground << P::Background << 2 << 1 << 0 << 1;
    QTest::newRow("background, double-click break")
        << P::Background << E::DoubleClickBreak << P::Break << 2 << 0 << 1 << 2;
    QTest::newRow("background, song ended wraps")
        << P::Background << E::SongEnded << P::Background << 1 << 0 << 2 << 1;
    QTest::newRow("background, other notice")
        << P::Background << E::OtherNotice << P::Background << 1 << 0 << 0 << 1;

    QTest::newRow("break, play background")
        << P::Break << E::PlayBackground << P::Break << 1 << 0 << 0 << 2;
    QTest::newRow("break, play break") << P::Break << E::PlayBreak << P::Break << 1 << 0 << 0 << 2;
    QTest::newRow("break, stop background")
        << P::Break << E::StopBackground << P::Break << 1 << 0 << 0 << 2;
    QTest::newRow("break, stop break")
        << P::Break << E::StopBreak << P::Stopped << 1 << 0 << 0 << 2;
    QTest::newRow("break, double-click background")
        << P::Break << E::DoubleClickBackground << P::Background << 2 << 1 << 0 << 1;
    QTest::newRow("break, double-click break")
        << P::Break << E::DoubleClickBreak << P::Break << 2 << 0 << 1 << 2;
    QTest::newRow("break, song ended wraps")
        << P::Break << E::SongEnded << P::Break << 1 << 2 << 0 << 2;
    QTest::newRow("break, other notice")
        << P::Break << E::OtherNotice << P::Break << 1 << 0 << 0 << 2;
}

void TestStates::eachEventFromEachState() {
    QFETCH(Player, before);
    QFETCH(Event, event);
    QFETCH(Player, after);
    QFETCH(int, songIndex);
    QFETCH(int, selected1);
    QFETCH(int, selected2);
    QFETCH(int, aktiveListe);

    static const Lists songs;
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    songs.fill(frm);
    const int startAt = event == Event::SongEnded ? 2 : 0;
    frm.ListBox1->selectIndex(startAt);
    frm.ListBox2->selectIndex(startAt);
    if (before == Player::Background) clickButton(frm.btnMediaPlayer2Start);
    if (before == Player::Break) clickButton(frm.btnMediaPlayer2PausenMusikStart);
    VERIFY_STATE(frm, before);

    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    switch (event) {
    case Event::PlayBackground:
        clickButton(frm.btnMediaPlayer2Start);
        break;
    case Event::PlayBreak:
        clickButton(frm.btnMediaPlayer2PausenMusikStart);
        break;
    case Event::StopBackground:
        clickButton(frm.btnMediaplayer2Stop);
        break;
    case Event::StopBreak:
        clickButton(frm.btnMediaPlayer2PausenMusikStop);
        break;
    case Event::DoubleClickBackground:
        doubleClickItem(frm.ListBox1, 1);
        break;
    case Event::DoubleClickBreak:
        doubleClickItem(frm.ListBox2, 1);
        break;
    case Event::SongEnded:
        if (before == Player::Stopped) {
            // A play that no start began: its end must not start the list.
            frm.MediaPlayer2->FileName = songs.short1.path;
            frm.MediaPlayer2->Open();
            frm.MediaPlayer2->Play();
        }
        CLOCK_TRY_COMPARE(frm, notices.count(), 1, 10000);
        break;
    case Event::OtherNotice:
        frm.MediaPlayer2Notify(frm.MediaPlayer2);
        break;
    }
    Application::ProcessMessages();

    VERIFY_STATE(frm, after);
    QCOMPARE(frm.SongIndex, songIndex);
    QCOMPARE(frm.ListBox1->selectedIndex(), selected1);
    QCOMPARE(frm.ListBox2->selectedIndex(), selected2);
    ListBox* const expectedList[] = {nullptr, frm.ListBox1, frm.ListBox2};
    QCOMPARE(frm.AktiveListe, expectedList[aktiveListe]);
}

void TestStates::playStopPlayRestartsTheLastSong() {
    ProgramFolder folder;
    OfflineWindow frm;
    const ToneFile first = tone(440, 400), second = tone(550, 3000);
    frm.ListBox1->setEntries({first.path, second.path});
    frm.ListBox1->selectIndex(0);
    clickButton(frm.btnMediaPlayer2Start);
    CLOCK_TRY_COMPARE(frm, frm.SongIndex, 2, 10000);
    QCOMPARE(frm.MediaPlayer2->FileName, folder.file("temp.mp3"));
    clickButton(frm.btnMediaplayer2Stop);
    VERIFY_STATE(frm, Player::Stopped);
    QCOMPARE(frm.ListBox1->selectedIndex(), 1);
    QCOMPARE(frm.AktiveListe, frm.ListBox1);

    clickButton(frm.btnMediaPlayer2Start);
    VERIFY_STATE(frm, Player::Background);
    QCOMPARE(frm.SongIndex, 2);
    QCOMPARE(frm.ListBox1->selectedIndex(), 1);
    // The first song after a start plays from its own path, from its beginning.
    QCOMPARE(frm.MediaPlayer2->FileName, second.path);
    QVERIFY(frm.MediaPlayer2->Position() < 1000);
}

void TestStates::noSongOrNoFilePlaysNothing_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("backgroundPlaying");
    QTest::addColumn<QString>("entry"); // "" for no selection
    QTest::addColumn<int>("songIndex");

    const QString placeholder = QString::fromUtf8("hier rechts klicken um Musik auszuwählen");
    const QString missing = "/nirgends/fehlt.mp3";
    QTest::newRow("play background, placeholder") << 0 << false << false << placeholder << 1;
    QTest::newRow("play break, missing file") << 1 << false << false << missing << 1;
    QTest::newRow("play background, nothing selected") << 0 << false << false << QString() << 0;
    QTest::newRow("double-click break placeholder") << 1 << true << false << placeholder << 1;
    QTest::newRow("double-click other list's placeholder while playing")
        << 1 << true << true << placeholder << 1;
}

void TestStates::noSongOrNoFilePlaysNothing() {
    QFETCH(int, which);
    QFETCH(bool, doubleClick);
    QFETCH(bool, backgroundPlaying);
    QFETCH(QString, entry);
    QFETCH(int, songIndex);

    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const ToneFile song = tone(440, 3000);
    const ContinuousList target = continuousLists(frm)[which];
    frm.ListBox1->setEntries(
        {QString::fromUtf8("hier rechts klicken um Musik auszuwählen"), song.path});
    target.list->setEntries({entry.isEmpty() ? QString("x") : entry, song.path});
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    if (backgroundPlaying) {
        frm.ListBox1->selectIndex(1);
        clickButton(frm.btnMediaPlayer2Start);
        VERIFY_STATE(frm, Player::Background);
    }
    if (!entry.isEmpty()) target.list->selectIndex(0);

    if (doubleClick)
        doubleClickItem(target.list, 0);
    else
        clickButton(target.play);
    Application::ProcessMessages();

    VERIFY_STATE(frm, Player::Stopped);
    QCOMPARE(frm.SongIndex, songIndex);
    // A double-click has stopped what played: its play has ended with its notice.
    QCOMPARE(notices.count(), backgroundPlaying ? 1 : 0);
    if (!backgroundPlaying) QCOMPARE(frm.MediaPlayer2->DeviceID(), 0u);
}

void TestStates::goneSongIsToldMarkedAndLogged_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<Player>("before");
    QTest::newRow("play background") << 0 << false << Player::Stopped;
    QTest::newRow("play break") << 1 << false << Player::Stopped;
    QTest::newRow("double-click, stopped") << 1 << true << Player::Stopped;
    // What plays goes on: no surprise silence for a song that cannot sound.
    QTest::newRow("double-click while the background plays") << 0 << true << Player::Background;
    QTest::newRow("double-click the break list while the background plays")
        << 1 << true << Player::Background;
}

void TestStates::goneSongIsToldMarkedAndLogged() {
    QFETCH(int, which);
    QFETCH(bool, doubleClick);
    QFETCH(Player, before);

    ProgramFolder folder;
    startLogFile(folder.path());
    const QString gone = folder.file("weg.mp3");
    const ToneFile song = tone(440, 3000);
    // The gone song is in the list file that the window restores at start.
    const ListRow& row = listRows[which];
    folder.write(row.workingName, (gone + "\r\n" + song.path + "\r\n").toUtf8());
    folder.write("hufklang.INI", QByteArray("[Musik]\r\n") + row.settingsKey + "=" +
                                     folder.file(row.workingName).toUtf8() + "\r\n");
    OfflineWindow frm;
    frm.show();
    const ContinuousList target = continuousLists(frm)[which];
    QCOMPARE(target.list->count(), 2);
    QTRY_VERIFY(target.list->isMissing(gone));
    QVERIFY(!target.list->isMissing(song.path));
    QVERIFY2(folder.read("hufklang.log").contains("Datei fehlt"),
             folder.read("hufklang.log").constData());

    if (before == Player::Background) {
        if (which == 1) frm.ListBox1->setEntries({gone, song.path});
        frm.ListBox1->selectIndex(1);
        clickButton(frm.btnMediaPlayer2Start);
        VERIFY_STATE(frm, Player::Background);
    }
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    NoticeWatcher told;
    target.list->selectIndex(0);
    if (doubleClick)
        doubleClickItem(target.list, 0);
    else
        clickButton(target.play);
    Application::ProcessMessages();

    QTRY_COMPARE(told.seen, QStringList{"Datei fehlt: weg.mp3"});
    QVERIFY(Notice::current()->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    VERIFY_STATE(frm, before);
    QCOMPARE(notices.count(), 0);
    QVERIFY(target.list->isMissing(gone));
}

void TestStates::clickBelowTheLastSong_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<Player>("before");
    QTest::newRow("click, then Play plays the selected song") << 0 << false << Player::Stopped;
    QTest::newRow("click in the break list while the background plays")
        << 1 << false << Player::Background;
    QTest::newRow("double-click while the background plays: nothing")
        << 0 << true << Player::Background;
    QTest::newRow("double-click in the break list while the background plays: nothing")
        << 1 << true << Player::Background;
    QTest::newRow("double-click while stopped: nothing") << 1 << true << Player::Stopped;
}

void TestStates::clickBelowTheLastSong() {
    QFETCH(int, which);
    QFETCH(bool, doubleClick);
    QFETCH(Player, before);

    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    Lists lists;
    lists.fill(frm);
    frm.ListBox1->selectIndex(1);
    frm.ListBox2->selectIndex(1);
    if (before == Player::Background) {
        clickButton(frm.btnMediaPlayer2Start);
        VERIFY_STATE(frm, Player::Background);
    }
    const ContinuousList target = continuousLists(frm)[which];
    const int selected = target.list->selectedIndex();
    const int songIndex = frm.SongIndex;
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const QPoint below(40, target.list->viewport()->height() - 8);
    QCOMPARE(target.list->itemAtPos(below), -1);

    if (doubleClick)
        QTest::mouseDClick(target.list->viewport(), Qt::LeftButton, {}, below);
    else
        QTest::mouseClick(target.list->viewport(), Qt::LeftButton, {}, below);
    Application::ProcessMessages();

    QCOMPARE(target.list->selectedIndex(), selected);
    VERIFY_STATE(frm, before);
    QCOMPARE(frm.SongIndex, songIndex);
    QCOMPARE(notices.count(), 0);
    // The selection kept, Play starts from it.
    if (before == Player::Stopped && !doubleClick) {
        clickButton(target.play);
        VERIFY_STATE(frm, which == 0 ? Player::Background : Player::Break);
        QCOMPARE(frm.MediaPlayer2->SourceName, target.list->entry(selected));
    }
}

void TestStates::failedOpenLeavesTheStoppedPattern_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<Player>("before");
    QTest::newRow("play background") << 0 << false << Player::Stopped;
    QTest::newRow("double-click break while stopped") << 1 << true << Player::Stopped;
    QTest::newRow("double-click background while break plays") << 0 << true << Player::Break;
    QTest::newRow("double-click break while it plays") << 1 << true << Player::Break;
}

void TestStates::failedOpenLeavesTheStoppedPattern() {
    QFETCH(int, which);
    QFETCH(bool, doubleClick);
    QFETCH(Player, before);

    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const ToneFile song = tone(440, 3000);
    const QString broken = corruptMp3File();
    frm.ListBox1->setEntries({song.path, broken});
    frm.ListBox2->setEntries({song.path, broken});
    if (before == Player::Break) {
        frm.ListBox2->selectIndex(0);
        clickButton(frm.btnMediaPlayer2PausenMusikStart);
        VERIFY_STATE(frm, Player::Break);
    }
    const ContinuousList target = continuousLists(frm)[which];
    target.list->selectIndex(1);

    SeenBox box;
    answerNextBox(&box);
    if (doubleClick)
        doubleClickItem(target.list, 1);
    else
        clickButton(target.play);
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.title, QString("MP3"));
    QVERIFY2(box.text.contains(broken), qPrintable(box.text));

    VERIFY_STATE(frm, Player::Stopped);
    QCOMPARE(frm.MediaPlayer2->DeviceID(), 0u);
    QCOMPARE(frm.SongIndex, 2);
    // With Timer2 off nothing asks the closed player again: no second box follows.
    frm.advanceMs(600);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestStates::progressShowsTheSongAndItsRest() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    const ToneFile first = tone(440, 400), second = tone(550, 2600);
    frm.ListBox2->setEntries({first.path, second.path});
    frm.ListBox2->selectIndex(0);
    clickButton(frm.btnMediaPlayer2PausenMusikStart);
    QCOMPARE(frm.ProgressBar2->maximum(), 400);
    QCOMPARE(frm.Label10->text(), QString("0:00 min."));

    CLOCK_TRY_COMPARE(frm, frm.SongIndex, 2, 10000);
    // The advance sets both bars' range; bars and labels follow at the next tick.
    QCOMPARE(frm.ProgressBar1->maximum(), 2600);
    QCOMPARE(frm.ProgressBar2->maximum(), 2600);
    CLOCK_TRY_COMPARE(frm, frm.Label10->text(), QString("0:02 min."), 5000);
    QVERIFY(frm.advanceUntil([&] { return frm.ProgressBar2->value() > 300; }, 5000));
    QCOMPARE(frm.ProgressBar1->value(), frm.ProgressBar2->value());
    QCOMPARE(frm.Label8->text(), frm.Label10->text());
    CLOCK_TRY_COMPARE(frm, frm.Label10->text(), QString("0:01 min."), 5000);

    clickButton(frm.btnMediaPlayer2PausenMusikStop);
    QCOMPARE(frm.ProgressBar2->value(), 0);
    QCOMPARE(frm.Label10->text(), QString("0:01 min."));
    // A closed player leaves the display alone.
    frm.MediaPlayer2->Close();
    frm.Timer2Timer(frm.Timer2);
    QCOMPARE(frm.Label10->text(), QString("0:01 min."));
    QCOMPARE(frm.ProgressBar2->value(), 0);
}

void TestStates::advanceOrder_data() {
    QTest::addColumn<int>("songIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("next song, then round") << 2 << 4 << std::vector<int>{2, 3, 0, 1};
    QTest::newRow("after the last, the top") << 4 << 4 << std::vector<int>{0, 1, 2, 3};
    QTest::newRow("list became shorter") << 5 << 3 << std::vector<int>{0, 1, 2};
    QTest::newRow("one song") << 1 << 1 << std::vector<int>{0};
    QTest::newRow("emptied list") << 1 << 0 << std::vector<int>{};
}

void TestStates::advanceOrder() {
    QFETCH(int, songIndex);
    QFETCH(int, count);
    QFETCH(std::vector<int>, order);
    QCOMPARE(::advanceOrder(songIndex, count), order);
}

MUSIK_TEST_MAIN(TestStates)
#include "tst_states.moc"
