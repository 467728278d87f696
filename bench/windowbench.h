// How the benchmarks that play through the window begin: the sound server's monitor recorded,
// a program folder of their own with the settings they need, and the window on it, shown.
#pragma once

#include "app/musik.h"
#include "recording.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QByteArray>
#include <memory>

struct WindowBench {
    Recorder rec;
    ProgramFolder folder;

    // Starts the recording; false, with the reason on stderr, when parec records nothing.
    bool record() { return startRecording(rec); }

    // Writes `musik` (lines ending in CR LF) as the settings file's [Musik] where given, then
    // builds the window on the folder and shows it. The caller holds the window, so that it
    // closes before anything it plays on goes away.
    std::unique_ptr<TfrmMusik> showWindow(const QByteArray& musik = {}) {
        if (!musik.isEmpty()) folder.write("hufklang.INI", "[Musik]\r\n" + musik);
        auto frm = std::make_unique<TfrmMusik>();
        frm->show();
        return frm;
    }
};

// Half a minute of one tone: a jingle (about 480 kB to copy) whose end no measurement reaches.
inline ToneFile halfMinuteTone(double frequency) {
    ToneSpec spec;
    spec.frequency = frequency;
    spec.durationMs = 30000;
    return toneFile(spec);
}

// The settings lines that put `file` in the fanfare's slot, its player at full volume.
inline QByteArray fanfareAtFullVolume(const ToneFile& file) {
    return "Volumen1=1000\r\nSieger=" + file.path.toUtf8() + "\r\n";
}
