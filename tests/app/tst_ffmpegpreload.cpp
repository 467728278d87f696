// FFmpeg beside the window: not loaded while the slots and lists hold only files that do
// without it, loaded without any Open once a list takes one that needs it.
#include "app/musik.h"
#include "support/format_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QTest>

namespace {
bool ffmpegIsMapped() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec");
}

QString fixture(Format format) {
    FormatTone tone;
    tone.format = format;
    return formatFile(tone).path;
}
} // namespace

class TestFfmpegPreload : public QObject {
    Q_OBJECT
private slots:
    void loadedOnlyForAFileThatNeedsIt();
};

void TestFfmpegPreload::loadedOnlyForAFileThatNeedsIt() {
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

MUSIK_TEST_MAIN(TestFfmpegPreload)
#include "tst_ffmpegpreload.moc"
