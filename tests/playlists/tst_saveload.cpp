// The lists and their files in the window: restore at start, "Liste speichern unter",
// "Liste laden", cancelled dialogs and the files that cannot be read or written.
#include "listview.h"
#include "resume/showjournal.h"
#include "support/offlinewindow.h"

#include <QDir>
#include <QMessageBox>

namespace {
const QByteArray twelve =
    "/m/1.mp3\r\n/m/2.mp3\r\n/m/3.mp3\r\n/m/4.mp3\r\n/m/5.mp3\r\n/m/6.mp3\r\n"
    "/m/7.mp3\r\n/m/8.mp3\r\n/m/9.mp3\r\n/m/10.mp3\r\n/m/11.mp3\r\n/m/12.mp3\r\n";

QString opened(const QString& path) {
    return QString::fromUtf8("Datei %1 kann nicht geöffnet werden.").arg(path);
}
QString created(const QString& path) {
    return QString("Datei %1 kann nicht erstellt werden.").arg(path);
}
} // namespace

class TestSaveLoad : public QObject {
    Q_OBJECT
private slots:
    void restoresAtStart_data();
    void restoresAtStart();
    void restoresFromAnotherFileUntilTheFirstWrite();
    void unreadableFileAtStartStillOpensTheWindow();
    void savesAs_data();
    void savesAs();
    void loadsAndWritesTheWorkingFile_data();
    void loadsAndWritesTheWorkingFile();
    void loadsTheWorkingFileItself();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void failuresLeaveTheirState_data();
    void failuresLeaveTheirState();
};

void TestSaveLoad::restoresAtStart_data() {
    QTest::addColumn<QByteArray>("bytes"); // background list's file; "-" when missing
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("selected");
    QStringList t;
    for (int i = 1; i <= 12; ++i)
        t << QString("/m/%1.mp3").arg(i);
    QTest::newRow("12 lines") << twelve << t << "12 Songs" << 0;
    QTest::newRow("one line, no line end")
        << QByteArray("/m/a.mp3") << QStringList{"/m/a.mp3"} << "1 Songs" << 0;
    QTest::newRow("empty file") << QByteArray() << QStringList() << "0 Songs" << -1;
    QTest::newRow("missing file") << QByteArray("-") << QStringList{placeholder} << "Ges.: 0" << -1;
}

void TestSaveLoad::restoresAtStart() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QString, count);
    QFETCH(int, selected);
    ProgramFolder folder;
    if (bytes != "-") folder.write("hintergrund.ls", bytes);
    folder.write("pausen.ls", "/p/x.mp3\n\n/p/y.mp3\n");
    writeListSettings(folder, folder.file("hintergrund.ls"), folder.file("pausen.ls"));
    const QDateTime before = QFileInfo(folder.file("pausen.ls")).lastModified();

    OfflineWindow frm;
    QCOMPARE(frm.ListBox1->entries(), entries);
    QCOMPARE(frm.Label16->text(), count);
    QCOMPARE(frm.ListBox1->selectedIndex(), selected);
    QCOMPARE(frm.ListBox2->entries(), QStringList({"/p/x.mp3", "", "/p/y.mp3"}));
    QCOMPARE(frm.Label17->text(), QString("3 Songs"));
    QCOMPARE(frm.ListBox2->selectedIndex(), 0);
    // Nothing written, nothing played.
    QCOMPARE(folder.exists("hintergrund.ls"), bytes != "-");
    QCOMPARE(QFileInfo(folder.file("pausen.ls")).lastModified(), before);
    QCOMPARE(frm.HintergrundFileName, folder.file("hintergrund.ls"));
    QCOMPARE(frm.AktiveListe, nullptr);
    QCOMPARE(frm.SongIndex, 0);
}

void TestSaveLoad::restoresFromAnotherFileUntilTheFirstWrite() {
    ProgramFolder folder;
    folder.write("meine.lst", "/m/a.mp3\r\n/m/b.mp3\r\n");
    folder.write("neu.lst", "/m/n.mp3\r\n");
    writeListSettings(folder, folder.file("meine.lst"), QString());
    OfflineWindow frm;
    QCOMPARE(frm.ListBox1->entries(), QStringList({"/m/a.mp3", "/m/b.mp3"}));
    QCOMPARE(frm.HintergrundFileName, folder.file("meine.lst"));
    QCOMPARE(frm.ListBox2->entries(), QStringList{placeholder});

    typeIntoNextFileDialog(folder.path(), {"neu.lst"});
    clickMenuItem(frm.Listeladen1);
    QCOMPARE(frm.HintergrundFileName, folder.file("hintergrund.ls"));
    QCOMPARE(folder.read("hintergrund.ls"), QByteArray("/m/n.mp3\r\n"));
    QCOMPARE(folder.read("meine.lst"), QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n"));
    frm.EinstellungenSpeichern();
    QVERIFY(
        folder.read("hufklang.INI")
            .contains("HintergrundFileName=" + folder.file("hintergrund.ls").toUtf8() + "\r\n"));
}

void TestSaveLoad::unreadableFileAtStartStillOpensTheWindow() {
    if (isUnprivilegedChild()) {
        const QString locked = childFolder() + "/gesperrt/hintergrund.ls";
        Application::setExeName(childFolder() + "/hufklang");
        QString title, text;
        acceptNextMessageBox(&title, &text);
        OfflineWindow frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QCOMPARE(title, QString("MP3"));
        QCOMPARE(text, opened(locked));
        QCOMPARE(frm.ListBox1->entries(), QStringList{placeholder});
        QCOMPARE(frm.Label16->text(), QString("Ges.: 0"));
        QCOMPARE(frm.HintergrundFileName, locked);
        QCOMPARE(frm.ListBox2->entries(), QStringList{"/p/x.mp3"});
        QCOMPARE(frm.Label17->text(), QString("1 Songs"));
        return;
    }
    ProgramFolder folder;
    QVERIFY(QDir(folder.path()).mkdir("gesperrt"));
    folder.write("gesperrt/hintergrund.ls", "/m/a.mp3\r\n");
    QFile::setPermissions(folder.file("gesperrt"), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther);
    QFile::setPermissions(folder.file("gesperrt/hintergrund.ls"),
                          QFile::ReadOwner | QFile::WriteOwner);
    folder.write("pausen.ls", "/p/x.mp3\r\n");
    writeListSettings(folder, folder.file("gesperrt/hintergrund.ls"), folder.file("pausen.ls"));
    QVERIFY(runTestFunctionAsNobody("unreadableFileAtStartStillOpensTheWindow",
                                    folder.path().chopped(1)));
}

void TestSaveLoad::savesAs_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("Hintergrund, no extension") << true << "abend"
                                               << "abend.lst";
    QTest::newRow("Pausen, no extension") << false << "abend"
                                          << "abend.lst";
    QTest::newRow("own extension") << true << "abend.txt"
                                   << "abend.txt";
    QTest::newRow("onto an existing file") << false << "alt.lst"
                                           << "alt.lst";
}

void TestSaveLoad::savesAs() {
    QFETCH(bool, background);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    ProgramFolder folder;
    QVERIFY(QDir(folder.path()).mkdir("listen"));
    const QString target = folder.file("listen/" + written);
    folder.write(folder.file("listen/alt.lst"), "/alt/1.mp3\r\n/alt/2.mp3\r\n/alt/3.mp3\r\n");
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    v.list->addEntries({"/m/a.mp3", "", "/m/b.mp3"});
    v.list->selectIndex(2);

    typeIntoNextFileDialog(folder.file("listen"), {typed});
    clickMenuItem(v.saveAs);
    // The placeholder is an ordinary line; the blank entry a blank line.
    QCOMPARE(folder.read(target), (placeholder + "\r\n/m/a.mp3\r\n\r\n/m/b.mp3\r\n").toUtf8());
    QCOMPARE(v.list->selectedIndex(), 2);
    QCOMPARE(v.count->text(), QString("Ges.: 0"));
    QCOMPARE(frm.*v.path, QString());
    QVERIFY(!folder.exists(v.workingName));
}

void TestSaveLoad::loadsAndWritesTheWorkingFile_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("selected");
    QTest::newRow("Hintergrund, LF lines") << true << QByteArray("/m/a.mp3\n/m/b.mp3")
                                           << QStringList{"/m/a.mp3", "/m/b.mp3"} << "2 Songs" << 0;
    QTest::newRow("Pausen, CR lines") << false << QByteArray("/m/a.mp3\r\r/m/b.mp3\r")
                                      << QStringList{"/m/a.mp3", "", "/m/b.mp3"} << "3 Songs" << 0;
    QTest::newRow("0 bytes") << true << QByteArray() << QStringList() << "0 Songs" << -1;
}

void TestSaveLoad::loadsAndWritesTheWorkingFile() {
    QFETCH(bool, background);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QString, count);
    QFETCH(int, selected);
    ProgramFolder folder;
    folder.write(background ? "hintergrund.ls" : "pausen.ls", "/alt.mp3\r\n");
    folder.write("abend.lst", bytes);
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    const ListView other = background ? breakView(frm) : backgroundView(frm);

    typeIntoNextFileDialog(folder.path(), {"abend.lst"});
    clickMenuItem(v.load);
    QCOMPARE(v.list->entries(), entries);
    QCOMPARE(v.count->text(), count);
    QCOMPARE(v.list->selectedIndex(), selected);
    QCOMPARE(frm.*v.path, folder.file(v.workingName));
    QCOMPARE(folder.read(v.workingName), crlf(entries));
    QCOMPARE(folder.read("abend.lst"), bytes); // the loaded file is not written again
    QCOMPARE(other.list->entries(), QStringList{placeholder});
    QCOMPARE(frm.*other.path, QString());
}

void TestSaveLoad::loadsTheWorkingFileItself() {
    ProgramFolder folder;
    folder.write("pausen.ls", "/p/x.mp3\n/p/y.mp3\n");
    writeListSettings(folder, QString(), folder.file("pausen.ls"));
    OfflineWindow frm;
    frm.ListBox2->addEntry("/p/z.mp3"); // a drop not yet written
    typeIntoNextFileDialog(folder.path(), {"pausen.ls"});
    clickMenuItem(frm.Listeladen2);
    QCOMPARE(frm.ListBox2->entries(), QStringList({"/p/x.mp3", "/p/y.mp3"}));
    QCOMPARE(folder.read("pausen.ls"), QByteArray("/p/x.mp3\r\n/p/y.mp3\r\n"));
    QCOMPARE(frm.Label17->text(), QString("2 Songs"));
}

void TestSaveLoad::cancelChangesNothing_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("save");
    QTest::newRow("save Hintergrund") << true << true;
    QTest::newRow("save Pausen") << false << true;
    QTest::newRow("load Hintergrund") << true << false;
    QTest::newRow("load Pausen") << false << false;
}

void TestSaveLoad::cancelChangesNothing() {
    QFETCH(bool, background);
    QFETCH(bool, save);
    ProgramFolder folder;
    folder.write("hintergrund.ls", "/h.mp3\r\n");
    folder.write("pausen.ls", "/p.mp3\r\n");
    writeListSettings(folder, folder.file("hintergrund.ls"), folder.file("pausen.ls"));
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    v.list->addEntry("/neu.mp3");
    // The journal of the show is written on its own thread whenever it likes; it is no list file.
    const auto listed = [&folder] {
        QStringList names = QDir(folder.path()).entryList(QDir::Files);
        names.removeAll(ShowJournal::fileName);
        return names;
    };
    const QStringList files = listed();

    cancelNextFileDialog();
    clickMenuItem(save ? v.saveAs : v.load);
    QCOMPARE(v.list->entries().size(), 2);
    QCOMPARE(v.list->selectedIndex(), 0);
    QCOMPARE(v.count->text(), QString("1 Songs"));
    QCOMPARE(listed(), files);
    QCOMPARE(folder.read(v.workingName), QByteArray(background ? "/h.mp3\r\n" : "/p.mp3\r\n"));
}

void TestSaveLoad::failuresLeaveTheirState_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("command"); // what goes wrong
    for (const char* c :
         {"save into a missing folder", "load a missing file", "load, working file not writable"}) {
        QTest::newRow(qPrintable(QString("Hintergrund, ") + c)) << true << QString(c);
        QTest::newRow(qPrintable(QString("Pausen, ") + c)) << false << QString(c);
    }
}

void TestSaveLoad::failuresLeaveTheirState() {
    QFETCH(bool, background);
    QFETCH(QString, command);
    ProgramFolder folder;
    folder.write("abend.lst", "/a/1.mp3\r\n/a/2.mp3\r\n/a/3.mp3\r\n");
    folder.write("hintergrund.ls", "/h/1.mp3\r\n/h/2.mp3\r\n");
    folder.write("pausen.ls", "/p/1.mp3\r\n/p/2.mp3\r\n");
    writeListSettings(folder, folder.file("hintergrund.ls"), folder.file("pausen.ls"));
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    const QStringList before = v.list->entries();
    v.list->selectIndex(1);
    const QString oldPath = frm.*v.path;

    QString title, text;
    if (command.startsWith("save")) {
        typeIntoNextFileDialog(folder.path(), {folder.file("fehlt/abend.lst")});
        acceptNextMessageBox(&title, &text);
        clickMenuItem(v.saveAs);
        QCOMPARE(text, created(folder.file("fehlt/abend.lst")));
        QCOMPARE(v.list->entries(), before);
        QCOMPARE(v.list->selectedIndex(), 1);
        QCOMPARE(frm.*v.path, oldPath);
    } else if (command == "load a missing file") {
        typeIntoNextFileDialog(folder.path(), {"fehlt.lst"});
        acceptNextMessageBox(&title, &text);
        clickMenuItem(v.load);
        QCOMPARE(text, opened(folder.file("fehlt.lst")));
        QCOMPARE(v.list->entries(), before);
        QCOMPARE(v.list->selectedIndex(), 1);
        QCOMPARE(frm.*v.path, oldPath);
    } else {
        // A folder in the working file's place: the list holds the loaded entries and the
        // path field names the working file, but the count and the selection are not reached.
        QVERIFY(QFile::remove(folder.file(v.workingName)));
        QVERIFY(QDir(folder.path()).mkdir(v.workingName));
        typeIntoNextFileDialog(folder.path(), {"abend.lst"});
        acceptNextMessageBox(&title, &text);
        clickMenuItem(v.load);
        QCOMPARE(text, created(folder.file(v.workingName)));
        QCOMPARE(v.list->entries(), QStringList({"/a/1.mp3", "/a/2.mp3", "/a/3.mp3"}));
        QCOMPARE(v.list->selectedIndex(), -1);
        QCOMPARE(frm.*v.path, folder.file(v.workingName));
        QVERIFY(QFileInfo(folder.file(v.workingName)).isDir());
    }
    QCOMPARE(title, QString("MP3"));
    QCOMPARE(v.count->text(), QString("2 Songs"));
    if (!command.endsWith("not writable")) QCOMPARE(folder.read(v.workingName), crlf(before));
}

MUSIK_TEST_MAIN(TestSaveLoad)
#include "tst_saveload.moc"
