// A player's sound output: a decoder thread that fills its plays' rings and keeps the sound
// device, and the audio callback that mixes the plays. The GUI thread only hands plays over and
// sets atomics; it never waits on either thread. An offline output has no device and no thread:
// a test pulls its sound period by period on a clock it moves (see OfflineClock).
#pragma once

#include "audio/voice.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore.h>

#include <thread>
#include <vector>

class SdlDevice;

// Wakes the decoder thread; posting never blocks, so the callback may do it. (A POSIX semaphore:
// the standard library's timed wait here can miss a release.)
class Wakeup {
public:
    Wakeup() { sem_init(&sem, 0, 0); }
    ~Wakeup() { sem_destroy(&sem); }
    void post() { sem_post(&sem); }
    void wait() {
        while (sem_wait(&sem) != 0) {
        }
    }
    // False when `ms` passed without a post.
    bool waitFor(int64_t ms);

private:
    sem_t sem;
};

class AudioOutput {
public:
    static constexpr int rate = AudioDecoder::outRate;
    // An output with nothing to play is released after this long.
    static constexpr int idleReleaseMs = 3000;
    // Frames per period unless the player asks otherwise: 23 ms keeps busy machines clear of
    // underruns.
    static constexpr int defaultPeriodFrames = 1024;
    static constexpr int minPeriodFrames = 256;
    static constexpr int maxPeriodFrames = 16384;

    struct Listener {
        // Decoder thread: a play reached its end (code 0) or failed (code > 0, German text).
        std::function<void(const std::shared_ptr<Voice>&, int code, const QString& message)> ended;
        // Decoder thread: the chosen device is missing or vanished, the default plays instead.
        std::function<void(const QString& message)> problem;
        // Decoder thread: the output now plays on the default in place of the chosen device
        // (true), or on the chosen device again (false).
        std::function<void(bool elsewhere)> elsewhere;
    };

    // Starts the decoder thread; the sound goes to an SDL device.
    static std::shared_ptr<AudioOutput> create(Listener listener);
    // No thread and no device: the caller runs both through pull().
    static std::shared_ptr<AudioOutput> createOffline(Listener listener);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // GUI thread. Hands a play over; it sounds at once, or with the last frame of the play it
    // follows.
    void play(std::shared_ptr<Voice> voice);
    // GUI thread. The device by name (empty: the default), taken at the next play.
    void setDevice(const QString& name);
    // GUI thread. A missing or lost device fails the plays instead of giving way to the
    // default; an empty name fails them too.
    void setNoFallback(bool value);
    // GUI thread. How long before its last frame sounds a play counts as ended.
    void setLeadMs(int ms);
    // GUI thread. Frames handed to the sound server at a time, taken at the next opening of
    // the device: more cost latency and save wake-ups. After a callback that came too late for
    // the sound server the output opens with twice the period, up to four times this; after
    // calmMs of callbacks on time, with this again.
    void setPeriodFrames(int frames);
    static constexpr int calmMs = 30000;
    // GUI thread. The player's extra gain, ramped without a click.
    void setDuck(double db, int rampMs);
    // GUI thread. Ends the decoder thread, which closes the device; waits a bounded time.
    void shutdown();

    // GUI thread, offline outputs only: one pass of the decoder thread's work.
    void pass();
    // GUI thread, offline outputs only: the callback's mix of one period into `out` while the
    // output would hold a device (silence else); the clock moves on by the frames written,
    // which it returns: the period in force.
    int pull(float* out);
    // GUI thread, offline outputs only: the clock moves on by `frames` without a callback, as
    // on a machine too busy to call it in time; the next pull is a late one.
    void stall(int64_t frames) { offlineFrames += frames; }

    // Any thread. A gain from 0 to 1; anything else is refused with a log line.
    void setVolume(float gain);
    // Any thread. The output's clock: the steady clock, or the frames an offline output was
    // pulled; the last callback on that clock.
    int64_t nowNs() const;
    int64_t lastCallbackNs() const { return lastCallback.load(std::memory_order_relaxed); }
    // Frames between the output's taking a frame and its sounding: the callback's buffer and
    // the server's.
    int64_t latencyFrames() const {
        return 2 * int64_t(periodFrames.load(std::memory_order_relaxed));
    }
    // Ring size for a new play: the lead and half a second of room for a busy machine.
    int ringFrames() const;

private:
    struct MixList;
    struct Retired {
        uint64_t after; // callbacks counted when it left the mix
        MixList* list;
        std::shared_ptr<Voice> voice;
    };

    explicit AudioOutput(Listener listener);
    void run();
    // One pass of the decoder thread; false once the output is shutting down.
    bool step();
    bool running() const;
    void prepare(int frames);
    void closeDevice();
    // Decoder thread: the period grows after a late callback and returns once they are calm.
    void adaptPeriod();
    // Decoder thread: the period the next opening takes.
    int periodToOpen() const;
    // Audio callback: counts a callback that came more than a period late.
    void noteLateness();
    // Audio callback: the first period of each SDL thread gives it the callback's scheduling.
    void takeCallbackScheduling();
    // Decoder thread: logs once a run what the callback got.
    void tellCallbackScheduling();
    void arrive(std::vector<std::shared_ptr<Voice>> arrived);
    void decodeAll();
    void reportStarved();
    // Frames before a play's last is taken at which its end counts as reached.
    int64_t noticeFrames() const;
    void findEnds();
    void retire();
    void publish();
    void freeRetired();
    void failAll(int code, const QString& message);
    void fill(float* out, int frames);
    // Holds the mix's peaks below full scale; no allocation, no lock.
    void limit(float* out, int frames);

    const Listener listener;
    std::unique_ptr<SdlDevice> device; // none offline

    // GUI thread to decoder thread; the mutex guards pointer swaps only.
    std::mutex handoff;
    std::vector<std::shared_ptr<Voice>> incoming;
    QString wantedDevice;
    bool quitting = false;
    Wakeup wake;
    std::atomic<bool> wakePending{false};
    Wakeup exited;

    // Set by the GUI thread, read by the callback and the decoder thread.
    std::atomic<float> volume{1.0f};
    std::atomic<uint64_t> duckRequest;
    std::atomic<int64_t> leadFrames;
    std::atomic<int> wantedPeriod{defaultPeriodFrames};

    // Decoder thread.
    QString wanted; // the device asked for at the last pass
    std::vector<std::shared_ptr<Voice>> voices;
    std::vector<Retired> retired;
    std::vector<float> chunk;
    bool offlineOpen = false;              // an offline output "holds a device" as an SDL one would
    int64_t offlineIdleFrom = 0;           // the offline clock when it last had plays
    std::atomic<int64_t> offlineFrames{0}; // the offline clock: frames pulled

    // Shared with the callback, which never waits for anything.
    std::atomic<MixList*> mix{nullptr};
    std::atomic<uint64_t> callbacks{0};
    std::atomic<int64_t> lastCallback{0};
    std::atomic<int> periodFrames{defaultPeriodFrames};
    std::vector<float> scratch, gains; // sized at open, before the callback runs

    // The callback's scheduling as its thread got it; the policy is -1 before.
    std::atomic<int> callbackPolicy{-1};
    std::atomic<int> callbackPriority{0};
    std::atomic<int> callbackNice{0};

    // Late callbacks counted, and the frames of callbacks on time since the last late one.
    std::atomic<uint64_t> lateCallbacks{0};
    std::atomic<int64_t> onTimeFrames{0};
    uint64_t lateSeen = 0;          // decoder thread
    int grownPeriod = 0;            // decoder thread: 0 while the wanted period does
    bool periodChanged = false;     // decoder thread, since the opening: an idle output closes
    int64_t previousCallbackNs = 0; // audio callback; reset at each opening

    // Audio callback only.
    uint64_t cycle = 0;
    float volumeGain = 1;
    GainRamp duck;
    float limiterGain = 1;
    bool silentBefore = true;
};
