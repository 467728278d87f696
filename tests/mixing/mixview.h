// What the mixing suites share: the operator's ways to choose a slot's file, make and play a
// background list and set the new settings, the recording's helpers, and the wait for the
// background measurements.
#pragma once

#include "app/musik.h"
#include "continuous/helpers.h"
#include "mixing/loudness.h"
#include "playlists/listview.h"
#include "singles/slotview.h"
#include "support/recorder.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

inline double dB(double ratio) {
    return 20 * std::log10(ratio);
}

// Chooses `path` for a slot through its "..." button and the file dialog.
inline void chooseSlotFile(QPushButton* chooser, const QString& path) {
    const QFileInfo file(path);
    typeIntoNextFileDialog(file.absolutePath(), {file.fileName()});
    QTest::mouseClick(chooser, Qt::LeftButton);
}

// Makes the background list of `paths` through its menu and the file dialog.
inline void makeBackgroundList(TfrmMusik& frm, const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    typeIntoNextFileDialog(QFileInfo(paths.first()).absolutePath(), names);
    clickMenuItem(frm.PlayListerstellen1);
}

inline void setMixing(TfrmMusik& frm, std::optional<double> singles, std::optional<double> music,
                      int duckDb = 0) {
    Options o = frm.options;
    o.loudnessSingles = singles;
    o.loudnessMusic = music;
    o.duckDb = duckDb;
    frm.setOptions(o);
}

inline LoudnessMeter& meterOf(TfrmMusik& frm) {
    return frm.findChild<LoudnessMatching*>()->meter();
}

// The cache has been read and every file asked for is measured.
inline bool measurementsDone(TfrmMusik& frm) {
    return frm.findChild<LoudnessMatching*>()->cacheReady() && meterOf(frm).idle();
}

// The gain text on a strip; empty while it is hidden.
inline QString stripText(TfrmMusik& frm, const char* strip) {
    const auto* label = frm.findChild<QLabel*>(QString("Lautheit") + strip);
    return label && label->isVisible() ? label->text() : QString();
}
