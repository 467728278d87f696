// The media player behind MediaPlayer1 and MediaPlayer2: opens one audio file and plays it on
// the player's own output, with a completion notice for every play. Every call is for the GUI
// thread and returns without waiting on decoding, file reading or the sound device.
#pragma once

#include "audio/playinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class OfflineClock;

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    // A player whose output runs on a clock that the caller moves (tests), not on a device.
    explicit MediaPlayer(OfflineClock& clock, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // The file that the next Open opens.
    QString FileName;
    // The operator's file that FileName is a copy of (empty: FileName itself) and the caption
    // of the slot or list that plays it. Errors name SourceName; PlayInfo carries both.
    QString SourceName;
    QString SourceCaption;
    // Used up by the next command; Open, Close and Stop request a notice only when it was set
    // true, Play requests one unless it was set false.
    void setNotify(bool value);

    // Closes an open file, then opens FileName. Throws Exception (German text naming the file
    // and the cause) and leaves the player closed when the file cannot be opened.
    void Open();
    // Plays the open file from its start without waiting; one OnNotify follows.
    void Play();
    // GUI thread. The next Play begins `ms` into the file instead of at its start (the frames
    // before are decoded and dropped on the decoder thread, so the cut is sample-exact in
    // every format); Position() counts from the file's start. Used up by that Play.
    void setStartAt(int ms);
    // GUI thread. The same, but the next Play reaches `ms` by a seek where the format has one:
    // at once also deep in a two-hour file, a frame or so off in a long MP3 (a jump of the
    // operator's, not a resumed show).
    void setJumpTo(int ms);
    // Silences at once (or fades, see setStopFade); the file stays open.
    void Stop();
    // Releases the file; nothing when none is open.
    void Close();

    // Milliseconds; 0 when closed. A large file without a length tag opens with an estimate,
    // which turns exact once the file has been read through on a thread of its own.
    int Length() const;
    int TrackLength(int track) const;
    int Position() const;

    int Error() const;
    QString ErrorMessage() const;
    // Nonzero while a file is open; the volume command finds the player by it.
    uint32_t DeviceID() const;

    // GUI thread. The output device by the name outputDevices() lists; empty: the system's
    // default. Taken at the next Play; a device that is missing falls back to the default and
    // says so through outputProblem. The list waits at most a second for the sound system.
    void setOutputDevice(const QString& name);
    static QStringList outputDevices();
    // The name of the device that the system's default plays on now; empty when unknown.
    static QString defaultOutputDevice();
    // GUI thread. The chosen device or none: one that is missing or vanishes fails the plays
    // (a notice with the German cause) instead of giving way to the default, and no device
    // named fails them too. For an output whose sound must never reach the default.
    void setNoFallback(bool value);
    // GUI thread. Stop lets the stopped play fall to silence over `ms` instead of cutting it;
    // the fading sound is detached, so Close, Open and a new Play never cut or delay it.
    void setStopFade(int ms);
    // GUI thread. A new Play shortens the stop fades still running on this player to at most
    // `ms`, so that titles started one after another never pile up; negative (the default):
    // every fade takes its full time.
    void setReplacedFade(int ms);
    // GUI thread. Gains on top of the volume, each ramped over `rampMs` without a click: the
    // player's own (ducking; at most 0 dB) and the open file's (loudness matching; at most
    // +12 dB; reset to 0 dB by Open). A value that is no number counts as 0 dB; every refused
    // value is logged.
    void setDuckGain(double db, int rampMs);
    void setFileGain(double db, int rampMs);
    // GUI thread. How long before a play's last sample sounds its end counts as reached and
    // its notice comes (default 100 ms, plus what a longer output period adds), so that the
    // next song, started from the notice, follows gaplessly on a busy machine.
    void setEndLead(int ms);
    // GUI thread. Frames the output hands to the sound system at a time (default 1024, 23 ms),
    // from the next opening of the output on: more delay starts and stops by as much and wake
    // the machine less often. The end notice moves earlier by the extra frames.
    void setOutputPeriod(int frames);
    // GUI thread. Asked by Open for the file gain of the file it opens (by SourceName, else
    // FileName), so a known gain holds from the first sample; unset: 0 dB.
    void setFileGainLookup(std::function<double(const QString& source)> lookup);

signals:
    // Delivered on the GUI thread as a posted event, once for each Play.
    void OnNotify(QObject* sender);
    // On the GUI thread: a Play began; the play ended (its end, Stop, Close, a new Open or
    // Play, a failure), exactly once, whether or not it owes a notice, and before its OnNotify.
    // At the end `heardMs` tells how much of it sounded and `failed` whether it failed.
    void playStarted(const PlayInfo& info);
    void playEnded(const PlayInfo& info);
    // On the GUI thread: the output failed or fell back; a German text for the operator.
    void outputProblem(const QString& message);
    // On the GUI thread: the output plays on the system's default in place of the chosen
    // device that is gone (true), or on the chosen device again (false).
    void outputElsewhere(bool elsewhere);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
