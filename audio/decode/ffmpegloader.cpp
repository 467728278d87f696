// Loads FFmpeg's four libraries by the major versions of the headers the program was built with
// and resolves the functions it calls, once, on whichever thread asks first.
#include "audio/decode/ffmpegloader.h"
#include "audio/decode/audiodecoder.h"
#include "platform/log.h"
#include "platform/threads.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {
struct Loader {
    std::mutex mutex; // held while loading: a second caller waits for the first one's result
    QString folder;
    bool tried = false;
    FfmpegApi table; // filled once and never changed again, so readers need no lock
    bool filled = false;
    std::atomic<const FfmpegApi*> ready{nullptr};
};

// Never destroyed: a thread may still be loading while the program ends.
Loader& loader() {
    static auto* instance = new Loader;
    return *instance;
}

// "avformat" and 59: libavformat.so.59 here, avformat-59.dll on Windows.
QString libraryPath(const QString& folder, const char* name, int version) {
#ifdef Q_OS_WIN
    const QString file = QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(version);
#else
    Q_UNUSED(version);
    const QString file = QLatin1String(name);
#endif
    return folder.isEmpty() ? file : folder + QLatin1Char('/') + file;
}

bool resolve(const QString& folder, FfmpegApi& api, QString& why) {
    QLibrary avutil(libraryPath(folder, "avutil", LIBAVUTIL_VERSION_MAJOR),
                    LIBAVUTIL_VERSION_MAJOR);
    QLibrary swresample(libraryPath(folder, "swresample", LIBSWRESAMPLE_VERSION_MAJOR),
                        LIBSWRESAMPLE_VERSION_MAJOR);
    QLibrary avcodec(libraryPath(folder, "avcodec", LIBAVCODEC_VERSION_MAJOR),
                     LIBAVCODEC_VERSION_MAJOR);
    QLibrary avformat(libraryPath(folder, "avformat", LIBAVFORMAT_VERSION_MAJOR),
                      LIBAVFORMAT_VERSION_MAJOR);
    // QLibrary never unloads on destruction: the functions stay valid for the program's life.
    for (QLibrary* library : {&avutil, &swresample, &avcodec, &avformat}) {
        // Every symbol bound now, on the loading thread, not at a first call on the GUI thread.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            why = library->errorString();
            return false;
        }
    }
#define FFMPEG_RESOLVE(library, name)                                                              \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve(#name));                       \
    if (!api.name) {                                                                               \
        why = library.errorString();                                                               \
        return false;                                                                              \
    }
    FFMPEG_FUNCTIONS(FFMPEG_RESOLVE)
#undef FFMPEG_RESOLVE
    return true;
}
} // namespace

const FfmpegApi* ffmpeg() {
    Loader& l = loader();
    if (const FfmpegApi* api = l.ready.load(std::memory_order_acquire)) return api;
    std::lock_guard lock(l.mutex);
    if (l.tried) return l.ready.load(std::memory_order_acquire);
    l.tried = true;
    QElapsedTimer clock;
    clock.start();
    FfmpegApi api;
    QString why;
    if (!resolve(l.folder, api, why)) {
        qCWarning(lcAudio).noquote()
            << "FFmpeg kann nicht geladen werden; M4A, FLAC und Ogg-Dateien außer Vorbis und Opus "
               "lassen sich nicht abspielen:"
            << why;
        return nullptr;
    }
    if (!l.filled) {
        l.table = api;
        l.filled = true;
        // What matters is logged by the decoders, in the program's log.
        l.table.av_log_set_level(AV_LOG_QUIET);
        // The AAC decoder builds its tables at its first open: here rather than at a click.
        const AVCodec* aac = l.table.avcodec_find_decoder(AV_CODEC_ID_AAC);
        AVCodecContext* context = aac ? l.table.avcodec_alloc_context3(aac) : nullptr;
        if (context) l.table.avcodec_open2(context, aac, nullptr);
        l.table.avcodec_free_context(&context);
    }
    qCInfo(lcAudio) << "FFmpeg geladen in" << clock.elapsed() << "ms";
    l.ready.store(&l.table, std::memory_order_release);
    return &l.table;
}

namespace {
// Files named so are taken at their name: reading the first bytes of two long lists would keep
// the disk busy as the music starts, and a file whose name is wrong still loads FFmpeg at its
// first Open.
bool namedMp3OrWav(const QString& file) {
    return file.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) ||
           file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}

// The files waiting to be judged, shared with the thread that judges them: a read that stalls
// may keep that thread past the program's end (and the files after it unjudged: their first
// Open loads FFmpeg then).
struct Preload {
    std::mutex mutex;
    std::condition_variable loadEnded;
    QStringList pending;
    bool running = false; // a thread judges the pending files
    bool loading = false; // it loads FFmpeg, which the program's end waits for
    std::atomic<bool> exiting = false;

    void judge() {
        std::unique_lock lock(mutex);
        while (!pending.isEmpty() && !exiting) {
            const QStringList files = std::exchange(pending, {});
            lock.unlock();
            const bool needed = std::any_of(files.begin(), files.end(), [this](const QString& f) {
                return !exiting && !namedMp3OrWav(f) && AudioDecoder::needsFfmpeg(f);
            });
            lock.lock();
            if (needed && !exiting) {
                pending.clear();
                loading = true;
                lock.unlock();
                ffmpeg();
                lock.lock();
                loading = false;
                loadEnded.notify_all();
            }
        }
        running = false;
    }
};

// Ends the judging at the program's end, waiting for a load underway, never for a read.
struct PreloadHolder {
    PreloadHolder() {
        loader(); // made first, so that it outlives this holder
    }
    ~PreloadHolder() {
        std::unique_lock lock(preload->mutex);
        preload->exiting = true;
        preload->loadEnded.wait(lock, [this] { return !preload->loading; });
    }
    std::shared_ptr<Preload> preload = std::make_shared<Preload>();
};
} // namespace

void preloadFfmpegFor(const QStringList& files) {
    if (files.isEmpty() || loader().ready.load(std::memory_order_acquire)) return;
    static PreloadHolder holder;
    const std::shared_ptr<Preload>& p = holder.preload;
    std::lock_guard lock(p->mutex);
    p->pending << files;
    if (std::exchange(p->running, true)) return;
    startThread("FFmpeg prüfen", [p] { p->judge(); });
}

void setFfmpegFolder(const QString& folder) {
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    l.folder = folder;
    l.tried = false;
    l.ready.store(nullptr, std::memory_order_release);
}
