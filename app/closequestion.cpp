// Asking "Es läuft noch Musik. Wirklich beenden?" when the operator closes the window mid-show.
#include "app/closequestion.h"

#include "app/musik.h"
#include "audio/mediaplayer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

CloseQuestion::CloseQuestion(TfrmMusik& frm) : QObject(&frm), frm(frm) {
    MediaPlayer* players[2] = {frm.MediaPlayer1, frm.MediaPlayer2};
    for (int i = 0; i < 2; ++i) {
        // Every play ends exactly once, so the count is what sounds now.
        connect(players[i], &MediaPlayer::playStarted, this, [this, i] { ++playing[i]; });
        connect(players[i], &MediaPlayer::playEnded, this,
                [this, i] { playing[i] = std::max(0, playing[i] - 1); });
    }
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &CloseQuestion::sessionEnds);
}

void CloseQuestion::sessionEnds() {
    sessionEnding = true;
}

bool CloseQuestion::sounds() const {
    // A running list counts between two of its songs, too.
    return playing[0] > 0 || playing[1] > 0 || frm.AutoWeiter;
}

bool CloseQuestion::mayClose(const QCloseEvent& event) {
    // Only a close from the window system is the operator's (close button, Alt+F4); the
    // program's own close() is not spontaneous.
    const bool byOperator = event.spontaneous() && !sessionEnding && !qGuiApp->isSavingSession();
    if (!byOperator || !frm.options.askBeforeClosing || !sounds()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Hufklang"),
                    QString::fromUtf8("Es läuft noch Musik. Wirklich beenden?"),
                    QMessageBox::Yes | QMessageBox::No, &frm);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
