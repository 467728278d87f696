// SDL and libsndfile loaded, and the window's files handed to FFmpeg's loader, once the window
// has painted; later each slot's new file and each list's new entries.
#include "app/librarypreload.h"

#include "app/families.h"
#include "audio/decode/ffmpegloader.h"
#include "audio/decode/sndfileloader.h"
#include "audio/sdlloader.h"
#include "platform/threads.h"

#include <QEvent>
#include <QTimer>

namespace {
// A window just shown paints first: it loads Qt's image plugins, which would otherwise wait for
// the system's loader while SDL's or FFmpeg's libraries hold it; so would every thread the
// window starts while it is built.
constexpr int afterShowMs = 300;

class Watch : public QObject {
public:
    explicit Watch(TfrmMusik& frm) : QObject(&frm), frm(frm) {
        frm.installEventFilter(this);
        for (const SlotRow& row : slotRows)
            connect(row.edit.in(frm), &QLineEdit::textChanged, this, [this, &row] {
                if (judging) preloadFfmpegFor({this->frm.*row.fileName});
            });
        for (const ListRow& row : listRows) {
            const ListBox* list = row.list.in(frm);
            connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                    [this, list](const QModelIndex&, int first, int last) {
                        if (!judging) return;
                        QStringList added;
                        for (int i = first; i <= last; ++i)
                            added << list->entry(i);
                        preloadFfmpegFor(added);
                    });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == &frm) {
            frm.removeEventFilter(this);
            QTimer::singleShot(afterShowMs, this, [this] { loadAll(); });
        }
        return false;
    }

private:
    // One thread loads them all, one after the other: a thread started while another one loads
    // a library waits until it is done, so the window starts no second one now.
    void loadAll() {
        QStringList files;
        for (const SlotRow& row : slotRows)
            if (!(frm.*row.fileName).isEmpty()) files << frm.*row.fileName;
        for (const ListRow& row : listRows)
            files << row.list.in(frm)->entries();
        startThread("Bibliotheken laden", [files] {
            sdl();
            sndfile();
            preloadFfmpegFor(files);
        });
        judging = true;
    }

    TfrmMusik& frm;
    bool judging = false; // the window's files were handed over; from now on its changes are
};
} // namespace

void preloadLibrariesAfterShow(TfrmMusik& frm) {
    new Watch(frm);
}
