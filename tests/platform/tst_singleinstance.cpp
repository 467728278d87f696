// The lock file of the copy that runs on a folder: held by a running copy it keeps a second
// start out; left behind by one that is not running (gone, on another computer, cut off while
// writing it) it is taken over; something that is no file in its place (a pipe, a folder, a
// device, a link) stops the start at once with the cause, never a wait.
#include "platform/singleinstance.h"
#include "support/odd_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <memory>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void lockLeftBehindIsTakenOver_data();
    void lockLeftBehindIsTakenOver();
    void noFileAsTheLockStopsTheStart_data();
    void noFileAsTheLockStopsTheStart();
};

void TestSingleInstance::lockLeftBehindIsTakenOver_data() {
    QTest::addColumn<QByteArray>("lock"); // "@pid" and "@name" stand for a running copy's
    QTest::addColumn<bool>("held");       // a running copy holds it
    QTest::addColumn<bool>("first");

    const QByteArray here = '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    QTest::newRow("held by a copy running here") << "@pid\n@name" + here << true << false;
    QTest::newRow("naming this copy, held by none") << "@pid\n@name" + here << false << true;
    QTest::newRow("its copy is gone") << "@gone\n@name" + here << false << true;
    QTest::newRow("left on another computer")
        << QByteArray("@pid\n@name\nder-andere-laptop\n") << false << true;
    QTest::newRow("held by a copy that is still writing it") << QByteArray() << true << false;
    QTest::newRow("left empty by a power cut") << QByteArray() << false << true;
}

void TestSingleInstance::lockLeftBehindIsTakenOver() {
    QFETCH(QByteArray, lock);
    QFETCH(bool, held);
    QFETCH(bool, first);

    QProcess gone;
    gone.start("true");
    QVERIFY(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished());
    lock.replace("@pid", QByteArray::number(QCoreApplication::applicationPid()))
        .replace("@gone", QByteArray::number(gonePid))
        .replace("@name", QCoreApplication::applicationFilePath().section('/', -1).toUtf8());
    ProgramFolder folder;
    std::unique_ptr<SingleInstance> running;
    if (held) {
        running = std::make_unique<SingleInstance>(folder.path());
        QVERIFY(running->isFirst());
    }
    folder.write("hufklang.lock", lock);

    SingleInstance instance(folder.path());
    QCOMPARE(instance.isFirst(), first);
    QVERIFY(instance.refusal().isEmpty());
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    QCOMPARE(folder.read("hufklang.lock").startsWith(holder), first || lock.startsWith(holder));
}

void TestSingleInstance::noFileAsTheLockStopsTheStart_data() {
    QTest::addColumn<QString>("thing");
    for (const char* thing : {"fifo", "folder", "device", "link to a file"})
        QTest::newRow(thing) << QString(thing);
}

void TestSingleInstance::noFileAsTheLockStopsTheStart() {
    QFETCH(QString, thing);
    ProgramFolder folder;
    const QString lock = folder.file("hufklang.lock");
    if (thing == "fifo") makeFifo(folder.path(), "hufklang.lock");
    if (thing == "folder") QVERIFY(QDir().mkpath(lock));
    if (thing == "device") makeDeviceNode(folder.path(), "hufklang.lock");
    if (thing == "link to a file") {
        folder.write("anderswo", "bleibt\n");
        QVERIFY(QFile::link(folder.file("anderswo"), lock));
    }
    {
        SingleInstance instance(folder.path());
        QVERIFY(!instance.isFirst());
        QCOMPARE(instance.refusal(),
                 QString::fromUtf8("Die Sperrdatei %1 ist keine gewöhnliche Datei (ein Ordner, ein "
                                   "Gerät, eine Pipe oder ein Verweis); bitte entfernen")
                     .arg(lock));
    }
    // Left as it was.
    QVERIFY(QFileInfo(lock).isSymLink() == (thing == "link to a file"));
    QVERIFY(QFileInfo::exists(lock));
    if (thing == "link to a file") QCOMPARE(folder.read("anderswo"), QByteArray("bleibt\n"));
}

MUSIK_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
