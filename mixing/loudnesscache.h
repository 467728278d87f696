// The measured loudness of files, kept across runs in "lautheit.dat" in the program folder and
// keyed by path, size and modification time, so that each version of a file is measured once.
#pragma once

#include "audio/loudnessmeter.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class LoudnessCache {
public:
    // A file larger than this is no cache of ours (about 200,000 files): it is not read, and
    // what is measured replaces it.
    static constexpr qint64 maxBytes = 16 << 20;

    // Reads `file`, which may take long (a huge file, a slow disk): the caller chooses the
    // thread. A damaged or oversized file costs its entries, never the start: what can be read
    // is kept, the rest is measured again and the file written anew at the next save. Entries
    // of files that are gone are dropped.
    explicit LoudnessCache(QString file);
    // The same from `contents` as read from `file`.
    LoudnessCache(QString file, const QByteArray& contents);

    // The loudness of `path` as it is now; nothing when it was never measured or has changed.
    std::optional<Loudness> find(const QString& path) const;
    // The same for a stamp the caller has taken.
    std::optional<Loudness> find(const QString& path, const FileStamp& stamp) const;
    void store(const QString& path, const FileStamp& stamp, const Loudness& loudness);
    // Takes the entries of `other` that this one lacks.
    void merge(const LoudnessCache& other);

    // Writes the whole file safely when something changed; the German cause on failure.
    bool save(QString& cause);
    bool changed() const { return dirty; }

    // Whether a real file could have measured so: anything else is a damaged entry.
    static bool plausible(const Loudness& loudness);

private:
    struct Entry {
        FileStamp stamp;
        Loudness loudness;
    };
    void parse(const QByteArray& contents);

    QString file;
    QHash<QString, Entry> entries;
    bool dirty = false;
};
