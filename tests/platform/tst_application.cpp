// The application's error box: its text rule, and that an error raised in a handler reaches
// it with caption "MP3" while the program goes on; where the program folder and the settings
// file are, by where the executable lies.
#include "platform/exception.h"
#include "support/testenv.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void errorBoxText_data();
    void errorBoxText();
    void handlerErrorShowsErrorBox();
    void programFolderFollowsExecutable();
    void folderAndSettingsByExecutable_data();
    void folderAndSettingsByExecutable();
};

void TestApplication::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Datei x kann nicht geöffnet werden"
                           << "Datei x kann nicht geöffnet werden.";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends in dot") << "Fertig."
                                 << "Fertig.";
    QTest::newRow("ends in !") << "Achtung!"
                               << "Achtung!";
    QTest::newRow("ends in blank") << "Text "
                                   << "Text ";
    QTest::newRow("ends in )") << "Fehler (3)"
                               << "Fehler (3)";
    QTest::newRow("ends in /") << "Ordner /tmp/"
                               << "Ordner /tmp/.";
    QTest::newRow("ends in umlaut") << "Lautstärke"
                                    << "Lautstärke.";
}

void TestApplication::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(::errorBoxText(message), shown);
}

void TestApplication::handlerErrorShowsErrorBox() {
    QTimer source;
    source.setSingleShot(true);
    bool after = false;
    connect(&source, &QTimer::timeout,
            [] { throw Exception("In /x kann nicht geschrieben werden"); });
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    source.start(0);
    QTimer::singleShot(50, [&] { after = true; });
    QTRY_VERIFY(after);
    QTRY_COMPARE(text, QString("In /x kann nicht geschrieben werden."));
    QCOMPARE(title, QString("MP3"));
    QCOMPARE(icon, QMessageBox::Critical);
}

void TestApplication::programFolderFollowsExecutable() {
    ProgramFolder folder;
    QCOMPARE(Application::exeName(), folder.file("hufklang"));
    QCOMPARE(Application::programFolder(), folder.path());
}

void TestApplication::folderAndSettingsByExecutable_data() {
    QTest::addColumn<QString>("exe"); // as the running executable's link reads; "@" its folder
    QTest::addColumn<bool>("inDataFolder");
    QTest::addColumn<QString>("settings");
    QTest::newRow("a folder of its own") << "@/hufklang" << false << "hufklang.INI";
    QTest::newRow("an extension is replaced") << "@/hufklang.bin" << false << "hufklang.INI";
    // Writable for root, but the package's: removing it must leave nothing behind.
    QTest::newRow("installed in /usr/bin") << "/usr/bin/hufklang" << true << "hufklang.INI";
    QTest::newRow("installed in /usr/local/bin")
        << "/usr/local/bin/hufklang" << true << "hufklang.INI";
    // The stick dropped out for a moment as the program started.
    QTest::newRow("gone from the stick") << "@/hufklang (deleted)" << false << "hufklang.INI";
    QTest::newRow("a file really named so") << "@/odd (deleted)" << false << "odd (deleted).INI";
}

void TestApplication::folderAndSettingsByExecutable() {
    QFETCH(QString, exe);
    QFETCH(bool, inDataFolder);
    QFETCH(QString, settings);
    QTemporaryDir beside, data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    exe.replace('@', beside.path());
    if (exe.endsWith("odd (deleted)")) QVERIFY(QFile(exe).open(QIODevice::WriteOnly));
    Application::setExeName(exe);
    const QString folder = inDataFolder ? data.path() + "/hufklang/" : beside.path() + '/';
    const QString programFolder = Application::programFolder();
    const QString settingsFile = Application::settingsFile();
    Application::setExeName(QString());
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    QCOMPARE(programFolder, folder);
    QCOMPARE(settingsFile, folder + settings);
    QCOMPARE(QFileInfo(folder).isDir(), true);
    // The folder it made holds the remote's keys: the user's alone.
    if (inDataFolder)
        QCOMPARE(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
}

MUSIK_TEST_MAIN(TestApplication)
#include "tst_application.moc"
