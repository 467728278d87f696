// The application's error box: its text rule, and that an error raised in a handler reaches
// it with caption "MP3" while the program goes on.
#include "platform/exception.h"
#include "support/testenv.h"

#include <QMessageBox>
#include <QTimer>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void errorBoxText_data();
    void errorBoxText();
    void handlerErrorShowsErrorBox();
    void programFolderFollowsExecutable();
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

MUSIK_TEST_MAIN(TestApplication)
#include "tst_application.moc"
