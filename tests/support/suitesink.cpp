// The suite's own null sink: loaded at the start, unloaded at the end, swept when orphaned.
#include "support/suitesink.h"

#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
const QString prefix = QStringLiteral("hufklang_suite_");

bool pactl(const QProcessEnvironment& env, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("pactl", args);
    const bool done =
        p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return done;
}

bool gone(pid_t pid) {
    return pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}
} // namespace

SuiteSink::SuiteSink() : server(QProcessEnvironment::systemEnvironment()) {
    if (qEnvironmentVariableIsSet("PULSE_SINK")) return;
    QString modules;
    if (!pactl(server, {"list", "short", "modules"}, &modules)) return; // no server to share
    // A suite that was killed left its sink; one of our own pid is from an earlier process.
    static const QRegularExpression owned("sink_name=" + prefix + "(\\d+)(\\s|$)");
    for (const QString& line : modules.split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() < 3) continue;
        const QRegularExpressionMatch m = owned.match(fields[2]);
        if (m.hasMatch() && gone(pid_t(m.captured(1).toLongLong())))
            pactl(server, {"unload-module", fields[0]});
    }
    const QString name = prefix + QString::number(getpid());
    QString id;
    if (!pactl(server,
               {"load-module", "module-null-sink", "sink_name=" + name,
                "sink_properties=device.description=" + name, "rate=44100", "channels=2",
                "norewinds=1"},
               &id)) {
        qWarning("the sound server refused the suite's sink %s", qPrintable(name));
        return;
    }
    module = id.toInt();
    qputenv("PULSE_SINK", name.toUtf8());
}

SuiteSink::~SuiteSink() {
    if (module >= 0) pactl(server, {"unload-module", QString::number(module)});
}

QString SuiteSink::current() {
    return qEnvironmentVariableIsSet("PULSE_SINK") ? qEnvironmentVariable("PULSE_SINK")
                                                   : QStringLiteral("spk");
}
