// The audio libraries beside the window: SDL not while the window is built, then without any
// Open once it shows; FFmpeg not while the slots and lists hold only files that do without it,
// then without any Open once a list takes one that needs it.
#include "app/musik.h"
#include "support/format_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QTest>

namespace {
bool isMapped(const char* library) {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool ffmpegIsMapped() {
    return isMapped("libavcodec");
}

QString fixture(Format format) {
    FormatTone tone;
    tone.format = format;
    return formatFile(tone).path;
}
} // namespace

class TestLibraryPreload : public QObject {
    Q_OBJECT
private slots:
    void sdlLoadedOnceTheWindowShows();
    void loadedOnlyForAFileThatNeedsIt();
};

void TestLibraryPreload::sdlLoadedOnceTheWindowShows() {
    ProgramFolder folder;
    TfrmMusik frm;
    // Its decoder threads are running by now; a load among them would hold up the window's own
    // threads and first paint.
    QTest::qWait(300);
    QVERIFY(!isMapped("libSDL2"));
    frm.show();
    QTRY_VERIFY_WITH_TIMEOUT(isMapped("libSDL2"), 10000);
}

void TestLibraryPreload::loadedOnlyForAFileThatNeedsIt() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.SiegerFileName = fixture(Format::Mp3);
    // Vorbis and Opus are told from FLAC in Ogg by their content, not by their name.
    frm.ListBox1->setEntries({fixture(Format::Wav16), fixture(Format::Vorbis),
                              fixture(Format::Opus), renamedCopy(fixture(Format::Mp3), "ohne")});
    frm.show();
    QTest::qWait(1500);
    QVERIFY(!ffmpegIsMapped());
    frm.ListBox2->setEntries({renamedCopy(fixture(Format::M4a), "pause.musik")});
    QTRY_VERIFY_WITH_TIMEOUT(ffmpegIsMapped(), 10000);
}

MUSIK_TEST_MAIN(TestLibraryPreload)
#include "tst_librarypreload.moc"
