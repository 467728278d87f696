// The suite's own null sink: loaded at the start, unloaded at the end, swept when orphaned.
#include "support/suitesink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString prefix = QStringLiteral("hufklang_suite_");

bool gone(pid_t pid) {
    return pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// The sound server takes five connections at a time that it has not accepted yet and refuses
// the next, which a dozen suites that start together would pass: they start one after another,
// a moment apart, each while it holds this lock (the kernel drops it with the process).
class StartTurn {
public:
    StartTurn() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
        fd = ::open(QFile::encodeName(runtime + "/hufklang-suite-start.lock").constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        for (int waited = 0; fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && waited < 10000;
             waited += 10)
            QThread::msleep(10);
    }
    ~StartTurn() {
        if (fd < 0) return;
        QThread::msleep(150);
        ::close(fd);
    }

private:
    int fd = -1;
};
} // namespace

bool pactl(const QStringList& args, QString* out, const QProcessEnvironment& env) {
    // A sound server that many suites connect to at once refuses some: those ask again.
    for (int attempt = 0;; ++attempt) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("pactl", args);
        const bool done =
            p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (done || attempt == 4 || !p.readAllStandardError().contains("Connection refused"))
            return done;
        QThread::msleep(100);
    }
}

SuiteSink::SuiteSink() : server(QProcessEnvironment::systemEnvironment()) {
    if (qEnvironmentVariableIsSet("PULSE_SINK")) return;
    const StartTurn turn;
    QString modules;
    if (!pactl({"list", "short", "modules"}, &modules, server)) return; // no server to share
    // A suite that was killed left its sink; one of our own pid is from an earlier process.
    static const QRegularExpression owned("sink_name=" + prefix + "(\\d+)(\\s|$)");
    for (const QString& line : modules.split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() < 3) continue;
        const QRegularExpressionMatch m = owned.match(fields[2]);
        if (m.hasMatch() && gone(pid_t(m.captured(1).toLongLong())))
            pactl({"unload-module", fields[0]}, nullptr, server);
    }
    const QString name = prefix + QString::number(getpid());
    QString id;
    if (!pactl({"load-module", "module-null-sink", "sink_name=" + name,
                "sink_properties=device.description=" + name, "rate=44100", "channels=2",
                "norewinds=1"},
               &id, server)) {
        qWarning("the sound server refused the suite's sink %s", qPrintable(name));
        return;
    }
    module = id.toInt();
    qputenv("PULSE_SINK", name.toUtf8());
}

SuiteSink::~SuiteSink() {
    if (module >= 0) pactl({"unload-module", QString::number(module)}, nullptr, server);
}

QString SuiteSink::current() {
    return qEnvironmentVariableIsSet("PULSE_SINK") ? qEnvironmentVariable("PULSE_SINK")
                                                   : QStringLiteral("spk");
}
