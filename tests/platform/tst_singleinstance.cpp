// The lock file of the copy that runs on a folder: held by a copy running here it keeps a
// second start out; left behind by one that cannot be running (gone, on another computer, cut
// off while writing it) it is taken over.
#include "platform/singleinstance.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void lockLeftBehindIsTakenOver_data();
    void lockLeftBehindIsTakenOver();
};

void TestSingleInstance::lockLeftBehindIsTakenOver_data() {
    QTest::addColumn<QByteArray>("lock"); // "@pid" and "@name" stand for a running copy's
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("first");

    const QByteArray here = '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    QTest::newRow("held by a copy running here") << "@pid\n@name" + here << 0 << false;
    QTest::newRow("its copy is gone") << "@gone\n@name" + here << 0 << true;
    QTest::newRow("left on another computer")
        << QByteArray("@pid\n@name\nder-andere-laptop\n") << 0 << true;
    QTest::newRow("being written by a start right now") << QByteArray() << 0 << false;
    QTest::newRow("left empty by a power cut") << QByteArray() << 60 << true;
}

void TestSingleInstance::lockLeftBehindIsTakenOver() {
    QFETCH(QByteArray, lock);
    QFETCH(int, ageSeconds);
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
    folder.write("hufklang.lock", lock);
    QFile file(folder.file("hufklang.lock"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    file.close();

    SingleInstance instance(folder.path());
    QCOMPARE(instance.isFirst(), first);
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    QCOMPARE(folder.read("hufklang.lock").startsWith(holder), first || lock.startsWith(holder));
}

MUSIK_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
