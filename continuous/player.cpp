// Starting and stopping the continuous player: the two Play buttons, the Stop buttons and the
// double-click that plays a song at once.
#include "continuous/lists.h"

#include "app/families.h"
#include "audio/mediaplayer.h"
#include "continuous/nextcopy.h"
#include "platform/application.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/pathbytes.h"
#include "vocabulary/colors.h"

#include <QFileInfo>

namespace {
// Takes the selected song as the one to play and starts it from its own path; false when
// there is no selection or no such file. A pipe or a device is refused at once: it would
// never end.
bool openSelected(TfrmMusik& frm, ListBox* list) {
    const int selected = list->selectedIndex();
    if (selected < 0) return false;
    ContinuousAccess::failedInARow(frm) = 0;
    frm.SongIndex = selected;
    frm.MediaPlayer2->FileName = list->entry(selected);
    frm.MediaPlayer2->SourceName = frm.MediaPlayer2->FileName;
    frm.MediaPlayer2->SourceCaption = listCaption(frm, list);
    frm.SongIndex = frm.SongIndex + 1;
    if (!pathExists(frm.MediaPlayer2->FileName)) {
        if (fileIsGone(frm.MediaPlayer2->FileName))
            tellMissing(frm, list, frm.MediaPlayer2->FileName);
        return false;
    }
    list->setMissing(frm.MediaPlayer2->FileName, false);
    if (!isRegularFile(frm.MediaPlayer2->FileName))
        throw Exception(notRegularRefusal(frm.MediaPlayer2->FileName));
    frm.MediaPlayer2->Open();
    // A player that has had no volume yet plays at full: the first song must not blare until
    // the volume that follows its play is set.
    frm.TrackBarPlayer2Change(&frm);
    frm.MediaPlayer2->Play();
    return true;
}

// The playing pattern of list `which`: its Stop button, selection, bar, red strip and label;
// the other list's bar, strip and label as when stopped.
void showPlaying(TfrmMusik& frm, int which) {
    const auto lists = continuousLists(frm);
    const ContinuousList& own = lists[which];
    const ContinuousList& other = lists[1 - which];
    for (const ContinuousList& l : lists)
        l.play->setEnabled(false);
    own.stop->setEnabled(true);
    own.list->selectIndex(frm.SongIndex - 1);
    frm.AktiveListe = own.list;
    frm.Timer2->start();
    own.bar->show();
    other.bar->hide();
    own.bar->setRange(0, frm.MediaPlayer2->TrackLength(1));
    own.strip->setColor(clRed);
    other.strip->setColor(clBlue);
    own.label->show();
    other.label->hide();
    prepareNextCopy(frm);
    emit frm.showEdited();
}
} // namespace

void markMissing(ListBox* list, const QString& song) {
    if (!list->isMissing(song))
        qCWarning(lcPlayer).noquote() << "Datei fehlt:" << readablePath(song);
    list->setMissing(song, true);
}

void tellMissing(TfrmMusik& frm, ListBox* list, const QString& song) {
    markMissing(list, song);
    Notice::tell(QString::fromUtf8(missingFileHint), readablePath(QFileInfo(song).fileName()),
                 &frm);
}

std::array<ContinuousList, 2> continuousLists(const TfrmMusik& frm) {
    auto list = [&frm](const ListRow& r) -> ContinuousList {
        return {r.list.in(frm), r.play.in(frm), r.stop.in(frm),          r.strip.in(frm),
                r.bar.in(frm),  r.time.in(frm), r.processesEventsOnStart};
    };
    return {list(listRows[0]), list(listRows[1])};
}

QString listCaption(const TfrmMusik& frm, const ListBox* list) {
    return QString::fromUtf8(listRowOf(frm, list).caption);
}

void showStopped(TfrmMusik& frm) {
    frm.AutoWeiter = false;
    frm.Timer2->stop();
    for (const ContinuousList& l : continuousLists(frm)) {
        l.play->setEnabled(true);
        l.stop->setEnabled(false);
        l.bar->hide();
        l.bar->setPosition(0);
        l.strip->setColor(clBlue);
        l.label->hide();
    }
    emit frm.showEdited();
}

void startList(TfrmMusik& frm, int which) {
    const ContinuousList own = continuousLists(frm)[which];
    if (!openSelected(frm, own.list)) return;
    frm.Timer2Timer(&frm);
    if (own.processesEventsOnStart) {
        // A notice handled here finds AutoWeiter false and cannot advance.
        frm.AutoWeiter = false;
        Application::ProcessMessages();
    } else {
        frm.AutoWeiter = true;
    }
    frm.TrackBarPlayer2Change(&frm);
    showPlaying(frm, which);
    frm.AutoWeiter = true;
}

void playSelectedAtOnce(TfrmMusik& frm, int which) {
    const auto lists = continuousLists(frm);
    // A song whose file is gone is told and leaves what plays playing.
    ListBox* list = lists[which].list;
    const int selected = list->selectedIndex();
    if (selected >= 0 && fileIsGone(list->entry(selected)))
        return tellMissing(frm, list, list->entry(selected));
    if (frm.AutoWeiter) frm.MediaPlayer2->Stop();
    for (const ContinuousList& l : lists) {
        l.play->setEnabled(true);
        l.stop->setEnabled(false);
    }
    frm.AutoWeiter = false;
    // The notice of the play just stopped is handled here and, with AutoWeiter false, ignored.
    Application::ProcessMessages();
    // Nothing plays now, so strips, bars and Timer2 must say so too when the start fails.
    bool started = false;
    try {
        started = openSelected(frm, lists[which].list);
    } catch (...) {
        showStopped(frm);
        throw;
    }
    if (!started) {
        showStopped(frm);
        return;
    }
    frm.Timer2Timer(&frm);
    frm.AutoWeiter = true;
    frm.TrackBarPlayer2Change(&frm);
    showPlaying(frm, which);
}

void TfrmMusik::btnMediaPlayer2StartClick(QObject*) {
    startList(*this, 0);
}
void TfrmMusik::btnMediaPlayer2PausenMusikStartClick(QObject*) {
    startList(*this, 1);
}

void TfrmMusik::btnMediaplayer2StopClick(QObject*) {
    if (MediaPlayer2->DeviceID() != 0) MediaPlayer2->Stop();
    showStopped(*this);
    ContinuousAccess::nextCopy(*this).drop();
}

void TfrmMusik::ListBox1DblClick(QObject*) {
    playSelectedAtOnce(*this, 0);
}
void TfrmMusik::ListBox2DblClick(QObject*) {
    playSelectedAtOnce(*this, 1);
}
