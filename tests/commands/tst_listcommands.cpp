// The two list commands ("Hintergrund Musik starten", "Pausen Musik starten") from each of
// their triggers, on the real window: while the other list plays, a list's command switches to
// it from its selected song, as a double-click there does, and the Play buttons keep the
// playing pattern; while its own list plays it does not restart it; and a switch to no song,
// or to a song that is gone, leaves the music playing and says why.
#include "desk/deskwindow.h"

#include "commands/commands.h"
#include "support/notices.h"

namespace {
// What the list that is switched to has selected.
enum class Selected { Song, Placeholder, Gone };

const char* const placeholder = "hier rechts klicken um Musik auszuwählen";
} // namespace

Q_DECLARE_METATYPE(Selected)

class TestListCommands : public QObject {
    Q_OBJECT
private slots:
    void commandWhileAListPlays_data();
    void commandWhileAListPlays();
};

void TestListCommands::commandWhileAListPlays_data() {
    QTest::addColumn<Player>("before");
    QTest::addColumn<Command>("command");
    QTest::addColumn<Trigger>("from");
    QTest::addColumn<Selected>("selected"); // in the command's list
    QTest::addColumn<Player>("after");
    QTest::addColumn<int>("songIndex");
    QTest::addColumn<QString>("told"); // the notice, empty for none

    using P = Player;
    const Command toBreak = Command::StartPausen, toBackground = Command::StartHintergrund;
    const Selected song = Selected::Song;
    // Each list holds two songs; the one that plays began at its first, and the command's list
    // has its second selected, so a switch makes SongIndex 2.
    // clang-format off
    QTest::newRow("background plays, F10 switches to the break list")
        << P::Background << toBreak << Trigger::Window << song << P::Break << 2 << "";
    QTest::newRow("break plays, the global key switches to the background list")
        << P::Break << toBackground << Trigger::Global << song << P::Background << 2 << "";
    QTest::newRow("background plays, the phone's Pause switches to the break list")
        << P::Background << toBreak << Trigger::Remote << song << P::Break << 2 << "";
    QTest::newRow("background plays, F9 does not restart it")
        << P::Background << toBackground << Trigger::Window << song << P::Background << 1 << "";
    QTest::newRow("break plays, OSC pausen/start does not restart it")
        << P::Break << toBreak << Trigger::Osc << song << P::Break << 1 << "";
    QTest::newRow("stopped, F10 plays the break list from its selected song")
        << P::Stopped << toBreak << Trigger::Window << song << P::Break << 2 << "";
    QTest::newRow("the placeholder selected: the background plays on")
        << P::Background << toBreak << Trigger::Osc << Selected::Placeholder << P::Background << 1
        << QString::fromUtf8("Pausen Musik: Kein Song markiert, die Hintergrund Musik spielt weiter.");
    QTest::newRow("a gone song selected: the break list plays on")
        << P::Break << toBackground << Trigger::Window << Selected::Gone << P::Break << 1
        << "Datei fehlt: weg.mp3";
    // clang-format on
}

void TestListCommands::commandWhileAListPlays() {
    QFETCH(Player, before);
    QFETCH(Command, command);
    QFETCH(Trigger, from);
    QFETCH(Selected, selected);
    QFETCH(Player, after);
    QFETCH(int, songIndex);
    QFETCH(QString, told);

    OfflineDeskWindow w;
    TfrmMusik& frm = *w.frm;
    const QStringList background = {tone(backgroundFrequency, 3000).path, tone(1100, 3000).path};
    const QStringList breaks = {tone(breakFrequency, 3000).path, tone(1300, 3000).path};
    frm.ListBox1->setEntries(background);
    frm.ListBox2->setEntries(breaks);
    frm.ListBox1->selectIndex(0);
    frm.ListBox2->selectIndex(0);
    QSignalSpy starts(frm.MediaPlayer2, &MediaPlayer::playStarted);
    if (before == Player::Background) clickButton(frm.btnMediaPlayer2Start);
    if (before == Player::Break) clickButton(frm.btnMediaPlayer2PausenMusikStart);
    VERIFY_STATE(frm, before);
    QTRY_COMPARE(starts.count(), before == Player::Stopped ? 0 : 1);
    starts.clear();

    const bool toBreak = command == Command::StartPausen;
    ListBox* target = toBreak ? frm.ListBox2 : frm.ListBox1;
    const QString gone = w.folder.file("weg.mp3");
    if (selected == Selected::Placeholder) target->setEntries({QString::fromUtf8(placeholder)});
    if (selected == Selected::Gone) target->setEntries({gone});
    target->selectIndex(selected == Selected::Song ? 1 : 0);
    // The look for files that are gone has been and marked what it found.
    QTRY_COMPARE(target->isMissing(gone), selected == Selected::Gone);

    const QString sounding = frm.MediaPlayer2->SourceName;
    NoticeWatcher notices;
    if (from == Trigger::Window)
        pressKey(&frm, frm.options.windowKey[indexOf(command)]);
    else
        QCOMPARE(frm.commands->run(command, from), Commands::Outcome::Done);
    Application::ProcessMessages();

    VERIFY_STATE(frm, after);
    QCOMPARE(frm.SongIndex, songIndex);
    const bool switched = after != before;
    w.offline().advanceMs(100);
    QCOMPARE(starts.count(), switched ? 1 : 0);
    QCOMPARE(frm.MediaPlayer2->SourceName,
             switched ? (toBreak ? breaks : background)[1] : sounding);
    if (after != Player::Stopped)
        QCOMPARE(frm.AktiveListe, after == Player::Break ? frm.ListBox2 : frm.ListBox1);
    QTRY_COMPARE(notices.all(), told);
}

MUSIK_TEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
