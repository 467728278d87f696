// The loudness matching joined to the window: its targets follow the options, it measures the
// slots' files and the lists' songs as they are chosen, and the strip of the playing title or
// song shows its gain. Slots and lists come from the one table in app/families.h.
#include "app/families.h"
#include "app/followoptions.h"
#include "mixing/loudness.h"
#include "platform/application.h"

#include <QHash>

namespace {
// A label of our own on a strip. A slot's strip is full with its bar and time, so the text sits
// inside the bar's right end, as a bar's own text would; a list's has room right of its time.
QLabel* gainLabel(Panel* strip, const QWidget* beside, bool onBar) {
    auto* label = new QLabel(strip);
    label->setObjectName("Lautheit" + strip->objectName());
    const QRect at = beside->geometry();
    label->setGeometry(onBar ? QRect(at.right() - 52, at.y(), 48, at.height())
                             : QRect(at.right() + 8, at.y(), 80, at.height()));
    label->setAlignment((onBar ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, onBar ? Qt::black : Qt::white);
    label->setPalette(pal);
    label->hide();
    return label;
}
} // namespace

void TfrmMusik::wireLoudness() {
    auto* matching =
        new LoudnessMatching(Application::programFolder(), MediaPlayer1, MediaPlayer2, this);
    followOptions(*this, matching, [matching](const Options& o) {
        matching->setTargets(o.loudnessSingles, o.loudnessMusic);
    });

    // Plays carry their slot's or list's caption, which names the strip.
    QHash<QString, QLabel*> labels;
    for (const SlotRow& row : slotRows)
        labels.insert(QString::fromUtf8(row.caption),
                      gainLabel(row.status.in(*this), row.bar.in(*this), true));
    for (const ListRow& row : listRows)
        labels.insert(QString::fromUtf8(row.caption),
                      gainLabel(row.strip.in(*this), row.time.in(*this), false));
    connect(matching, &LoudnessMatching::gainShown, this,
            [labels](const QString& caption, const QString& text) {
                QLabel* label = labels.value(caption);
                if (!label) return;
                label->setText(text);
                label->setVisible(!text.isEmpty());
                label->raise();
            });

    matching->setFiles(LoudnessMatching::Titles, [this] {
        QStringList files;
        for (const SlotRow& row : slotRows)
            files << this->*row.fileName;
        return files;
    });
    matching->setFiles(LoudnessMatching::Music, [this] {
        QStringList songs;
        for (const ListRow& row : listRows)
            songs << row.list.in(*this)->entries();
        return songs;
    });
    // A slot's file is measured once chosen: after its chooser's handler, and whenever its edit
    // shows a new name.
    for (const SlotRow& row : slotRows) {
        auto offer = [this, matching, file = row.fileName] {
            matching->offer(LoudnessMatching::Titles, {this->*file});
        };
        connect(row.chooser.in(*this), &QPushButton::clicked, matching, offer);
        connect(row.edit.in(*this), &QLineEdit::textChanged, matching, offer);
    }
    // A list's songs are measured as they come: created, appended, loaded or restored.
    for (const ListRow& row : listRows) {
        ListBox* list = row.list.in(*this);
        connect(list->model(), &QAbstractItemModel::rowsInserted, matching,
                [matching, list](const QModelIndex&, int first, int last) {
                    QStringList songs;
                    for (int at = first; at <= last; ++at)
                        songs << list->entry(at);
                    matching->offer(LoudnessMatching::Music, songs);
                });
    }
}
