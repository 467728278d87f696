// The completion notice of MediaPlayer2: the advance to the next song through "temp.mp3", the
// wrap to the top of the list, and going on past a play that failed.
#include "continuous/lists.h"

#include "audio/mediaplayer.h"
#include "continuous/nextcopy.h"
#include "platform/application.h"
#include "platform/boundedwait.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/pathbytes.h"

namespace {
// A song passed over and why, as the operator reads it.
struct PassedOver {
    QString song;
    QString line;
};
using PassedOverList = QList<PassedOver>;

QString passedOverLine(const QString& song, const QString& cause) {
    return QString::fromUtf8("„%1“ (%2)").arg(readablePath(song), cause);
}

QStringList linesOf(const PassedOverList& passed) {
    QStringList lines;
    for (const PassedOver& p : passed)
        lines << p.line;
    return lines;
}

// Every pass goes to the log, in one line that names a few; a stick of songs pulled must not
// push the evening out of the file.
void logPassedOver(const PassedOverList& passed) {
    constexpr qsizetype named = 10;
    if (passed.isEmpty()) return;
    const QStringList lines = linesOf(passed);
    const qsizetype more = lines.size() - named;
    qCWarning(lcPlayer).noquote() << "Übersprungen:" << lines.mid(0, named).join(", ")
                                  << (more > 0 ? QString("und %1 weitere").arg(more) : QString());
}

// The songs not told since their list last changed; from now on they count as told, so a song
// that fails at every round of the list is told once.
PassedOverList untold(TfrmMusik& frm, const PassedOverList& passed) {
    QStringList& told = ContinuousAccess::reportedUnplayable(frm);
    PassedOverList news;
    for (const PassedOver& p : passed)
        if (!told.contains(p.song)) {
            told << p.song;
            news << p;
        }
    return news;
}

// Plays the next playable entry of the playing list; entries that cannot be played are passed
// over, so the music goes on. Returns what the operator is to be told once the next song
// sounds: the songs passed over (with those in `passedOver` already) not told before, or that
// no song could be played and the music stopped.
QString advance(TfrmMusik& frm, PassedOverList passedOver) {
    ListBox* list = frm.AktiveListe;
    MediaPlayer* player = frm.MediaPlayer2;
    const QString copy = Application::programFolder() + "temp.mp3";
    for (int index : advanceOrder(frm.SongIndex, list->count())) {
        if (index == frm.SongIndex) {
            if (player->DeviceID() != 0) player->Close();
            frm.AutoWeiter = false;
        }
        // At the wrap the device still holds the old copy; the copy is renamed over it, so the
        // open file is never rewritten underneath.
        const QString song = list->entry(index);
        QString why;
        const bool copied = ContinuousAccess::nextCopy(frm).take(song, copy) ||
                            copyFileWithin(song, copy, copyWaitMs, &why);
        list->selectIndex(index);
        frm.SongIndex = index + 1;
        // Missing, a pipe or a device, a line too long to be a name: passed over at once.
        // A copy that stalled leaves the song to Open, which gives up in time; looking at it
        // here could stall.
        if (!copied && why != stalledCause() && !isRegularFile(song)) {
            if (fileIsGone(song)) markMissing(list, song);
            passedOver << PassedOver{song, passedOverLine(song, why)};
            continue;
        }
        // A program folder that takes no copy must not silence the arena: the song then plays
        // from where it lies, and if it cannot be read there its Open says so.
        if (!copied) logPlayingWithoutCopy(song, copy, why);
        player->FileName = copied ? copy : song;
        player->SourceName = song;
        player->SourceCaption = listCaption(frm, list);
        try {
            player->Open();
        } catch (const Exception& e) {
            passedOver << PassedOver{song, passedOverLine(song, e.message())};
            continue;
        }
        player->Play();
        list->setMissing(song, false);
        frm.TrackBarPlayer2Change(&frm);
        for (const ContinuousList& l : continuousLists(frm))
            l.bar->setRange(0, player->TrackLength(1));
        frm.AutoWeiter = true;
        prepareNextCopy(frm);
        logPassedOver(passedOver);
        const PassedOverList news = untold(frm, passedOver);
        if (news.isEmpty()) return {};
        return QString::fromUtf8("Übersprungen, weil nicht spielbar:\n") + linesOf(news).join('\n');
    }
    // An emptied list simply ends the music; a list of unplayable songs says so.
    frm.btnMediaplayer2StopClick(&frm);
    if (passedOver.isEmpty()) return {};
    const QStringList lines = linesOf(passedOver);
    qCWarning(lcPlayer).noquote() << "Kein Song spielbar, Musik gestoppt:" << lines.join(", ");
    return QString::fromUtf8(
               "Kein Song der Liste kann gespielt werden, die Musik ist gestoppt:\n") +
           lines.join('\n');
}

// A failed play is told in a notice: the music has gone on already, and the operator's keys
// must not wait for an OK.
void showFailure(TfrmMusik& frm, const QString& text) {
    Notice::tell(QString::fromUtf8("Fehler"), text, &frm);
}

// A play failed: its data cannot be decoded any further, or the sound output went away. The
// music goes on with the next song at once, as an advance passes over unplayable songs, and the
// box says what happened; when every song of the list has failed in a row, the music stops.
void goOnAfterFailure(TfrmMusik& frm) {
    MediaPlayer* player = frm.MediaPlayer2;
    const bool outputLost = player->Error() == PlayError::outputLost;
    const QString song = player->SourceName.isEmpty() ? player->FileName : player->SourceName;
    const QString failure =
        outputLost ? player->ErrorMessage() : passedOverLine(song, player->ErrorMessage());
    // The play no longer counted (stopped, or replaced by a double-click): only told.
    if (!frm.AutoWeiter || !frm.AktiveListe) return showFailure(frm, failure);

    int& inARow = ContinuousAccess::failedInARow(frm);
    if (++inARow > frm.AktiveListe->count()) {
        frm.btnMediaplayer2StopClick(&frm);
        return showFailure(
            frm, QString::fromUtf8("Kein Song der Liste kann gespielt werden, die Musik ist "
                                   "gestoppt:\n") +
                     failure);
    }
    QStringList told;
    // A lost output is told once, not again at every song that fails on it in a row.
    if (outputLost && inARow == 1) told << failure;
    const QString passed =
        advance(frm, outputLost ? PassedOverList() : PassedOverList{{song, failure}});
    if (!passed.isEmpty()) told << passed;
    if (!told.isEmpty()) showFailure(frm, told.join("\n\n"));
}
} // namespace

void forgetToldWhenListsChange(TfrmMusik& frm) {
    for (const ContinuousList& l : continuousLists(frm)) {
        ListBox* list = l.list;
        const auto forget = [&frm, list] {
            const QStringList entries = list->entries();
            ContinuousAccess::reportedUnplayable(frm).removeIf(
                [&entries](const QString& song) { return entries.contains(song); });
        };
        const QAbstractItemModel* model = list->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, list, forget);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, forget);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, list, forget);
        QObject::connect(model, &QAbstractItemModel::dataChanged, list, forget);
        QObject::connect(model, &QAbstractItemModel::modelReset, list, forget);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, list, forget);
    }
}

void prepareNextCopy(TfrmMusik& frm) {
    const ListBox* list = frm.AktiveListe;
    const std::vector<int> order =
        list ? advanceOrder(frm.SongIndex, list->count()) : std::vector<int>();
    if (!order.empty()) ContinuousAccess::nextCopy(frm).prepare(list->entry(order.front()));
}

void TfrmMusik::MediaPlayer2Notify(QObject*) {
    if (MediaPlayer2->Error() > 0) return goOnAfterFailure(*this);
    if (!AutoWeiter || MediaPlayer2->TrackLength(1) != MediaPlayer2->Position()) return;
    ContinuousAccess::failedInARow(*this) = 0;
    const QString passed = advance(*this, {});
    // Told as the error box would, but without waiting for OK: the music has gone on.
    if (!passed.isEmpty()) Notice::tell(QStringLiteral("MP3"), errorBoxText(passed), this);
}
