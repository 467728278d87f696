// The calling thread's role, kept per thread; no lock and no allocation, so the audio callback
// may set and check it. The scheduling calls are plain system calls, which the callback makes
// once, at its first period.
#include "audio/threadrole.h"

#include <QCoreApplication>
#include <QThread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int noRole = -1;
thread_local int currentRole = noRole;
// Real time below the sound server's own (PulseAudio's default is 5): the server mixes for
// every program, ours only fills its buffer.
constexpr int callbackPriority = 3;
// Where real time is refused: ahead of the machine's ordinary work.
constexpr int callbackNice = -15;
constexpr int decoderNice = -10;

#ifdef MUSIK_CHECK_THREADS
const char* nameOf(int role) {
    switch (role) {
    case int(AudioThread::Gui):
        return "GUI thread";
    case int(AudioThread::Decoder):
        return "decoder thread";
    case int(AudioThread::Callback):
        return "audio callback";
    default:
        return "thread without a role";
    }
}
#endif
} // namespace

ThreadScheduling currentScheduling() {
    ThreadScheduling s;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &s.policy, &param);
    s.priority = param.sched_priority;
    s.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return s;
}

QString ThreadScheduling::text() const {
    const char* name = policy == SCHED_FIFO    ? "SCHED_FIFO"
                       : policy == SCHED_RR    ? "SCHED_RR"
                       : policy == SCHED_BATCH ? "SCHED_BATCH"
                       : policy == SCHED_IDLE  ? "SCHED_IDLE"
                       : policy == SCHED_OTHER ? "SCHED_OTHER"
                                               : "?";
    return QString("%1 %2, nice %3").arg(name).arg(priority).arg(nice);
}

ThreadScheduling scheduleAs(AudioThread role) {
    const pthread_t self = pthread_self();
    const id_t tid = id_t(gettid());
    if (role == AudioThread::Decoder) {
        const sched_param batch{};
        pthread_setschedparam(self, SCHED_BATCH, &batch);
        setpriority(PRIO_PROCESS, tid, decoderNice);
    } else if (role == AudioThread::Callback) {
        sched_param realtime{};
        realtime.sched_priority = callbackPriority;
        if (pthread_setschedparam(self, SCHED_FIFO, &realtime) != 0) {
            const sched_param normal{};
            pthread_setschedparam(self, SCHED_OTHER, &normal);
            setpriority(PRIO_PROCESS, tid, callbackNice);
        }
    }
    return currentScheduling();
}

AudioThreadScope::AudioThreadScope(AudioThread role) : previous(currentRole) {
    currentRole = int(role);
}

AudioThreadScope::~AudioThreadScope() {
    currentRole = previous;
}

#ifdef MUSIK_CHECK_THREADS
void assertAudioThread(AudioThread expected, const char* where) {
    int actual = currentRole;
    if (actual == noRole) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || app->thread() == QThread::currentThread()) actual = int(AudioThread::Gui);
    }
    if (actual != int(expected))
        qFatal("%s belongs to the %s but runs on the %s", where, nameOf(int(expected)),
               nameOf(actual));
}
#endif
