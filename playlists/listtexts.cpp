// The lists' texts and the thread that reads the songs' tags and lengths for them.
#include "playlists/listtexts.h"

#include "app/followoptions.h"
#include "app/musik.h"
#include "audio/decode/audiodecoder.h"
#include "audio/tags.h"
#include "platform/files.h"
#include "platform/pathbytes.h"
#include "platform/postback.h"
#include "platform/threads.h"
#include "vocabulary/timetext.h"

#include <QFileInfo>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <vector>

QString songLine(const QString& title, const QString& artist, int lengthMs) {
    const QString line = artist.isEmpty() ? title : title + QString::fromUtf8(" – ") + artist;
    if (lengthMs <= 0) return line;
    const int s = (lengthMs + 500) / 1000;
    const QLatin1Char zero('0');
    const QString length = s < 3600 ? clockText(s)
                                    : QStringLiteral("%1:%2:%3")
                                          .arg(s / 3600)
                                          .arg(s / 60 % 60, 2, 10, zero)
                                          .arg(s % 60, 2, 10, zero);
    return line + QStringLiteral(" (%1)").arg(length);
}

namespace {
QString fileNameOf(const QString& entry) {
    return readablePath(entry.mid(entry.lastIndexOf('/') + 1));
}

// Any thread: may load FFmpeg, and reads the file.
QString readSongLine(const QString& entry) {
    // A pipe or a device would hold the reader for good; no list plays one either.
    if (!isRegularFile(entry)) return fileNameOf(entry);
    const Tags tags = readTags(entry);
    QString cause;
    const auto decoder = AudioDecoder::open(entry, cause, AudioDecoder::LengthMode::Quick);
    const QString title = tags.titled ? tags.title : fileNameOf(entry);
    return songLine(title, tags.artist, decoder ? decoder->lengthMs() : 0);
}
} // namespace

struct ListTexts::Reader {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QString> wanted; // the latest asked first: what the operator looks at now
    bool quitting = false;
    PostBack<ListTexts> back;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return quitting || !wanted.empty(); });
            if (quitting) return;
            const QString entry = wanted.back();
            wanted.pop_back();
            lock.unlock();
            const QString line = readSongLine(entry);
            back.post([entry, line](ListTexts& texts) { texts.arrived(entry, line); });
            lock.lock();
        }
    }
};

ListTexts::ListTexts(TfrmMusik& window)
    : QObject(&window), frm(window), reader(std::make_shared<Reader>()) {
    reader->back = PostBack(this);
    startThread("Listentexte", [r = reader] { r->run(); });
    followOptions(frm, this, [this](const Options&) { follow(); });
}

ListTexts::~ListTexts() {
    std::lock_guard lock(reader->mutex);
    reader->quitting = true;
    reader->wake.notify_all();
}

void ListTexts::follow() {
    const bool songsNow = frm.options.listDisplay == ListDisplay::Title;
    if (songsNow == asSongs) return;
    asSongs = songsNow;
    for (ListBox* list : {frm.ListBox1, frm.ListBox2}) {
        if (asSongs)
            list->setShownText([this](const QString& entry) { return of(entry); });
        else
            list->setShownText({});
    }
    emit changed();
}

QString ListTexts::of(const QString& entry) {
    if (!asSongs) return readablePath(entry);
    if (const auto known = songs.constFind(entry); known != songs.constEnd()) return *known;
    // Only a path names a file: the hint line of a new list stays as it is.
    if (!entry.contains('/')) return readablePath(entry);
    if (!asked.contains(entry)) {
        asked.insert(entry);
        std::lock_guard lock(reader->mutex);
        reader->wanted.push_back(entry);
        reader->wake.notify_all();
    }
    return fileNameOf(entry);
}

void ListTexts::arrived(const QString& entry, const QString& line) {
    songs.insert(entry, line);
    // Many arrive at once while a list is read: one repaint and one look for all of them.
    if (arrivalPending) return;
    arrivalPending = true;
    QTimer::singleShot(0, this, [this] {
        arrivalPending = false;
        for (ListBox* list : {frm.ListBox1, frm.ListBox2})
            list->viewport()->update();
        emit changed();
    });
}
