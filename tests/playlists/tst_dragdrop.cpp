// Drag and drop in the lists, driven by mouse events on the lists as the operator drags:
// exchanging within a list, copying across, and what a drop leaves alone.
#include "listview.h"
#include "support/offlinewindow.h"

#include <QApplication>
#include <QPushButton>

namespace {
// The centre of an entry, or a point below the last entry when `index` is -1.
QPoint pointOf(ListBox* list, int index) {
    if (index < 0) return {20, list->viewport()->height() - 4};
    return list->entryRect(index).center();
}

// Presses on `from` at `start`, moves past the drag distance, over to `to` at `end`, and
// releases there; every event goes to the list pressed, as the mouse grab does.
void drag(ListBox* from, const QPoint& start, ListBox* to, const QPoint& end) {
    QWidget* vp = from->viewport();
    const QPoint there = vp->mapFromGlobal(to->viewport()->mapToGlobal(end));
    QTest::mousePress(vp, Qt::LeftButton, {}, start);
    QTest::mouseMove(vp, start + QPoint(QApplication::startDragDistance() + 1, 0));
    QTest::mouseMove(vp, there);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, there);
}
} // namespace

class TestDragDrop : public QObject {
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
    void copyTwice();
    void selectionFollowsTheMouse();
    void clickStartsNoDrag();
    void acceptsOnlyListBoxes();
};

void TestDragDrop::drop_data() {
    QTest::addColumn<bool>("withinList");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("target"); // within a list: unused
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // -1: below the last entry
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("dragIndex");
    const QStringList abcde{"A", "B", "C", "D", "E"};
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("A onto D") << true << abcde << QStringList() << 0 << 3
                              << QStringList{"D", "B", "C", "A", "E"} << 3 << 0;
    QTest::newRow("D onto A") << true << abcde << QStringList() << 3 << 0
                              << QStringList{"D", "B", "C", "A", "E"} << 0 << 3;
    QTest::newRow("B below the end") << true << abcde << QStringList() << 1 << -1
                                     << QStringList{"A", "E", "C", "D", "B"} << 4 << 1;
    QTest::newRow("onto itself") << true << abcde << QStringList() << 2 << 2 << abcde << 2 << 2;
    QTest::newRow("last below the end")
        << true << abcde << QStringList() << 4 << -1 << abcde << 4 << 4;
    QTest::newRow("one entry") << true << QStringList{"A"} << QStringList() << 0 << -1
                               << QStringList{"A"} << 0 << 0;
    QTest::newRow("copy onto B") << false << QStringList{"W", "X"} << abc << 1 << 1
                                 << QStringList{"A", "X", "B", "C"} << 1 << 1;
    QTest::newRow("copy below C") << false << QStringList{"X"} << abc << 0 << -1
                                  << QStringList{"A", "B", "C", "X"} << 3 << 0;
    QTest::newRow("copy onto an empty list")
        << false << QStringList{"X"} << QStringList() << 0 << -1 << QStringList{"X"} << 0 << 0;
    QTest::newRow("from an empty list")
        << false << QStringList() << abc << -1 << 1 << abc << 1 << -1;
}

void TestDragDrop::drop() {
    QFETCH(bool, withinList);
    QFETCH(QStringList, source);
    QFETCH(QStringList, target);
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, result);
    QFETCH(int, selected);
    QFETCH(int, dragIndex);
    for (bool backgroundToBreak : {true, false}) {
        ProgramFolder folder;
        // Both lists restored from their working files, so their counts show.
        const QStringList first = backgroundToBreak ? source : target;
        const QStringList second = backgroundToBreak ? target : source;
        folder.write("hintergrund.ls", crlf(first));
        folder.write("pausen.ls", crlf(second));
        writeListSettings(folder, folder.file("hintergrund.ls"), folder.file("pausen.ls"));
        OfflineWindow frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        ListBox* src = backgroundToBreak ? frm.ListBox1 : frm.ListBox2;
        ListBox* dst = withinList ? src : (backgroundToBreak ? frm.ListBox2 : frm.ListBox1);
        const QString labels = frm.Label16->text() + '|' + frm.Label17->text();
        frm.AktiveListe = dst;
        frm.SongIndex = 1;

        drag(src, pointOf(src, from), dst, pointOf(dst, onto));
        QCOMPARE(frm.DragIndex, dragIndex);
        QCOMPARE(dst->entries(), result);
        QCOMPARE(dst->selectedIndex(), selected);
        if (!withinList) QCOMPARE(src->entries(), source);
        // A drop changes only the list on screen.
        QCOMPARE(frm.Label16->text() + '|' + frm.Label17->text(), labels);
        QCOMPARE(folder.read("hintergrund.ls"), crlf(first));
        QCOMPARE(folder.read("pausen.ls"), crlf(second));
        QCOMPARE(frm.HintergrundFileName, folder.file("hintergrund.ls"));
        QCOMPARE(frm.AktiveListe, dst);
        QCOMPARE(frm.SongIndex, 1);
    }
}

void TestDragDrop::copyTwice() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.ListBox2->setEntries({"A", "B"});
    drag(frm.ListBox1, pointOf(frm.ListBox1, 0), frm.ListBox2, pointOf(frm.ListBox2, -1));
    drag(frm.ListBox1, pointOf(frm.ListBox1, 0), frm.ListBox2, pointOf(frm.ListBox2, 1));
    QCOMPARE(frm.ListBox2->entries(), QStringList({"A", placeholder, "B", placeholder}));
    QCOMPARE(frm.ListBox1->entries(), QStringList{placeholder});
    QCOMPARE(frm.Label17->text(), QString("Ges.: 0")); // a list never restored or changed
    QVERIFY(!folder.exists("pausen.ls"));
}

void TestDragDrop::selectionFollowsTheMouse() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.ListBox1->setEntries({"A", "B", "C", "D"});
    frm.ListBox2->setEntries({"W", "X", "Y"});
    QWidget* vp = frm.ListBox1->viewport();
    const QPoint start = pointOf(frm.ListBox1, 0);
    QTest::mousePress(vp, Qt::LeftButton, {}, start);
    QCOMPARE(frm.ListBox1->selectedIndex(), 0); // the press selects
    QTest::mouseMove(vp, start + QPoint(QApplication::startDragDistance() + 1, 0));
    QTest::mouseMove(vp, pointOf(frm.ListBox1, 2));
    QCOMPARE(frm.ListBox1->selectedIndex(), 2);
    QTest::mouseMove(
        vp, vp->mapFromGlobal(frm.ListBox2->viewport()->mapToGlobal(pointOf(frm.ListBox2, 1))));
    QCOMPARE(frm.ListBox2->selectedIndex(), 1);
    QCOMPARE(frm.ListBox1->selectedIndex(), 2);
    QCOMPARE(frm.DragIndex, 0);
    // Released outside both lists: no drop.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, vp->mapFromGlobal(frm.mapToGlobal(QPoint(5, 5))));
    QCOMPARE(frm.ListBox1->entries(), QStringList({"A", "B", "C", "D"}));
    QCOMPARE(frm.ListBox2->entries(), QStringList({"W", "X", "Y"}));
}

void TestDragDrop::clickStartsNoDrag() {
    ProgramFolder folder;
    OfflineWindow frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.ListBox1->setEntries({"A", "B", "C"});
    frm.DragIndex = 5;
    QWidget* vp = frm.ListBox1->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, pointOf(frm.ListBox1, 1));
    QTest::mouseMove(vp, pointOf(frm.ListBox1, 1) + QPoint(1, 0)); // within the drag distance
    QTest::mouseRelease(vp, Qt::LeftButton, {}, pointOf(frm.ListBox1, 1) + QPoint(1, 0));
    QCOMPARE(frm.DragIndex, 5);
    QCOMPARE(frm.ListBox1->selectedIndex(), 1);
    QCOMPARE(frm.ListBox1->entries(), QStringList({"A", "B", "C"}));
}

void TestDragDrop::acceptsOnlyListBoxes() {
    ProgramFolder folder;
    OfflineWindow frm;
    QPushButton button;
    QListView plainList;
    bool accept = true;
    for (ListBox* target : {frm.ListBox1, frm.ListBox2}) {
        for (QObject* source : std::initializer_list<QObject*>{frm.ListBox1, frm.ListBox2}) {
            accept = false;
            emit target->dragOver(source, pointOf(target, 0), accept);
            QVERIFY(accept);
        }
        for (QObject* source : std::initializer_list<QObject*>{&button, &plainList, nullptr}) {
            accept = true;
            emit target->dragOver(source, pointOf(target, 0), accept);
            QVERIFY(!accept);
        }
        // A drop from anything but the two lists changes nothing.
        frm.DragIndex = 0;
        emit target->dragDrop(&button, pointOf(target, 0));
        QCOMPARE(target->entries(), QStringList{placeholder});
    }
}

MUSIK_TEST_MAIN(TestDragDrop)
#include "tst_dragdrop.moc"
