// Editing the playing list while a song plays: a deleted, loaded, exchanged or shuffled list
// leaves SongIndex alone, and the next song is whatever entry then stands there.
#include "helpers.h"
#include "support/recorder.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>

namespace {
constexpr int songMs = 800;
const double frequencies[] = {440, 660, 880, 1100, 1320};

enum class ListEdit { Delete, Load, Drop, Shuffle };

void loadNextListFrom(const QString& file) {
    answerNextModal([file](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) qFatal("expected a file dialog, got %s", w->metaObject()->className());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

void dragItem(ListBox* list, int from, int to) {
    const QPoint a = list->entryRect(from).center();
    const QPoint b = list->entryRect(to).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(list->viewport(), a + QPoint(0, 3));
    QTest::mouseMove(list->viewport(), b);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, b);
}
} // namespace

class TestEdits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editTakesEffectAtTheNextAdvance_data();
    void editTakesEffectAtTheNextAdvance();

private:
    Recorder rec;
};

void TestEdits::initTestCase() {
    QVERIFY2(rec.start(), "parec records nothing");
}

void TestEdits::editTakesEffectAtTheNextAdvance_data() {
    QTest::addColumn<ListEdit>("edit");
    QTest::newRow("delete the next song") << ListEdit::Delete;
    QTest::newRow("load another list") << ListEdit::Load;
    QTest::newRow("drop exchanges the next two") << ListEdit::Drop;
    QTest::newRow("shuffle") << ListEdit::Shuffle;
}

void TestEdits::editTakesEffectAtTheNextAdvance() {
    QFETCH(ListEdit, edit);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    QStringList songs;
    for (double f : frequencies) {
        ToneSpec spec;
        spec.frequency = f;
        spec.durationMs = songMs;
        songs << toneFile(spec).path;
    }
    frm.TrackBarPlayer2->setValue(1000);
    frm.ListBox1->setEntries(songs.mid(0, 4));
    frm.ListBox1->selectIndex(0);
    QSignalSpy notices(frm.MediaPlayer2, &MediaPlayer::OnNotify);
    const int64_t from = rec.now();
    clickButton(frm.btnMediaPlayer2Start);

    switch (edit) {
    case ListEdit::Delete:
        frm.ListBox1->selectIndex(1);
        frm.SongausPlayListelschen1->trigger();
        break;
    case ListEdit::Load:
        folder.write("abend.lst", (songs[3] + "\r\n" + songs[4] + "\r\n").toUtf8());
        loadNextListFrom(folder.file("abend.lst"));
        frm.Listeladen1->trigger();
        break;
    case ListEdit::Drop:
        dragItem(frm.ListBox1, 1, 2);
        break;
    case ListEdit::Shuffle:
        frm.mischen->trigger();
        break;
    }
    // Nothing of this happens before the song ends: it plays on, and SongIndex stays.
    QCOMPARE(frm.SongIndex, 1);
    QCOMPARE(notices.count(), 0);
    const QString next = frm.ListBox1->entry(1);
    if (edit != ListEdit::Shuffle) QVERIFY(next != songs[1]);
    const double expected = frequencies[songs.indexOf(next)];

    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    const int64_t until = rec.now() + Recorder::toFrames(songMs / 2);
    QTRY_VERIFY(rec.frames() > until);
    Recording r = rec.recording();
    const int64_t first = r.toneOnset(frequencies[0], from);
    QVERIFY(first >= 0);
    // The songs follow without a pause, so the next one fills the stretch after the first. Where
    // it begins comes from the recording: a dropout of a busy machine's delays what follows.
    const int64_t second = r.toneOnset(expected, first + Recorder::toFrames(songMs - 100), 0.2);
    QVERIFY2(second >= 0 && second < first + Recorder::toFrames(songMs + 200),
             qPrintable(QString("%1 Hz not heard after the first song").arg(expected)));
    const int64_t a = second + Recorder::toFrames(60);
    const int64_t b = second + Recorder::toFrames(songMs / 2 - 60);
    QTRY_VERIFY(rec.frames() > b);
    r = rec.recording();
    // Its level is the median of 50 ms windows, whole periods of every song's tone, so that a
    // dropout costs a window and not the level.
    const double level = r.steadyLevel(expected, a, b, 50);
    QVERIFY2(level > 0.4, qPrintable(QString("%1 Hz at %2").arg(expected).arg(level)));
    for (double other : frequencies)
        if (other != expected) QVERIFY(r.level(other, a, b) < 0.05);
    QCOMPARE(frm.SongIndex, 2);
    QCOMPARE(frm.ListBox1->selectedIndex(), 1);
}

MUSIK_TEST_MAIN(TestEdits)
#include "tst_edits.moc"
