// The measured loudness of files, kept across runs in "lautheit.dat" in the program folder and
// keyed by path, size and modification time, so that each version of a file is measured once.
#pragma once

#include "platform/loudnessmeter.h"

#include <QHash>
#include <QString>

#include <optional>

class LoudnessCache {
public:
    // Reads `file`. A damaged file costs its entries, never the start: what can be read is
    // kept, the rest is measured again and the file written anew at the next save.
    explicit LoudnessCache(QString file);

    // The loudness of `path` as it is now; nothing when it was never measured or has changed.
    std::optional<Loudness> find(const QString& path) const;
    // The same for a stamp the caller has taken.
    std::optional<Loudness> find(const QString& path, const FileStamp& stamp) const;
    void store(const QString& path, const FileStamp& stamp, const Loudness& loudness);

    // Writes the whole file atomically when something changed; the German cause on failure.
    bool save(QString& cause);
    bool changed() const { return dirty; }

private:
    struct Entry {
        FileStamp stamp;
        Loudness loudness;
    };
    QString file;
    QHash<QString, Entry> entries;
    bool dirty = false;
};

// Replaces `path` whole with `bytes`: all or nothing, also on a full disk.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& cause);
