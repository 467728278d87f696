// A playing single title's progress and remaining time, its end, and its volume.
#include "audio/mediaplayer.h"
#include "platform/application.h"
#include "platform/mci.h"
#include "platform/notice.h"
#include "singles/slots.h"
#include "vocabulary/timetext.h"

void TfrmMusik::Timer1Timer(QObject*) {
    // One reading serves bars and text, so the two never disagree by a tick.
    const int position = MediaPlayer1->Position();
    const QString text = remainingTimeText(MediaPlayer1->Length(), position);
    // All four are written: only the playing slot's bar and label are visible.
    for (const SingleSlot& s : singleSlots(*this)) {
        s.bar->setPosition(position);
        s.label->setText(text);
    }
}

void TfrmMusik::MediaPlayer1Notify(QObject*) {
    // Every notice, whether end, stop or failure, returns the single titles to idle; a failure
    // is told, once the display is idle, so a title never stops without a word.
    const QString failure = MediaPlayer1->Error() > 0 ? MediaPlayer1->ErrorMessage() : QString();
    showSinglesIdle(*this);
    MediaPlayer1->Close();
    Application::ProcessMessages();
    deleteSingleCopies(*this);
    Application::ProcessMessages();
    // Told as the error box would, but without waiting for OK: a key may start the next title.
    if (!failure.isEmpty()) Notice::tell(QStringLiteral("MP3"), errorBoxText(failure), this);
}

void TfrmMusik::TrackBarPlayer1Change(QObject*) {
    // Refused while no title is open; the next start applies the position.
    sendVolume(MediaPlayer1->DeviceID(), TrackBarPlayer1->value());
}
