// A shared library loaded at run time, at its first use, with a table of the functions the
// program calls from it: a start never pays for it and the libraries it brings. While one loads,
// the system's loader is busy: a thread started meanwhile, on any thread, waits for it.
#pragma once

#include <QLibrary>
#include <QString>

#include <functional>
#include <mutex>

class RuntimeLibrary {
public:
    // Fills the table from the loaded library; false when a function is missing.
    using Resolve = std::function<bool(QLibrary&)>;

    // `file` and `version` as QLibrary takes them; `shown` names it in the log.
    RuntimeLibrary(const QString& file, int version, const char* shown, Resolve resolve);

    // Loads the library with every symbol bound at once (on the loading thread, never at a first
    // call in the audio callback) and fills the table, on the first call only; whether both
    // succeeded. Logs how long it took, or why not. Any thread.
    bool load();
    // Why it could not be loaded, in the system's words; empty once it was. After load().
    QString why() const { return reason; }
    // True while a library loads, and for `afterMs` once the last one ended: a wait for file
    // work may then be held up by the system's loader, which reads from the program's own disk.
    static bool loaderBusyWithin(int afterMs);

private:
    QLibrary library;
    const char* shown;
    Resolve resolve;
    std::once_flag once;
    bool loaded = false;
    QString reason;
};

// One entry of a function table's X-macro: resolves `name` from `library` into `api`; false
// when the library lacks it.
#define RUNTIME_RESOLVE(api, library, name)                                                        \
    ((api).name = reinterpret_cast<decltype((api).name)>((library).resolve(#name)))
