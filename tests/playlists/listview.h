// The two lists as the playlist tests see them, and the operator's ways with their menus and
// file dialogs.
#pragma once

#include "app/families.h"
#include "app/musik.h"
#include "support/testenv.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

const QString placeholder = QString::fromUtf8("hier rechts klicken um Musik auszuwählen");

struct ListView {
    const char* name;
    ListBox* list;
    QLabel* count;
    QString TfrmMusik::*path;
    QString workingName;
    QAction *newList, *append, *remove, *shuffle, *saveAs, *load;
};

// The controls are found by the names of the window's table.
inline ListView listView(TfrmMusik& f, int which, const char* name) {
    const ListRow& r = listRows[which];
    const auto item = [&f, &r](int i) { return f.findChild<QAction*>(r.menuItems[i].item.name); };
    return {name,
            f.findChild<ListBox*>(r.list.name),
            f.findChild<QLabel*>(r.count.name),
            r.pathField,
            r.workingName,
            item(0),
            item(1),
            item(2),
            item(3),
            item(4),
            item(5)};
}

inline ListView backgroundView(TfrmMusik& f) {
    return listView(f, 0, "Hintergrund");
}

inline ListView breakView(TfrmMusik& f) {
    return listView(f, 1, "Pausen");
}

// Runs a menu item as a click on it does: as an event, so that an error raised by its handler
// reaches the error box.
inline void clickMenuItem(QAction* item) {
    QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(item, QEvent::MetaCall);
}

// Answers the next file dialog by typing names into its name field in `folder` and pressing
// the accept button, as the operator does.
inline void typeIntoNextFileDialog(const QString& folder, const QStringList& names) {
    answerNextModal([folder, names](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) qFatal("expected a file dialog, got %s", w->metaObject()->className());
        dialog->setDirectory(folder);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(names.size() == 1 ? names.first() : '"' + names.join("\" \"") + '"');
        static_cast<QDialog*>(dialog)->accept(); // as the accept button does
    });
}

inline void cancelNextFileDialog() {
    answerNextModal([](QWidget* w) {
        if (!qobject_cast<QFileDialog*>(w)) qFatal("expected a file dialog");
        qobject_cast<QDialog*>(w)->reject();
    });
}

// Settings naming the two files the lists are restored from.
inline void writeListSettings(const ProgramFolder& folder, const QString& background,
                              const QString& breakList) {
    folder.write("hufklang.INI", "[Musik]\r\nHintergrundFileName=" + background.toUtf8() +
                                     "\r\nPausenFileName=" + breakList.toUtf8() + "\r\n");
}
