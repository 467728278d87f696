// Loudness matching: when files are measured, which gain each play gets, and the strip text.
#include "mixing/loudness.h"

#include "app/musik.h"
#include "audio/mediaplayer.h"
#include "platform/application.h"
#include "platform/log.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace {
// Headroom for the peaks that a converter between samples may still make.
constexpr double peakCeilingDb = -1.0;
// The cache is written soon after the last file of a batch, and now and then during a long one.
constexpr int saveDelayMs = 1000;
constexpr int batchSaveMs = 30000;

// A slot's file, the button that chooses it and the edit that shows its name.
struct SlotChoice {
    QString TfrmMusik::*file;
    QPushButton* chooser;
    Edit* edit;
};

std::array<SlotChoice, 4> slotChoices(const TfrmMusik& frm) {
    return {{{&TfrmMusik::EroeffnungFileName, frm.btnAuswahlEroeffnung, frm.edtEroeffnung},
             {&TfrmMusik::EinrittFileName, frm.btnAuswahlEinritt, frm.edtEinritt},
             {&TfrmMusik::SiegerFileName, frm.btnAuswahlSieger, frm.edtSieferfanfare},
             {&TfrmMusik::EhrenrundeFileName, frm.btnAuswahlEhrenrunde, frm.edtEhrenrunde}}};
}
} // namespace

struct LoudnessMatching::Reading {
    std::mutex mutex;
    LoudnessMatching* owner = nullptr;
};

double matchingGain(double targetLufs, const Loudness& loudness) {
    if (!std::isfinite(targetLufs) || !std::isfinite(loudness.integratedLufs) ||
        !LoudnessCache::plausible(loudness))
        return 0;
    const double gain = std::min({targetLufs - loudness.integratedLufs,
                                  peakCeilingDb - loudness.truePeakDb, maxMatchingGainDb});
    return std::isfinite(gain) ? gain : 0;
}

QString gainText(double db) {
    const long whole = std::lround(db);
    if (whole == 0) return QStringLiteral("0 dB");
    return (whole < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) +
           QString::number(std::labs(whole)) + QStringLiteral(" dB");
}

LoudnessMatching::LoudnessMatching(TfrmMusik& frm)
    : QObject(&frm), frm(frm), cache(Application::programFolder() + "lautheit.dat", {}),
      reading(std::make_shared<Reading>()), measurer(new LoudnessMeter(this)) {
    sides[0].player = frm.MediaPlayer1;
    sides[0].target = &Options::loudnessSingles;
    sides[1].player = frm.MediaPlayer2;
    sides[1].target = &Options::loudnessMusic;

    for (Side& side : sides) {
        side.followedTarget = frm.options.*side.target;
        // Open asks for the gain, so a file measured before plays at it from its first sample.
        side.player->setFileGainLookup([this, &side](const QString& source) {
            side.fileGain = gainFor(side, source).value_or(0);
            return side.fileGain;
        });
        connect(side.player, &MediaPlayer::playStarted, this,
                [this, &side](const PlayInfo& info) { started(side, info); });
        connect(side.player, &MediaPlayer::playEnded, this,
                [this, &side](const PlayInfo& info) { ended(side, info); });
    }
    connect(measurer, &LoudnessMeter::measured, this, &LoudnessMatching::measured);
    connect(measurer, &LoudnessMeter::failed, this, &LoudnessMatching::failed);
    connect(&frm, &TfrmMusik::optionsChanged, this, &LoudnessMatching::optionsChanged);

    addStripLabels();
    watchChoices();
    saveTimer.setSingleShot(true);
    connect(&saveTimer, &QTimer::timeout, this, &LoudnessMatching::saveCache);
    // A slow disk or a huge file must not hold up the window; until the cache is read, plays
    // keep their gain and nothing is measured, so nothing is measured twice.
    reading->owner = this;
    std::thread([reading = reading, file = Application::programFolder() + "lautheit.dat"] {
        auto read = std::make_shared<const LoudnessCache>(file);
        std::lock_guard lock(reading->mutex);
        if (LoudnessMatching* owner = reading->owner)
            QMetaObject::invokeMethod(
                owner, [owner, read] { owner->cacheRead(*read); }, Qt::QueuedConnection);
    }).detach();
}

void LoudnessMatching::cacheRead(const LoudnessCache& read) {
    cache.merge(read);
    cacheLoaded = true;
    for (Side& side : sides) {
        measureFilesOf(side);
        follow(side);
    }
    if (cache.changed()) saveTimer.start(saveDelayMs);
}

void LoudnessMatching::addStripLabels() {
    // A label of our own on each strip. A slot's strip is full with its bar and time, so the
    // text sits inside the bar's right end, as a bar's own text would; a list's has room
    // right of its time.
    struct Strip {
        const QLabel* caption;
        Panel* strip;
        QWidget* beside;
        bool onBar;
    };
    const Strip designs[] = {{frm.Label1, frm.Panel10, frm.ProgressBar3, true},
                             {frm.Label2, frm.Panel11, frm.ProgressBar4, true},
                             {frm.Label3, frm.Panel12, frm.ProgressBar5, true},
                             {frm.Label4, frm.Panel13, frm.ProgressBar6, true},
                             {frm.Label5, frm.Panel5, frm.Label8, false},
                             {frm.Label6, frm.Panel6, frm.Label10, false}};
    for (const Strip& d : designs) {
        auto* label = new QLabel(d.strip);
        label->setObjectName("Lautheit" + d.strip->objectName());
        const QRect at = d.beside->geometry();
        label->setGeometry(d.onBar ? QRect(at.right() - 52, at.y(), 48, at.height())
                                   : QRect(at.right() + 8, at.y(), 80, at.height()));
        label->setAlignment((d.onBar ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, d.onBar ? Qt::black : Qt::white);
        label->setPalette(pal);
        label->hide();
        strips.emplace_back(d.caption, label);
    }
}

void LoudnessMatching::watchChoices() {
    // A slot's file is measured once chosen: after its chooser's handler, and whenever its
    // edit shows a new name.
    for (const SlotChoice& slot : slotChoices(frm)) {
        auto measureSlot = [this, file = slot.file] {
            if (frm.options.loudnessSingles) measure(frm.*file);
        };
        connect(slot.chooser, &QPushButton::clicked, this, measureSlot);
        connect(slot.edit, &QLineEdit::textChanged, this, measureSlot);
    }
    // A list's songs are measured as they come: created, appended, loaded or restored.
    for (ListBox* list : {frm.ListBox1, frm.ListBox2}) {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                [this, list](const QModelIndex&, int first, int last) {
                    if (!frm.options.loudnessMusic) return;
                    for (int row = first; row <= last; ++row)
                        measure(list->item(row)->text());
                });
    }
}

LoudnessMatching::~LoudnessMatching() {
    {
        std::lock_guard lock(reading->mutex);
        reading->owner = nullptr;
    }
    saveCache();
}

std::optional<double> LoudnessMatching::gainFor(const Side& side, const QString& source) const {
    const std::optional<double> target = frm.options.*side.target;
    if (!target) return std::nullopt;
    const std::optional<Loudness> loudness = cache.find(source);
    if (!loudness) return std::nullopt;
    return matchingGain(*target, *loudness);
}

void LoudnessMatching::measureFilesOf(const Side& side) {
    if (!(frm.options.*side.target)) return;
    if (side.player == frm.MediaPlayer1) {
        for (const SlotChoice& slot : slotChoices(frm))
            measure(frm.*slot.file);
        return;
    }
    for (const ListBox* list : {frm.ListBox1, frm.ListBox2})
        for (const QString& entry : list->entries())
            measure(entry);
}

void LoudnessMatching::measure(const QString& path, bool urgent) {
    if (!cacheLoaded) return;
    const FileStamp stamp = FileStamp::of(path);
    // A missing file is the players' to report; an entry like the lists' first line is none.
    if (stamp.size < 0 || cache.find(path, stamp)) return;
    const auto failure = unmeasurable.constFind(path);
    if (failure != unmeasurable.constEnd() && *failure == stamp) return;
    measurer->request(path, urgent);
}

void LoudnessMatching::started(Side& side, const PlayInfo& info) {
    side.playing = true;
    side.source = info.source;
    side.started = info.started;
    side.shownOn = labelFor(info.caption);
    follow(side);
}

void LoudnessMatching::ended(Side& side, const PlayInfo& info) {
    if (!side.playing || info.started != side.started) return;
    side.playing = false;
    if (side.shownOn) side.shownOn->hide();
    side.shownOn = nullptr;
}

void LoudnessMatching::measured(const QString& path, const FileStamp& stamp,
                                const Loudness& loudness) {
    qCDebug(lcMixing) << "gemessen:" << path << loudness.integratedLufs << "LUFS"
                      << loudness.truePeakDb << "dBTP";
    // Kept out of the cache, and not measured again and again while it plays.
    if (!LoudnessCache::plausible(loudness))
        return failed(path, stamp, QString::fromUtf8("unmögliche Messwerte"));
    cache.store(path, stamp, loudness);
    if (measurer->idle())
        saveTimer.start(saveDelayMs);
    else if (!saveTimer.isActive())
        saveTimer.start(batchSaveMs);
    for (Side& side : sides)
        if (side.playing && side.source == path) follow(side);
}

void LoudnessMatching::failed(const QString& path, const FileStamp& stamp, const QString& cause) {
    unmeasurable.insert(path, stamp);
    // A file that is gone is the players' to report when it is due.
    if (stamp.size >= 0)
        qCWarning(lcMixing) << "Lautheit nicht messbar, spielt ohne Angleichung:" << path << cause;
}

void LoudnessMatching::optionsChanged() {
    for (Side& side : sides) {
        const std::optional<double> target = frm.options.*side.target;
        if (target == side.followedTarget) continue;
        side.followedTarget = target;
        measureFilesOf(side);
        follow(side);
    }
}

void LoudnessMatching::follow(Side& side) {
    if (!side.playing) return;
    const std::optional<double> target = frm.options.*side.target;
    const std::optional<double> gain = gainFor(side, side.source);
    // An unmeasured file keeps what it has until its measurement is in.
    if (target && !gain) measure(side.source, true);
    const double wanted = gain.value_or(target ? side.fileGain : 0.0);
    if (wanted != side.fileGain) {
        side.player->setFileGain(wanted, rampMs);
        side.fileGain = wanted;
    }
    if (!side.shownOn) return;
    side.shownOn->setVisible(gain.has_value());
    if (!gain) return;
    side.shownOn->setText(gainText(*gain));
    side.shownOn->raise();
}

QLabel* LoudnessMatching::labelFor(const QString& caption) const {
    for (const auto& [captionLabel, gainLabel] : strips)
        if (captionLabel->text() == caption) return gainLabel;
    return nullptr;
}

void LoudnessMatching::saveCache() {
    saveTimer.stop();
    // Unread, the file holds more than this run knows: it stays as it is.
    if (!cacheLoaded) return;
    QString cause;
    if (cache.save(cause) || saveFailed) return;
    // Said once: without its cache the program measures again next time, and nothing worse.
    saveFailed = true;
    qCWarning(lcMixing) << "Lautheitsdatei nicht gespeichert:" << cause;
}
