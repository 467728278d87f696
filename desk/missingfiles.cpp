// Looking up the files of the slots and lists away from the GUI thread, and marking the gone.
#include "desk/missingfiles.h"

#include "app/families.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pathbytes.h"
#include "platform/postback.h"
#include "platform/threads.h"

#include <QEvent>

#include <utility>

namespace {
// A whole stick of songs gone must not push the evening's log out of the file: one line names
// a few and counts the rest.
constexpr int namedInLog = 10;
} // namespace

MissingFiles::MissingFiles(TfrmMusik& window) : QObject(&window), frm(window) {
    soon.setSingleShot(true);
    soon.setInterval(200);
    connect(&soon, &QTimer::timeout, this, &MissingFiles::lookUp);
    for (const ListRow& row : listRows) {
        QAbstractItemModel* model = row.list.in(frm)->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &MissingFiles::check);
        connect(model, &QAbstractItemModel::modelReset, this, &MissingFiles::check);
        connect(model, &QAbstractItemModel::dataChanged, this, &MissingFiles::check);
    }
    // The first look comes a moment after the window shows: its thread would otherwise share
    // the processor with the start.
    frm.installEventFilter(this);
}

bool MissingFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &frm && event->type() == QEvent::Show) {
        frm.removeEventFilter(this);
        check();
    }
    return false;
}

void MissingFiles::check() {
    soon.start();
}

void MissingFiles::lookUp() {
    // One look at a time: on a stalled stick every look stalls, and each would keep a thread.
    if (looking) {
        lookAgain = true;
        return;
    }
    looking = true;
    QSet<QString> paths;
    for (const SlotRow& row : slotRows)
        if (!(frm.*row.fileName).isEmpty()) paths.insert(frm.*row.fileName);
    for (const ListRow& row : listRows) {
        const ListBox* list = row.list.in(frm);
        // Only full paths name files; the hint line of a new list names none.
        for (int i = 0; i < list->count(); ++i)
            if (list->entry(i).startsWith('/')) paths.insert(list->entry(i));
    }
    // A thread of its own, not Qt's pool: the application's end waits for the pool's threads
    // without a bound, and a look at a stalled stick never returns.
    startThread("Fehlende Dateien", [paths, back = PostBack(this)] {
        QSet<QString> missing;
        for (const QString& path : paths)
            if (!pathExists(path)) missing.insert(path);
        back.post([paths, missing](MissingFiles& files) {
            files.looking = false;
            // Only the newest look is applied: one asked for meanwhile looks again.
            if (std::exchange(files.lookAgain, false))
                files.lookUp();
            else
                files.apply(paths, missing);
        });
    });
}

void MissingFiles::apply(const QSet<QString>& looked, const QSet<QString>& missing) {
    QStringList newlyGone;
    auto note = [&](const QString& path, bool wasMissing) {
        if (missing.contains(path) && !wasMissing && !newlyGone.contains(path)) newlyGone << path;
    };
    for (const SlotRow& row : slotRows) {
        const QString& file = frm.*row.fileName;
        Edit* edit = row.edit.in(frm);
        if (file.isEmpty() || !looked.contains(file)) continue;
        note(file, edit->isMissing());
        edit->setMissing(missing.contains(file));
    }
    for (const ListRow& row : listRows) {
        ListBox* list = row.list.in(frm);
        for (int i = 0; i < list->count(); ++i) {
            const QString entry = list->entry(i);
            if (!looked.contains(entry)) continue; // came after the look
            note(entry, list->isMissing(entry));
            list->setMissing(entry, missing.contains(entry));
        }
    }
    if (newlyGone.isEmpty()) return;
    QStringList named;
    for (const QString& path : newlyGone.mid(0, namedInLog))
        named << readablePath(path);
    const qsizetype more = newlyGone.size() - named.size();
    qCWarning(lcFiles).noquote() << "Datei fehlt:" << named.join(", ")
                                 << (more > 0 ? QString("und %1 weitere").arg(more) : QString());
}
