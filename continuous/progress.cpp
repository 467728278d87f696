// The continuous player's progress display, refreshed by Timer2, and its volume slider.
#include "continuous/lists.h"

#include "audio/mediaplayer.h"
#include "platform/mci.h"
#include "vocabulary/timetext.h"

void TfrmMusik::Timer2Timer(QObject*) {
    // A closed player has nothing to show; its zeros would only blank a stopped display.
    if (MediaPlayer2->DeviceID() == 0) return;
    const int position = MediaPlayer2->Position();
    const QString text = remainingTimeText(MediaPlayer2->Length(), position);
    for (const ContinuousList& l : continuousLists(*this)) {
        l.bar->setPosition(position);
        l.label->setText(text);
    }
}

void TfrmMusik::TrackBarPlayer2Change(QObject*) {
    // A refused command leaves the device at its volume; the next song gets the slider's.
    sendVolume(MediaPlayer2->DeviceID(), TrackBarPlayer2->value());
}
