// At home on the desktop: Qt's dialogs, boxes and edit menus speak German under an English
// system, an installed copy keeps its files in the user's data folder, and the Debian package
// installs, validates and starts as an ordinary user.
#include "playlists/listview.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"
#include "support/virtualdisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {
// Every text a widget shows on its labels, buttons and menu entries, without the '&' of the
// shortcut and without a menu entry's key.
QStringList shownTexts(QWidget* w) {
    QStringList texts;
    auto plain = [](QString text) { return text.remove('&').section('\t', 0, 0); };
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible()) texts << plain(l->text());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible()) texts << plain(b->text());
    if (auto* menu = qobject_cast<QMenu*>(w))
        for (QAction* a : menu->actions())
            texts << plain(a->text());
    return texts;
}

// Closes every message box that opens while it lives and remembers its text, so that a box
// fails the test instead of blocking it; file dialogs are left to their answers.
class BoxCatcher {
public:
    BoxCatcher() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen += box->text() + '\n';
            box->close();
        });
        timer.start(10);
    }
    QString seen;

private:
    QTimer timer;
};

struct Run {
    bool ok = false;
    QByteArray out;
    QString failure; // the command and what it printed, when it failed
};

Run run(const QString& program, const QStringList& args, int timeoutMs = 60000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    if (!finished) p.kill(), p.waitForFinished();
    Run r;
    r.out = p.readAllStandardOutput();
    r.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.failure = program + ' ' + args.join(' ') + (finished ? "\n" : " (timed out)\n") +
                    QString::fromLocal8Bit(r.out + p.readAllStandardError());
    return r;
}

#define RUN_OK(result, ...)                                                                        \
    const Run result = run(__VA_ARGS__);                                                           \
    QVERIFY2(result.ok, qPrintable(result.failure))

// Files below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

void giveToNobody(const QString& path) {
    const passwd* user = getpwnam("nobody");
    const group* grp = getgrnam("nogroup");
    if (!user || !grp || ::chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid))
        qFatal("cannot give %s to nobody", qPrintable(path));
}

const QString packageId = "de.hufklang.Hufklang";
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileDialogsSpeakGerman_data();
    void fileDialogsSpeakGerman();
    void boxesAndEditMenusSpeakGerman();
    void installedCopyKeepsFilesInDataFolder();
    void packageInstallsAndStartsAsUser();
};

void TestDesktop::initTestCase() {
    // The dialogs' German must come from the program, not from a German system.
    QVERIFY2(!QLocale::system().uiLanguages().first().startsWith("de"),
             qPrintable(QLocale::system().uiLanguages().join(' ')));
    Application::loadGermanTranslations();
}

void TestDesktop::fileDialogsSpeakGerman_data() {
    QTest::addColumn<QString>("opener"); // a button or a menu item of the window
    QTest::addColumn<QStringList>("german");
    QTest::newRow("slot file") << "btnAuswahlEroeffnung"
                               << QStringList{"Suchen in:", "Dateiname:", "Dateien des Typs:",
                                              "Öffnen", "Abbrechen"};
    QTest::newRow("save list") << "Listspeichernunter1" << QStringList{"Speichern", "Abbrechen"};
}

void TestDesktop::fileDialogsSpeakGerman() {
    QFETCH(QString, opener);
    QFETCH(QStringList, german);
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    QStringList texts;
    answerNextModal([&texts](QWidget* dialog) {
        texts = shownTexts(dialog);
        qobject_cast<QDialog*>(dialog)->reject();
    });
    if (auto* button = frm.findChild<QPushButton*>(opener))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        clickMenuItem(frm.findChild<QAction*>(opener));
    for (const QString& text : german)
        QVERIFY2(texts.contains(text), qPrintable(text + " not in: " + texts.join(" | ")));
}

// The box a file dialog opens for a name that is not there, and the edit menu of a slot's
// file name.
void TestDesktop::boxesAndEditMenusSpeakGerman() {
    ProgramFolder folder;
    TfrmMusik frm;
    frm.show();
    QString boxText;
    QStringList boxButtons;
    answerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->setDirectory(folder.path());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("fehlt.mp3");
        answerNextModal([&](QWidget* box) {
            boxText = qobject_cast<QMessageBox*>(box)->text();
            boxButtons = shownTexts(box);
            qobject_cast<QDialog*>(box)->accept();
        });
        static_cast<QDialog*>(dialog)->accept(); // refused with the box, the dialog stays open
        dialog->reject();
    });
    QTest::mouseClick(frm.btnAuswahlEroeffnung, Qt::LeftButton);
    QVERIFY2(boxText.contains("Die Datei konnte nicht gefunden werden"), qPrintable(boxText));
    QVERIFY2(boxButtons.contains("OK"), qPrintable(boxButtons.join(" | ")));

    std::unique_ptr<QMenu> menu(frm.edtEroeffnung->createStandardContextMenu());
    const QStringList entries = shownTexts(menu.get());
    for (const QString text : {"Kopieren", "Alles auswählen"})
        QVERIFY2(entries.contains(text), qPrintable(text + " not in: " + entries.join(" | ")));
}

// Run as "nobody" in a program folder that nobody cannot write, with a home of its own: a
// slot's file and a new list survive a restart, kept in ~/.local/share/hufklang/.
void TestDesktop::installedCopyKeepsFilesInDataFolder() {
    if (!isUnprivilegedChild()) {
        ProgramFolder folder;
        QDir(folder.path()).mkdir("musik");
        for (const auto& [name, frequency] : {std::pair{"a.mp3", 440}, std::pair{"b.mp3", 660}})
            QVERIFY(QFile::copy(tone(frequency, 300).path, folder.file("musik/") + name));
        QTemporaryDir home;
        giveToNobody(home.path());
        QProcessEnvironment env;
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", ""); // unset: the data folder follows HOME
        QVERIFY(runTestFunctionAsNobody("installedCopyKeepsFilesInDataFolder",
                                        folder.path().chopped(1), env));
        QCOMPARE(filesBelow(folder.path()), QStringList({"musik/a.mp3", "musik/b.mp3"}));
        QCOMPARE(filesBelow(home.filePath(".local/share/hufklang")),
                 QStringList({"hintergrund.ls", "hufklang.INI", "sendung.journal"}));
        return;
    }
    const QString music = childFolder() + "/musik/";
    const QString data = QDir::homePath() + "/.local/share/hufklang/";
    Application::setExeName(childFolder() + "/hufklang");
    QVERIFY(!QFileInfo::exists(data));
    BoxCatcher boxes;
    {
        TfrmMusik frm;
        frm.show();
        QCOMPARE(Application::programFolder(), data);
        typeIntoNextFileDialog(music, {"a.mp3"});
        QTest::mouseClick(frm.btnAuswahlEroeffnung, Qt::LeftButton);
        typeIntoNextFileDialog(music, {"a.mp3", "b.mp3"});
        clickMenuItem(frm.PlayListerstellen1);
        QVERIFY(frm.close());
    }
    TfrmMusik again;
    again.show();
    QCOMPARE(again.EroeffnungFileName, music + "a.mp3");
    QCOMPARE(again.HintergrundFileName, data + "hintergrund.ls");
    QCOMPARE(again.ListBox1->entries(), QStringList({music + "a.mp3", music + "b.mp3"}));
    QCOMPARE(boxes.seen, QString());
}

// `make package`'s package in a Release tree of its own (kept between runs, so only the first
// build is long): its files, dependencies and metadata, then the program unpacked into a
// temporary root and started by "nobody" on a private display.
void TestDesktop::packageInstallsAndStartsAsUser() {
    const QString build = MUSIK_PACKAGE_BUILD_DIR;
    RUN_OK(configured, "cmake",
           {"-S", MUSIK_SOURCE_DIR, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"});
    RUN_OK(built, "nice", {"-n", "10", "cmake", "--build", build, "--target", "hufklang"}, 1200000);
    for (const QString& old : QDir(build + "/out").entryList({"*.deb"}))
        QFile::remove(build + "/out/" + old);
    RUN_OK(packed, "cpack",
           {"-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", build + "/out"}, 300000);
    const QStringList debs = QDir(build + "/out").entryList({"*.deb"});
    QCOMPARE(debs.size(), 1);
    const QString deb = build + "/out/" + debs.first();

    const QStringList installed = {
        "usr/bin/hufklang",
        "usr/share/applications/" + packageId + ".desktop",
        "usr/share/icons/hicolor/scalable/apps/" + packageId + ".svg",
        "usr/share/metainfo/" + packageId + ".metainfo.xml",
    };
    RUN_OK(listing, "dpkg", {"-c", deb});
    for (const QString& file : installed)
        QVERIFY2(listing.out.contains(" ./" + file.toUtf8() + '\n'), listing.out.constData());

    // dpkg-shlibdeps found the libraries; what is loaded at run time is named by hand.
    RUN_OK(control, "dpkg-deb", {"-f", deb, "Depends"});
    for (const char* dependency :
         {"libqt6widgets6", "libmpg123-0", "libsdl2-2.0-0", "libsndfile1", "libc6", "liblo7",
          "qt6-qpa-plugins", "qt6-translations-l10n", "libavformat59", "libavcodec59",
          "libavutil57", "libswresample4", "libcivetweb1", "libqrencode4"})
        QVERIFY2(control.out.contains(dependency), control.out.constData());
    // The phone remote's server is civetweb: Qt's HTTP server and WebSockets stay out.
    QVERIFY2(!control.out.contains("libqt6httpserver6") &&
                 !control.out.contains("libqt6websockets6"),
             control.out.constData());

    QTemporaryDir prefix, root;
    RUN_OK(install, "cmake", {"--install", build, "--prefix", prefix.path() + "/usr"});
    QCOMPARE(filesBelow(prefix.path()), installed);

    RUN_OK(unpacked, "dpkg", {"-x", deb, root.path()});
    QCOMPARE(filesBelow(root.path()), installed);
    RUN_OK(desktopValid, "desktop-file-validate", {root.filePath(installed[1])});
    RUN_OK(metainfoValid, "appstreamcli", {"validate", "--no-net", root.filePath(installed[3])});

    // The unpacked tree is root's, so the program folder is read-only for nobody.
    openFolderToEveryone(root.path());
    QTemporaryDir home;
    giveToNobody(home.path());
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        env.remove(name);
    env.insert("HOME", home.path());
    env.insert("DISPLAY", display.name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                              root.filePath(installed[0])});
    QVERIFY(program.waitForStarted());
    QCOMPARE(display.closeShownWindows(20000), 1);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(filesBelow(root.path()), installed);
    QFile settings(home.filePath(".local/share/hufklang/hufklang.INI"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().startsWith("[Musik]"));
}

MUSIK_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
