// A file opened while the system loads a library (SDL's beside the window's first starts) waits
// for the loader as well as for the disk: a good file is never called unreadable for it.
#include "audio/mediaplayer.h"
#include "audio/runtimelibrary.h"
#include "platform/exception.h"
#include "support/format_fixtures.h"
#include "support/testenv.h"

#include <thread>

class TestLoaderBusy : public QObject {
    Q_OBJECT
private slots:
    void openWaitsForTheLoaderNotOnlyForTheDisk();
};

// The WAV is the first file of the process that needs libsndfile, whose load then waits for
// the slow library's.
void TestLoaderBusy::openWaitsForTheLoaderNotOnlyForTheDisk() {
    const QString wav = formatFile({Format::Wav16}).path;
    MediaPlayer player;
    player.FileName = wav;
    RuntimeLibrary slow(MUSIK_SLOW_LIBRARY, -1, "langsame Bibliothek",
                        [](QLibrary&) { return true; });
    std::thread loading([&slow] { slow.load(); });
    QTRY_VERIFY(RuntimeLibrary::loaderBusyWithin(0));
    QTest::qWait(100); // inside the slow library's constructor
    QString failure;
    try {
        player.Open();
    } catch (const Exception& e) {
        failure = e.message();
    }
    loading.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(player.Length() > 0);
}

MUSIK_TEST_MAIN(TestLoaderBusy)
#include "tst_loaderbusy.moc"
