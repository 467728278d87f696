// Which of the engine's three threads runs a call: the GUI thread, a player's decoder thread or
// its audio callback. Each public engine call asserts the one its comment names; the checks are
// active in debug and sanitizer builds and compiled out of a release build.
#pragma once

enum class AudioThread { Gui, Decoder, Callback };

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
