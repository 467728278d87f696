// The pre-listen player and its controls. Each Play of the player brings exactly one notice,
// so the notices still owed tell an older play's end (a jump, a new file, a stop) from the end
// of the one that pre-listens now.
#include "prelisten/prelisten.h"

#include "audio/mediaplayer.h"
#include "audio/playinfo.h"
#include "audio/sdldevice.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/mci.h"
#include "platform/notice.h"
#include "platform/pathbytes.h"
#include "prelisten/prelistenbar.h"
#include "prelisten/refusal.h"
#include "vocabulary/showtable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {
// A 16 px headphone: the band and two ear cups.
QIcon headphoneIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.drawArc(QRectF(5, 4, 22, 24), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(3, 15, 7, 13), 2, 2);
    p.drawRoundedRect(QRectF(22, 15, 7, 13), 2, 2);
    p.end();
    return QIcon(pixmap);
}

// The bar lies in the strip under the two groups, which no control of the window uses.
constexpr QRect barGeometry(8, 669, 929, 26);
// Under each slot's "...", in the free space right of Stop.
constexpr QRect buttonGeometry(249, 66, 24, 26);
constexpr int tickMs = 100;
constexpr int startVolume = 500;
} // namespace

Prelisten::Prelisten(const PrelistenPlaces& where, QObject* parent)
    : QObject(parent), places(where), timer(new QTimer(this)), lastList(where.lists[0]) {
    player = new MediaPlayer(places.window);
    player->setObjectName("MediaPlayerVorhoeren");
    // The headphones or nothing: the default would be the arena.
    player->setNoFallback(true);
    // A click must be heard at once.
    player->setOutputPeriod(512);
    connect(player, &MediaPlayer::OnNotify, this, &Prelisten::ended);

    bar = new PrelistenBar(places.window);
    bar->setGeometry(barGeometry);
    bar->volume->setValue(startVolume);
    connect(bar->position, &JumpSlider::jumped, this, &Prelisten::jump);
    connect(bar->volume, &QSlider::valueChanged, this,
            [this](int volume) { sendVolume(player->DeviceID(), volume); });
    connect(bar->stop, &QPushButton::clicked, this, &Prelisten::stop);

    const QIcon icon = headphoneIcon();
    for (size_t i = 0; i < slotFacts.size(); ++i) {
        auto* button = new QPushButton(places.slotPanels[i]);
        button->setObjectName(QString::fromLatin1("btnVorhoeren") + slotFacts[i].settingsKey);
        button->setGeometry(buttonGeometry);
        button->setIcon(icon);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromUtf8(
            "Im Kopfhörer vorhören; noch einmal: stoppen (in den Listen: Strg+Leertaste)"));
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, i] {
            toggle(places.slotFile(i));
            showButtons();
        });
        slotButtons[i] = button;
    }

    for (size_t i = 0; i < places.lists.size(); ++i) {
        ListBox* list = places.lists[i];
        listStart[i] = new QAction(QString::fromUtf8("Vorhören"), this);
        listStart[i]->setObjectName(QString::fromLatin1("Vorhoeren%1").arg(i + 1));
        listStop[i] = new QAction(QString::fromUtf8("Vorhören stoppen"), this);
        listStop[i]->setObjectName(QString::fromLatin1("VorhoerenStoppen%1").arg(i + 1));
        connect(listStart[i], &QAction::triggered, this, [this, list] {
            const int index = list->selectedIndex();
            if (index >= 0) start(list->entry(index));
        });
        connect(listStop[i], &QAction::triggered, this, &Prelisten::stop);
        connect(places.menus[i], &QMenu::aboutToShow, this, [this, list, i] {
            listStart[i]->setEnabled(list->selectedIndex() >= 0);
            listStop[i]->setVisible(!playingFile.isEmpty());
        });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (ListBox* list : places.lists)
            if (now == list) lastList = list;
    });

    timer->setInterval(tickMs);
    connect(timer, &QTimer::timeout, this, &Prelisten::tick);
}

bool Prelisten::enabled() const {
    return !device.isEmpty();
}

void Prelisten::follow(const Options& given) {
    options = given;
    const QString wanted = options.outputPrelisten.trimmed();
    if (wanted != device) {
        stop();
        device = wanted;
        player->setOutputDevice(device);
    }
    const bool on = enabled();
    for (QPushButton* button : slotButtons)
        button->setVisible(on);
    showMenus(on);
    delete shortcut;
    shortcut = nullptr;
    if (!on) return;
    // A command's window key keeps its key; two shortcuts on one key would both fall silent.
    for (const CommandRow& row : commandRows)
        if (options.windowKey[indexOf(row.command)] == prelistenKey) {
            qCWarning(lcDesk).noquote()
                << keyText(prelistenKey) << "gehört zu" << QString::fromUtf8(row.caption)
                << "- Vorhören ohne Taste";
            return;
        }
    shortcut = new QShortcut(prelistenKey, places.window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this] { toggle(selectedSong()); });
}

// The entries join the menus only while a device is set, so that without one the menus are
// what they always were.
void Prelisten::showMenus(bool on) {
    if (on == menusShown) return;
    menusShown = on;
    for (size_t i = 0; i < places.menus.size(); ++i) {
        QMenu* menu = places.menus[i];
        if (on) {
            menu->addSeparator()->setObjectName("VorhoerenTrenner");
            menu->addAction(listStart[i]);
            menu->addAction(listStop[i]);
            continue;
        }
        menu->removeAction(listStart[i]);
        menu->removeAction(listStop[i]);
        for (QAction* a : menu->actions())
            if (a->objectName() == "VorhoerenTrenner") {
                menu->removeAction(a);
                delete a;
            }
    }
}

QString Prelisten::selectedSong() const {
    const int index = lastList->selectedIndex();
    return index >= 0 ? lastList->entry(index) : QString();
}

void Prelisten::toggle(const QString& path) {
    if (!playingFile.isEmpty() && path == playingFile)
        stop();
    else
        start(path);
}

void Prelisten::start(const QString& path) {
    if (!enabled()) return;
    if (path.isEmpty()) return tell(QString::fromUtf8("Es ist keine Datei zum Vorhören gewählt."));
    const QString refusal = prelistenRefusal(options, &SdlDevice::devices);
    if (!refusal.isEmpty()) {
        stop();
        return tell(refusal);
    }
    const bool was = !playingFile.isEmpty();
    player->FileName = path;
    player->SourceName = path;
    player->SourceCaption = QString::fromUtf8("Vorhören");
    try {
        // Also cuts what pre-listened before.
        player->Open();
    } catch (const Exception& e) {
        finish(e.message());
        return;
    }
    sendVolume(player->DeviceID(), bar->volume->value());
    player->Play();
    ++plays;
    playingFile = path;
    bar->showFile(readablePath(path.mid(path.lastIndexOf('/') + 1)), path, player->Length());
    timer->start();
    showButtons();
    if (!was) emit playingChanged(true);
}

void Prelisten::stop() {
    if (playingFile.isEmpty()) return;
    player->Stop();
    player->Close();
    finish({});
}

void Prelisten::jump(int ms) {
    if (playingFile.isEmpty()) return;
    player->setJumpTo(ms);
    player->Play();
    ++plays;
    bar->showPosition(player->Length(), ms);
}

void Prelisten::ended() {
    if (plays > 0) --plays;
    // An older play's end, or the end of one already stopped.
    if (plays > 0 || playingFile.isEmpty()) return;
    QString message;
    if (player->Error() != 0) {
        QString cause = player->ErrorMessage();
        if (cause.endsWith('.')) cause.chop(1);
        message = QString::fromUtf8("Vorhören beendet: %1.").arg(cause);
        if (player->Error() == PlayError::outputLost)
            message += QString::fromUtf8(" Es spielt über kein anderes Gerät weiter.");
    }
    player->Close();
    finish(message);
}

void Prelisten::finish(const QString& message) {
    const bool was = !playingFile.isEmpty();
    playingFile.clear();
    timer->stop();
    bar->hide();
    showButtons();
    if (!message.isEmpty()) tell(message);
    if (was) emit playingChanged(false);
}

void Prelisten::tick() {
    if (!playingFile.isEmpty()) bar->showPosition(player->Length(), player->Position());
}

void Prelisten::showButtons() {
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i]->setChecked(!playingFile.isEmpty() && playingFile == places.slotFile(i));
}

void Prelisten::tell(const QString& message) const {
    Notice::tell(QString::fromUtf8("Vorhören"), message, places.window);
}
