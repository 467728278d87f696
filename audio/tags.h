// The title, artist and composer of an audio file, as its tags give them: ID3v2 and ID3v1 for
// MP3 through libmpg123, the container's metadata for every other format through libavformat.
#pragma once

#include <QString>

struct Tags {
    QString title;    // never empty: the file name without its extension when untagged
    QString artist;   // empty when untagged
    QString composer; // empty when untagged
    // The title came from a tag, not from the file name.
    bool titled = false;
};

// A tag's text as the operator should see it: without terminators, NUL padding and the
// spaces around it; the values of a multi-value frame (NUL between them) joined by " / ".
QString cleanTagText(const QString& raw);

// Reads the file's tags; a file that cannot be read gives the fallback title and nothing else,
// as does any format but MP3 where FFmpeg cannot be loaded. Any thread; the first file that is
// not an MP3 may load FFmpeg, so the GUI thread leaves the reading to another.
// Only a regular file is read: anything else gives the fallback at once.
Tags readTags(const QString& path);
// The same, waited for at most `waitMs`: a file on a folder that stalls gives the fallback then.
Tags readTagsWithin(const QString& path, int waitMs);
