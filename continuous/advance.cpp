// The completion notice of MediaPlayer2: the advance to the next song through "temp.mp3",
// the wrap to the top of the list, and the restart after a device error.
#include "continuous/lists.h"

#include "platform/application.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/mediaplayer.h"

#include <QMessageBox>

namespace {
QString passedOverLine(const QString& song, const QString& cause) {
    return QString::fromUtf8("„%1“ (%2)").arg(song, cause);
}

// Plays the next playable entry of the playing list; entries that cannot be played are
// passed over, so the music goes on, and named in one box once the next song sounds.
void advance(TfrmMusik& frm) {
    ListBox* list = frm.AktiveListe;
    MediaPlayer* player = frm.MediaPlayer2;
    const QString copy = Application::programFolder() + "temp.mp3";
    QStringList passedOver;
    for (int index : advanceOrder(frm.SongIndex, list->count())) {
        if (index == frm.SongIndex) {
            if (player->DeviceID() != 0) player->Close();
            frm.AutoWeiter = false;
        }
        // At the wrap the device still holds the old copy; the copy is renamed over it, so the
        // open file is never rewritten underneath.
        const QString song = list->item(index)->text();
        const bool copied = copyFile(song, copy);
        list->selectIndex(index);
        frm.SongIndex = index + 1;
        if (!copied && !fileExists(song)) {
            passedOver << passedOverLine(song, QString::fromUtf8("Datei fehlt"));
            continue;
        }
        // A program folder that takes no copy must not silence the arena: the song then plays
        // from where it lies, and if it cannot be read there its Open says so.
        player->FileName = copied ? copy : song;
        player->SourceName = song;
        player->SourceCaption = listCaption(frm, list);
        try {
            player->Open();
        } catch (const Exception& e) {
            passedOver << passedOverLine(song, e.message());
            continue;
        }
        player->Play();
        frm.TrackBarPlayer2Change(&frm);
        for (const ContinuousList& l : continuousLists(frm))
            l.bar->setRange(0, player->TrackLength(1));
        frm.AutoWeiter = true;
        QStringList& reported = ContinuousAccess::reportedUnplayable(frm);
        QStringList news;
        for (const QString& line : passedOver)
            if (!reported.contains(line)) news << line;
        reported << news;
        if (!news.isEmpty())
            throw Exception(QString::fromUtf8("Übersprungen, weil nicht spielbar:\n") +
                            news.join('\n'));
        return;
    }
    // An emptied list simply ends the music; a list of unplayable songs says so.
    frm.btnMediaplayer2StopClick(&frm);
    if (!passedOver.isEmpty())
        throw Exception(QString::fromUtf8(
                            "Kein Song der Liste kann gespielt werden, die Musik ist gestoppt:\n") +
                        passedOver.join('\n'));
}

// Shows the device's error, then plays the list that failed again from its selected song.
void restartAfterError(TfrmMusik& frm) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8("Fehler"),
                    frm.MediaPlayer2->ErrorMessage(), QMessageBox::Ok, &frm);
    box.exec();
    const auto lists = continuousLists(frm);
    for (int which = 0; which < int(lists.size()); ++which) {
        if (frm.AktiveListe != lists[which].list) continue;
        frm.btnMediaplayer2StopClick(&frm);
        Application::ProcessMessages();
        startList(frm, which);
    }
}
} // namespace

std::vector<int> advanceOrder(int songIndex, int count) {
    const int first = songIndex < count && songIndex > 0 ? songIndex : 0;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back((first + i) % count);
    return order;
}

void TfrmMusik::MediaPlayer2Notify(QObject*) {
    if (MediaPlayer2->Error() > 0) {
        restartAfterError(*this);
        return;
    }
    if (AutoWeiter && MediaPlayer2->TrackLength(1) == MediaPlayer2->Position()) advance(*this);
}
