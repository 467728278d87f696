// The continuous player's progress display, refreshed by Timer2, and its volume slider.
#include "continuous/lists.h"

#include "app/timetext.h"
#include "platform/mci.h"
#include "platform/mediaplayer.h"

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
    MCI_DGV_SETAUDIO_PARMS parms;
    parms.dwItem = MCI_DGV_SETAUDIO_VOLUME;
    parms.dwValue = uint32_t(TrackBarPlayer2->value());
    // A refused command leaves the device at its volume; the next song gets the slider's.
    mciSendCommandA(MediaPlayer2->DeviceID(), MCI_SETAUDIO,
                    MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE,
                    reinterpret_cast<uintptr_t>(&parms));
}
