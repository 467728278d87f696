// Closing the window while music sounds: the operator's close (close button, Alt+F4) asks
// "Es läuft noch Musik. Wirklich beenden?" with "Nein" as the default, and only "Ja" closes;
// nothing sounding, BeendenNachfragen=0, the program's own close (a signal) and the session's
// end close at once.
#include "app/closequestion.h"
#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/offlinewindow.h"
#include "support/testenv.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTimer>

namespace {
// A close as the window system delivers it when the operator closes the window; true when
// the window took it. (QTest itself delivers its key events so.)
bool closeAsOperator(QWidget* window) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
    return event.isAccepted();
}
} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private slots:
    void closeWhileMusicSounds_data();
    void closeWhileMusicSounds();
};

void TestClosing::closeWhileMusicSounds_data() {
    QTest::addColumn<QString>("sounds");     // "title", "list" or ""
    QTest::addColumn<QByteArray>("setting"); // BeendenNachfragen, empty: not in the file
    QTest::addColumn<QString>("how");        // "operator", "program" or "session"
    QTest::addColumn<QString>("answer");     // the operator's button, empty: no question
    QTest::addColumn<bool>("closes");

    QTest::newRow("title sounds, Nein") << "title" << QByteArray() << "operator"
                                        << "Nein" << false;
    QTest::newRow("list sounds, Return takes the default") << "list" << QByteArray() << "operator"
                                                           << "Return" << false;
    QTest::newRow("list sounds, Ja") << "list" << QByteArray("1") << "operator"
                                     << "Ja" << true;
    QTest::newRow("nothing sounds") << "" << QByteArray() << "operator"
                                    << "" << true;
    QTest::newRow("BeendenNachfragen=0") << "title" << QByteArray("0") << "operator"
                                         << "" << true;
    QTest::newRow("the program's own close: a signal") << "title" << QByteArray() << "program"
                                                       << "" << true;
    QTest::newRow("the session ends") << "list" << QByteArray() << "session"
                                      << "" << true;
}

void TestClosing::closeWhileMusicSounds() {
    QFETCH(QString, sounds);
    QFETCH(QByteArray, setting);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    ProgramFolder folder;
    if (!setting.isNull())
        folder.write("hufklang.INI", "[Musik]\r\nBeendenNachfragen=" + setting + "\r\n");
    const QByteArray before = folder.read("hufklang.INI");
    OfflineWindow frm;
    frm.show();
    const QString song = tone(440, 20000).path;
    if (sounds == "title") {
        frm.SiegerFileName = song;
        frm.btnPlaySiegerClick(&frm);
    } else if (sounds == "list") {
        frm.ListBox1->setEntries({song});
        frm.ListBox1->selectIndex(0);
        frm.btnMediaPlayer2StartClick(&frm);
    }
    MediaPlayer* player = sounds == "title" ? frm.MediaPlayer1 : frm.MediaPlayer2;
    QVERIFY(sounds.isEmpty() || player->DeviceID() != 0);

    // Notes every box that opens and answers it with `answer` (or closes it).
    QString title, text, defaultButton;
    QStringList buttons;
    QTimer boxes;
    connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        title = box->windowTitle();
        text = box->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (answer == "Return") return QTest::keyClick(box, Qt::Key_Return);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer) return b->click();
        box->close();
    });
    boxes.start(10);

    bool closed = false;
    if (how == "program") {
        closed = frm.close();
    } else {
        if (how == "session") frm.findChild<CloseQuestion*>()->sessionEnds();
        closed = closeAsOperator(&frm);
    }
    QCOMPARE(closed, closes);
    QCOMPARE(text.isEmpty(), answer.isEmpty());
    if (!answer.isEmpty()) {
        QCOMPARE(title, QString("Hufklang"));
        QCOMPARE(text, QString("Es läuft noch Musik. Wirklich beenden?"));
        QCOMPARE(defaultButton, QString("Nein"));
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Ja", "Nein"}));
    }
    // A refused close saves nothing and leaves the music playing.
    QCOMPARE(folder.read("hufklang.INI") != before, closes);
    QVERIFY(sounds.isEmpty() || player->DeviceID() != 0);
}

MUSIK_TEST_MAIN(TestClosing)
#include "tst_closing.moc"
