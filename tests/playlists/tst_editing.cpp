// The editing commands of both lists: new list, append, delete song and shuffle, each written
// at once to the working file, and a working file that cannot be written.
#include "listview.h"
#include "support/offlinewindow.h"

#include <QDir>

namespace {
// Music files to choose in the dialog (they must exist), in a folder "mp3".
QString musicFolder(const ProgramFolder& folder) {
    QDir(folder.path()).mkdir("mp3");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        folder.write("mp3/" + QString(name), "");
    return folder.file("mp3");
}

// Fills a list as a restore at start does: from its working file.
void startWith(const ProgramFolder& folder, const QStringList& background,
               const QStringList& breakList) {
    folder.write("hintergrund.ls", crlf(background));
    folder.write("pausen.ls", crlf(breakList));
    writeListSettings(folder, folder.file("hintergrund.ls"), folder.file("pausen.ls"));
}
} // namespace

class TestEditing : public QObject {
    Q_OBJECT
private slots:
    void chooseSongs_data();
    void chooseSongs();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void deleteSong_data();
    void deleteSong();
    void shuffle_data();
    void shuffle();
    void unwritableWorkingFile_data();
    void unwritableWorkingFile();
    void refusedWriteKeepsOldWorkingFile();
};

void TestEditing::chooseSongs_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QStringList>("before"); // empty: the placeholder of a fresh start
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("after"); // names in mp3/, or the placeholder
    QTest::addColumn<QString>("count");
    for (bool background : {true, false}) {
        const QString l = background ? "Hintergrund: " : "Pausen: ";
        QTest::newRow(qPrintable(l + "new list replaces the placeholder"))
            << background << false << QStringList() << QStringList{"b.mp3", "a.mp3"}
            << QStringList{"b.mp3", "a.mp3"} << "2 Songs";
        QTest::newRow(qPrintable(l + "append keeps the placeholder"))
            << background << true << QStringList() << QStringList{"a.mp3", "b.mp3"}
            << QStringList{placeholder, "a.mp3", "b.mp3"} << "3 Songs";
        QTest::newRow(qPrintable(l + "append a song twice"))
            << background << true << QStringList{"a.mp3", "c.mp3"} << QStringList{"a.mp3"}
            << QStringList{"a.mp3", "c.mp3", "a.mp3"} << "3 Songs";
        QTest::newRow(qPrintable(l + "new list over a list"))
            << background << false << QStringList{"a.mp3", "b.mp3"} << QStringList{"c.mp3"}
            << QStringList{"c.mp3"} << "1 Songs";
    }
}

void TestEditing::chooseSongs() {
    QFETCH(bool, background);
    QFETCH(bool, append);
    QFETCH(QStringList, before);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    QFETCH(QString, count);
    ProgramFolder folder;
    const QString mp3 = musicFolder(folder);
    auto full = [&](QStringList names) {
        for (QString& n : names)
            if (n != placeholder) n = mp3 + '/' + n;
        return names;
    };
    if (!before.isEmpty()) startWith(folder, full(before), full(before));
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    const ListView other = background ? breakView(frm) : backgroundView(frm);
    const QStringList otherBefore = other.list->entries();
    frm.AktiveListe = v.list;
    frm.SongIndex = 7;
    v.list->selectIndex(v.list->count() - 1);

    typeIntoNextFileDialog(mp3, chosen);
    clickMenuItem(append ? v.append : v.newList);
    QCOMPARE(v.list->entries(), full(after));
    QCOMPARE(v.count->text(), count);
    QCOMPARE(v.list->selectedIndex(), 0);
    QCOMPARE(frm.*v.path, folder.file(v.workingName));
    QCOMPARE(folder.read(v.workingName), crlf(full(after)));
    // Neither the other list nor the continuous player is touched.
    QCOMPARE(other.list->entries(), otherBefore);
    QCOMPARE(frm.AktiveListe, v.list);
    QCOMPARE(frm.SongIndex, 7);
}

void TestEditing::cancelledDialogChangesNothing_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("append");
    QTest::newRow("Hintergrund, new list") << true << false;
    QTest::newRow("Hintergrund, append") << true << true;
    QTest::newRow("Pausen, new list") << false << false;
    QTest::newRow("Pausen, append") << false << true;
}

void TestEditing::cancelledDialogChangesNothing() {
    QFETCH(bool, background);
    QFETCH(bool, append);
    ProgramFolder folder;
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    cancelNextFileDialog();
    clickMenuItem(append ? v.append : v.newList);
    QCOMPARE(v.list->entries(), QStringList{placeholder});
    QCOMPARE(v.list->selectedIndex(), -1);
    QCOMPARE(v.count->text(), QString("Ges.: 0"));
    QCOMPARE(frm.*v.path, QString());
    QVERIFY(!folder.exists(v.workingName));
}

void TestEditing::deleteSong_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QStringList>("before"); // empty: the placeholder of a fresh start
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("count");
    const QStringList abc{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
    for (bool background : {true, false}) {
        const QString l = background ? "Hintergrund: " : "Pausen: ";
        QTest::newRow(qPrintable(l + "the selected song"))
            << background << abc << 1 << QStringList{"/m/a.mp3", "/m/c.mp3"} << 0 << "2 Songs";
        QTest::newRow(qPrintable(l + "the last song"))
            << background << abc << 2 << QStringList{"/m/a.mp3", "/m/b.mp3"} << 0 << "2 Songs";
        QTest::newRow(qPrintable(l + "nothing selected"))
            << background << abc << -1 << abc << 0 << "3 Songs";
        QTest::newRow(qPrintable(l + "the only song"))
            << background << QStringList{"/m/a.mp3"} << 0 << QStringList() << -1 << "0 Songs";
        QTest::newRow(qPrintable(l + "the placeholder"))
            << background << QStringList() << 0 << QStringList() << -1 << "0 Songs";
    }
}

void TestEditing::deleteSong() {
    QFETCH(bool, background);
    QFETCH(QStringList, before);
    QFETCH(int, selected);
    QFETCH(QStringList, after);
    QFETCH(int, selectedAfter);
    QFETCH(QString, count);
    ProgramFolder folder;
    if (!before.isEmpty()) startWith(folder, before, before);
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    v.list->clearSelection();
    v.list->selectIndex(selected);
    frm.SongIndex = 2;

    clickMenuItem(v.remove);
    QCOMPARE(v.list->entries(), after);
    QCOMPARE(v.list->selectedIndex(), selectedAfter);
    QCOMPARE(v.count->text(), count);
    QCOMPARE(frm.*v.path, folder.file(v.workingName));
    QCOMPARE(folder.read(v.workingName), crlf(after)); // the only song gone: 0 bytes
    QVERIFY(folder.exists(v.workingName));
    QCOMPARE(frm.SongIndex, 2);
}

void TestEditing::shuffle_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<int>("n");
    for (bool background : {true, false}) {
        const QString l = background ? "Hintergrund: " : "Pausen: ";
        QTest::newRow(qPrintable(l + "0 entries")) << background << 0;
        QTest::newRow(qPrintable(l + "1 entry")) << background << 1;
        QTest::newRow(qPrintable(l + "200 entries")) << background << 200;
    }
}

void TestEditing::shuffle() {
    QFETCH(bool, background);
    QFETCH(int, n);
    ProgramFolder folder;
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    QStringList before;
    for (int i = 0; i < n; ++i)
        before << QString("/m/%1.mp3").arg(i);
    v.list->setEntries(before); // as a drop would: the count label keeps its text
    frm.SongIndex = 3;

    clickMenuItem(v.shuffle);
    const QStringList after = v.list->entries();
    if (n < 2) QCOMPARE(after, before);
    if (n > 10) QVERIFY(after != before);
    QStringList sorted = after;
    sorted.sort();
    QStringList beforeSorted = before;
    beforeSorted.sort();
    QCOMPARE(sorted, beforeSorted); // every entry exactly once
    QCOMPARE(v.list->selectedIndex(), n > 0 ? 0 : -1);
    QCOMPARE(v.count->text(), QString("Ges.: 0"));
    QCOMPARE(frm.*v.path, folder.file(v.workingName));
    QCOMPARE(folder.read(v.workingName), crlf(after));
    QCOMPARE(frm.SongIndex, 3);
}

void TestEditing::unwritableWorkingFile_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("command");
    for (bool background : {true, false})
        for (const char* c : {"new list", "append", "delete", "shuffle"})
            QTest::newRow(qPrintable(QString(background ? "Hintergrund, " : "Pausen, ") + c))
                << background << QString(c);
}

void TestEditing::unwritableWorkingFile() {
    QFETCH(bool, background);
    QFETCH(QString, command);
    ProgramFolder folder;
    const QString mp3 = musicFolder(folder);
    OfflineWindow frm;
    const ListView v = background ? backgroundView(frm) : breakView(frm);
    QVERIFY(QDir(folder.path()).mkdir(v.workingName)); // a folder where the file belongs
    v.list->setEntries({"/m/x.mp3", "/m/y.mp3"});
    v.list->selectIndex(1);

    QString text;
    QAction* item = command == "new list" ? v.newList
                    : command == "append" ? v.append
                    : command == "delete" ? v.remove
                                          : v.shuffle;
    if (item == v.newList || item == v.append) typeIntoNextFileDialog(mp3, {"a.mp3"});
    acceptNextMessageBox(nullptr, &text);
    clickMenuItem(item);
    QCOMPARE(text, QString("Datei %1 kann nicht erstellt werden.").arg(folder.file(v.workingName)));
    // Everything before the write stays done.
    const QStringList expected = item == v.newList ? QStringList{mp3 + "/a.mp3"}
                                 : item == v.append
                                     ? QStringList{"/m/x.mp3", "/m/y.mp3", mp3 + "/a.mp3"}
                                 : item == v.remove ? QStringList{"/m/x.mp3"}
                                                    : v.list->entries();
    QCOMPARE(v.list->entries(), expected);
    QCOMPARE(v.list->selectedIndex(), 0);
    QCOMPARE(v.count->text(),
             item == v.shuffle ? QString("Ges.: 0") : QString("%1 Songs").arg(expected.size()));
    QCOMPARE(frm.*v.path, folder.file(v.workingName));
    QVERIFY(QFileInfo(folder.file(v.workingName)).isDir());
}

void TestEditing::refusedWriteKeepsOldWorkingFile() {
    if (isUnprivilegedChild()) {
        Application::setExeName(childFolder() + "/hufklang");
        OfflineWindow frm;
        QString text;
        acceptNextMessageBox(nullptr, &text);
        clickMenuItem(frm.SongausPlayListelschen1);
        QCOMPARE(text,
                 QString("Datei %1/hintergrund.ls kann nicht erstellt werden.").arg(childFolder()));
        QCOMPARE(frm.ListBox1->entries(), QStringList{"/m/b.mp3"});
        return;
    }
    ProgramFolder folder;
    startWith(folder, {"/m/a.mp3", "/m/b.mp3"}, {});
    QVERIFY(runTestFunctionAsNobody("refusedWriteKeepsOldWorkingFile", folder.path().chopped(1)));
    QCOMPARE(folder.read("hintergrund.ls"), QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList({"hintergrund.ls", "hufklang.INI", "pausen.ls"}));
}

MUSIK_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
