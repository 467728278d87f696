// Integrated loudness (EBU R 128) and true peak of audio files, measured with libebur128 on a
// worker thread of their own, so that neither the window nor the players ever wait for it.
#pragma once

#include "platform/files.h"
#include "platform/postback.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

struct Loudness {
    double integratedLufs = 0; // -inf for a file that is silent throughout
    double truePeakDb = 0;     // dBTP
};

// Measures the whole file as the players would play it (any format AudioDecoder opens).
// Nothing, with the German cause, when it cannot be opened or decoded or `cancelled` turned
// true. Any thread.
std::optional<Loudness> measureLoudness(const QString& path, QString& cause,
                                        const std::atomic<bool>* cancelled = nullptr);

// A queue of files measured one after another at low priority. GUI thread.
class LoudnessMeter : public QObject {
    Q_OBJECT
public:
    explicit LoudnessMeter(QObject* parent = nullptr);
    // Cancels the running measurement; its thread ends at its next chunk, or, on a stalled
    // disk, is waited for with a bound at the program's end.
    ~LoudnessMeter() override;

    // Queues `path` unless it is waiting or being measured; `urgent` puts it first (a file
    // that already plays).
    void request(const QString& path, bool urgent = false);
    // True when nothing waits and nothing is being measured.
    bool idle() const;

signals:
    // On the GUI thread; `stamp` is the file's as it was when its measurement began.
    void measured(const QString& path, const FileStamp& stamp, const Loudness& loudness);
    void failed(const QString& path, const FileStamp& stamp, const QString& cause);

private:
    void startNext();

    std::deque<QString> waiting;
    QSet<QString> waitingSet; // the same paths, to find one at once in a long queue
    QString running;          // empty when the worker is free
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    PostBack<LoudnessMeter> back{this}; // one for every measurement
};
