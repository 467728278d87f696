// Choosing, starting, stopping and restarting the single-title slots.
#include "singles/slots.h"

#include "app/families.h"
#include "audio/mediaplayer.h"
#include "platform/application.h"
#include "platform/boundedwait.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/pathbytes.h"
#include "vocabulary/colors.h"

#include <QFileInfo>

std::array<SingleSlot, 4> singleSlots(TfrmMusik& f) {
    auto slot = [&f](const SlotRow& r) -> SingleSlot {
        return {f.*r.fileName,  r.edit.in(f), r.dialog.in(f), r.play.in(f), r.stop.in(f),
                r.status.in(f), r.bar.in(f),  r.time.in(f),   r.copyName,   r.start};
    };
    return {slot(slotRows[0]), slot(slotRows[1]), slot(slotRows[2]), slot(slotRows[3])};
}

QString copyPath(const SingleSlot& slot) {
    return Application::programFolder() + QLatin1String(slot.copyName);
}

void markMissing(const SingleSlot& slot) {
    if (slot.fileName.isEmpty()) return;
    if (!slot.edit->isMissing())
        qCWarning(lcPlayer).noquote() << "Datei fehlt:" << readablePath(slot.fileName);
    slot.edit->setMissing(true);
}

void tellMissing(TfrmMusik& frm, const SingleSlot& slot) {
    if (slot.fileName.isEmpty()) return;
    markMissing(slot);
    Notice::tell(QString::fromUtf8(missingFileHint),
                 readablePath(QFileInfo(slot.fileName).fileName()), &frm);
}

void chooseSlot(TfrmMusik& frm, int index) {
    const SingleSlot slot = singleSlots(frm)[index];
    if (!slot.dialog->Execute()) return;
    const QString chosen = slot.dialog->FileName();
    // The settings file holds one name per line: such a name could not come back.
    if (hasLineBreak(chosen)) throw Exception(lineBreakRefusal({chosen}));
    slot.fileName = chosen;
    slot.edit->setMissing(!pathExists(chosen));
    slot.edit->setText(readablePath(QFileInfo(slot.fileName).fileName()));
    emit frm.showEdited();
    frm.EinstellungenSpeichern();
}

void startSlot(TfrmMusik& frm, int index) {
    const auto all = singleSlots(frm);
    const SingleSlot& slot = all[index];
    const QString copy = copyPath(slot);
    QString why;
    // A program folder that stalls (a stick) must not hold the title: past the bound it plays
    // from where it lies.
    const bool copied = copyFileWithin(slot.fileName, copy, copyWaitMs, &why);
    frm.MediaPlayer1->FileName = copy;
    frm.MediaPlayer1->SourceName = slot.fileName;
    frm.MediaPlayer1->SourceCaption = QString::fromUtf8(slotRows[index].caption);
    if (!copied) {
        // A copy that stalled found a regular file or stalled at the file itself: looking
        // again could stall here, so Open, which gives up in time, has the last word.
        const bool stalled = why == stalledCause();
        // No file chosen: nothing to play, as ever. A file that is gone is told. A copy left
        // from an earlier run must not play instead.
        if (!stalled && !pathExists(slot.fileName)) return tellMissing(frm, slot);
        // A pipe or a device would never end: refused at once.
        if (!stalled && !isRegularFile(slot.fileName))
            throw Exception(notRegularRefusal(slot.fileName));
        // The program folder takes no copy (read-only, full): the title must sound all the
        // same, so it plays from where it lies.
        logPlayingWithoutCopy(slot.fileName, copy, why);
        frm.MediaPlayer1->FileName = slot.fileName;
    }
    slot.edit->setMissing(false);
    frm.MediaPlayer1->Open();
    // A player that has had no volume yet plays at full: with the slider low, a busy machine
    // could let the first samples through loud before the volume that follows the play is set.
    frm.TrackBarPlayer1Change(&frm);
    frm.MediaPlayer1->Play();
    frm.TrackBarPlayer1Change(&frm);
    frm.Timer1Timer(&frm);
    Application::ProcessMessages();
    // A title that ended or failed at once has already been returned to idle by its notice.
    if (frm.MediaPlayer1->DeviceID() == 0) return;
    slot.stop->setEnabled(true);
    for (const SingleSlot& s : all)
        s.play->setEnabled(false);
    slot.bar->show();
    slot.bar->setMaximum(frm.MediaPlayer1->TrackLength(1));
    slot.bar->setPosition(frm.MediaPlayer1->Position());
    frm.Timer1->start();
    slot.panel->setColor(clRed);
    for (const SingleSlot& s : all)
        s.label->setVisible(&s == &slot);
}

void stopSingles(TfrmMusik& frm) {
    if (frm.MediaPlayer1->DeviceID() != 0) frm.MediaPlayer1->Stop();
    frm.MediaPlayer1->Close();
    showSinglesIdle(frm);
    deleteSingleCopies(frm);
}

void restartSlot(TfrmMusik& frm, int index) {
    // A file that is gone is told, and the title that sounds goes on.
    const SingleSlot slot = singleSlots(frm)[index];
    if (!slot.fileName.isEmpty() && !pathExists(slot.fileName)) return tellMissing(frm, slot);
    frm.btnStopEroeffnungClick(&frm);
    // The notice of the title just stopped is handled here, before the new start.
    Application::ProcessMessages();
    (frm.*singleSlots(frm)[index].start)(&frm);
}

void showSinglesIdle(TfrmMusik& frm) {
    const auto all = singleSlots(frm);
    for (const SingleSlot& s : all) {
        s.play->setEnabled(true);
        s.stop->setEnabled(false);
    }
    frm.Timer1->stop();
    for (const SingleSlot& s : all) {
        s.bar->hide();
        s.bar->setPosition(0);
        s.panel->setColor(clBlue);
        s.label->hide();
    }
}

void deleteSingleCopies(TfrmMusik& frm) {
    for (const SingleSlot& s : singleSlots(frm))
        deleteFile(copyPath(s));
}

void TfrmMusik::btnAuswahlEroeffnungClick(QObject*) {
    chooseSlot(*this, 0);
}
void TfrmMusik::btnAuswahlEinrittClick(QObject*) {
    chooseSlot(*this, 1);
}
void TfrmMusik::btnAuswahlSiegerClick(QObject*) {
    chooseSlot(*this, 2);
}
void TfrmMusik::btnAuswahlEhrenrundeClick(QObject*) {
    chooseSlot(*this, 3);
}
void TfrmMusik::btnPlayEroeffnungClick(QObject*) {
    startSlot(*this, 0);
}
void TfrmMusik::btnPlayEinrittClick(QObject*) {
    startSlot(*this, 1);
}
void TfrmMusik::btnPlaySiegerClick(QObject*) {
    startSlot(*this, 2);
}
void TfrmMusik::btnPlayEhrenrundeClick(QObject*) {
    startSlot(*this, 3);
}
void TfrmMusik::btnStopEroeffnungClick(QObject*) {
    stopSingles(*this);
}
void TfrmMusik::edtEroeffnungDblClick(QObject*) {
    restartSlot(*this, 0);
}
void TfrmMusik::edtEinrittDblClick(QObject*) {
    restartSlot(*this, 1);
}
void TfrmMusik::edtSieferfanfareDblClick(QObject*) {
    restartSlot(*this, 2);
}
void TfrmMusik::edtEhrenrundeDblClick(QObject*) {
    restartSlot(*this, 3);
}
