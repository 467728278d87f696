// The media player behind MediaPlayer1 and MediaPlayer2: decodes one MP3 file with libmpg123
// and plays it on its own SDL audio device, with a completion notice for every play.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // The file that the next Open opens.
    QString FileName;
    // Used up by the next command; Open, Close and Stop request a notice only when it was set
    // true, Play requests one unless it was set false.
    void setNotify(bool value);

    // Closes an open file, then opens FileName. Throws Exception (German text naming the file
    // and the cause) and leaves the player closed when the file cannot be opened.
    void Open();
    // Plays the open file from its start without waiting; one OnNotify follows.
    void Play();
    // Silences at once; the file stays open.
    void Stop();
    // Releases the file; nothing when none is open.
    void Close();

    // Milliseconds; 0 when closed.
    int Length() const;
    int TrackLength(int track) const;
    int Position() const;

    int Error() const;
    QString ErrorMessage() const;
    // Nonzero while a file is open; the volume command finds the player by it.
    uint32_t DeviceID() const;

signals:
    // Delivered on the GUI thread as a posted event, once for each Play.
    void OnNotify(QObject* sender);

protected:
    bool event(QEvent* e) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
