// Which of the engine's three threads runs a call: the GUI thread, a player's decoder thread or
// its audio callback. Each public engine call asserts the one its comment names; the checks are
// active in debug and sanitizer builds and compiled out of a release build. And how the decoder
// thread and the callback are scheduled, so that a busy machine holds up the sound last.
#pragma once

#include <QString>

enum class AudioThread { Gui, Decoder, Callback };

// A thread's scheduling: its policy (SCHED_OTHER, SCHED_BATCH, SCHED_FIFO, ...), its real-time
// priority and its nice value.
struct ThreadScheduling {
    int policy = 0;
    int priority = 0;
    int nice = 0;
    // As the log names it, e.g. "SCHED_FIFO 3, nice 0".
    QString text() const;
};

// The calling thread's scheduling.
ThreadScheduling currentScheduling();
// Gives the calling thread the scheduling of its role where the system grants it: the decoder
// thread a batch thread at nice -10 (it never interrupts the thread that woke it, and still
// takes the larger share of a busy machine), the audio callback real time at a priority below
// the sound server's, else nice -15 or at least no batch thread's policy inherited from the
// decoder thread that opened the device. Returns what the thread has then.
ThreadScheduling scheduleAs(AudioThread role);

#if !defined(NDEBUG) || defined(MUSIK_THREAD_CHECKS)
#define MUSIK_CHECK_THREADS 1
#endif

// The calling thread takes `role` until the scope ends: the decoder thread for its life, the
// audio callback for each period, and a test thread that pulls an offline output for each pass.
class AudioThreadScope {
public:
    explicit AudioThreadScope(AudioThread role);
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

private:
    int previous;
};

#ifdef MUSIK_CHECK_THREADS
// Aborts with `where` named when the calling thread is not `expected`. The GUI thread is the
// application's main thread while it plays no other role; without an application any thread
// without a role counts as it.
void assertAudioThread(AudioThread expected, const char* where);
#define ASSERT_AUDIO_THREAD(role) assertAudioThread(AudioThread::role, __func__)
#else
#define ASSERT_AUDIO_THREAD(role) static_cast<void>(0)
#endif
