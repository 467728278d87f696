// Builds the desk for the window and keeps it in step with the options.
#include "desk/desk.h"

#include "app/families.h"
#include "app/followoptions.h"
#include "audio/mediaplayer.h"
#include "desk/globalkeys.h"
#include "desk/keys.h"
#include "desk/missingfiles.h"
#include "desk/stopall.h"
#include "platform/notice.h"

#include <QShortcut>

Desk::Desk(TfrmMusik& window) : QObject(&window), frm(window) {
    keys = new Keys(frm);
    globalKeys = new GlobalKeys(frm, this);
    missingFiles = new MissingFiles(frm);
    auto* settings = new QShortcut(settingsKey, &frm);
    settings->setContext(Qt::WindowShortcut);
    connect(settings, &QShortcut::activated, this, [this] { frm.btnEinstellungenClick(&frm); });
    ::followOptions(frm, this, [this](const Options&) { followOptions(); });
    showOutputs();
}

void Desk::showOutputs() {
    std::vector<ProgressBar*> singles, music;
    for (const SlotRow& row : slotRows)
        singles.push_back(row.bar.in(frm));
    for (const ListRow& row : listRows)
        music.push_back(row.bar.in(frm));
    const std::pair<MediaPlayer*, std::vector<ProgressBar*>> players[] = {
        {frm.MediaPlayer1, singles}, {frm.MediaPlayer2, music}};
    for (const auto& [player, bars] : players) {
        connect(player, &MediaPlayer::outputProblem, this, [this](const QString& message) {
            Notice::tell(QString::fromUtf8("Audioausgabe"), message, &frm);
        });
        // The mark stays on the player's bars while it plays elsewhere.
        connect(player, &MediaPlayer::outputElsewhere, this, [bars = bars](bool elsewhere) {
            for (ProgressBar* bar : bars)
                bar->setMark(elsewhere ? QString::fromUtf8(outputElsewhereMark) : QString(),
                             elsewhere ? QString::fromUtf8(outputElsewhereHint) : QString());
        });
    }
}

void Desk::followOptions() {
    applyPlayerOptions(frm);
    keys->follow();
    globalKeys->follow();
}
