// Tag reading: libmpg123 for MP3 (ID3v2 first, ID3v1 where a frame is missing), libavformat's
// metadata dictionary for the other formats. Both read a descriptor opened here on a regular
// file, so that a pipe or a device in a list is never opened by a library that would wait on it.
#include "audio/tags.h"
#include "audio/decode/ffmpegloader.h"
#include "platform/boundedwait.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <mpg123.h>
#include <unistd.h>

namespace {
// libmpg123 hands over a frame's text with the frame's own terminator, if it had one.
QString text(const mpg123_string* s) {
    if (!s || !s->p || s->fill == 0) return {};
    return cleanTagText(QString::fromUtf8(s->p, qsizetype(s->fill)));
}

// ID3v1 fields are fixed-width Latin-1, padded with NULs or spaces.
QString v1Text(const char* field, qsizetype width) {
    return cleanTagText(QString::fromLatin1(field, qstrnlen(field, width)));
}

QString v2Text(const mpg123_id3v2* v2, const char (&id)[5]) {
    for (size_t i = 0; i < v2->texts; ++i)
        if (std::equal(id, id + 4, v2->text[i].id)) return text(&v2->text[i].text);
    return {};
}

bool isMp3(const QString& path) {
    return path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

Tags readMp3(int fd) {
    static const bool initialized = mpg123_init() == MPG123_OK;
    Tags tags;
    if (!initialized) return tags;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return tags;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open_fd(mh, fd) == MPG123_OK) {
        // The ID3v2 tag is parsed on the way to the first frame; ID3v1 is found at open.
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(mh, &rate, &channels, &encoding);
        mpg123_id3v1* v1 = nullptr;
        mpg123_id3v2* v2 = nullptr;
        if (mpg123_id3(mh, &v1, &v2) == MPG123_OK) {
            if (v2) {
                tags.title = v2Text(v2, "TIT2");
                tags.artist = v2Text(v2, "TPE1");
                tags.composer = v2Text(v2, "TCOM");
            }
            if (v1) {
                if (tags.title.isEmpty()) tags.title = v1Text(v1->title, sizeof v1->title);
                if (tags.artist.isEmpty()) tags.artist = v1Text(v1->artist, sizeof v1->artist);
            }
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return tags;
}

QString entry(const FfmpegApi& av, const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = av.av_dict_get(dict, key, nullptr, 0); // keys match in any case
    return e ? cleanTagText(QString::fromUtf8(e->value)) : QString();
}

Tags readOther(int fd) {
    Tags tags;
    const FfmpegApi* av = ffmpeg();
    AVFormatContext* ctx = nullptr;
    // The descriptor's own file, whatever has been put at the path since.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(fd);
    if (!av || av->avformat_open_input(&ctx, opened.constData(), nullptr, nullptr) < 0) return tags;
    // Ogg and Opus keep their comments with the audio stream, the others with the container.
    const AVDictionary* sources[] = {ctx->metadata, nullptr};
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            sources[1] = ctx->streams[i]->metadata;
            break;
        }
    for (const AVDictionary* dict : sources) {
        if (tags.title.isEmpty()) tags.title = entry(*av, dict, "title");
        if (tags.artist.isEmpty()) tags.artist = entry(*av, dict, "artist");
        if (tags.composer.isEmpty()) tags.composer = entry(*av, dict, "composer");
    }
    av->avformat_close_input(&ctx);
    return tags;
}
} // namespace

QString cleanTagText(const QString& raw) {
    QStringList values;
    for (const QStringView value : QStringView(raw).split(QChar(0))) {
        const QStringView trimmed = value.trimmed();
        if (!trimmed.isEmpty()) values << trimmed.toString();
    }
    return values.join(QLatin1String(" / "));
}

namespace {
Tags untitled(const QString& path) {
    Tags tags;
    tags.title = QFileInfo(path).completeBaseName();
    return tags;
}
} // namespace

Tags readTags(const QString& path) {
    bool notRegular = false;
    const int fd = openRegular(path, notRegular);
    if (fd < 0) return untitled(path);
    Tags tags = isMp3(path) ? readMp3(fd) : readOther(fd);
    ::close(fd);
    tags.titled = !tags.title.isEmpty();
    if (!tags.titled) tags.title = untitled(path).title;
    return tags;
}

Tags readTagsWithin(const QString& path, int waitMs) {
    auto read = std::make_shared<Tags>();
    if (runWithin(waitMs, [read, path](const std::atomic<bool>&) { *read = readTags(path); }))
        return *read;
    return untitled(path);
}
