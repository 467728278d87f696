// The calling thread's role, kept per thread; no lock and no allocation, so the audio callback
// may set and check it.
#include "audio/threadrole.h"

#include <QCoreApplication>
#include <QThread>

namespace {
constexpr int noRole = -1;
thread_local int currentRole = noRole;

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
