// A null sink of the suite's own on the test's sound server, so that suites that run side by
// side never hear each other: the process's default output plays there (PULSE_SINK, which
// libpulse honours for SDL's default device and which children inherit) and the recorder
// records its monitor. A sink left by a suite that was killed is unloaded by the next one.
#pragma once

#include <QProcessEnvironment>
#include <QString>

class SuiteSink {
public:
    // Loads the sink where a sound server answers, unless PULSE_SINK already names one (a
    // child of a suite plays where its parent does).
    SuiteSink();
    ~SuiteSink();
    SuiteSink(const SuiteSink&) = delete;
    SuiteSink& operator=(const SuiteSink&) = delete;

    // The sink the process's default output plays on: PULSE_SINK, else the server's "spk".
    static QString current();

private:
    int module = -1;
    QProcessEnvironment server; // reaches the server the sink is on, whatever a suite sets later
};

// Runs pactl with `args` at the sound server `env` reaches, asking again where the server
// refused the connection; true where it succeeded, with its output in `out`.
bool pactl(const QStringList& args, QString* out = nullptr,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
