// A suite's own PulseAudio server with a null sink.
#include "support/privateserver.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

PrivateSoundServer::PrivateSoundServer(const QString& sinkName)
    : sink(sinkName), runtime(QDir::tempPath() + "/hufklang-" + sinkName + "-XXXXXX") {
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PULSE_SERVER", ("unix:" + runtime.filePath("pulse/native")).toUtf8());
    qputenv("PULSE_SINK", sink.toUtf8()); // not the suite's sink on the shared server
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
}

PrivateSoundServer::~PrivateSoundServer() {
    kill();
}

bool PrivateSoundServer::start() {
    if (!runtime.isValid()) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("PULSE_SERVER");
    QProcess server;
    server.setProcessEnvironment(env);
    server.start("pulseaudio", {"-D", "--system=false", "--exit-idle-time=-1", "--disallow-exit",
                                "-n", "--use-pid-file=yes", "--enable-memfd=no",
                                "--load=module-null-sink sink_name=" + sink +
                                    " rate=44100 channels=2 norewinds=1",
                                "--load=module-native-protocol-unix",
                                "--log-target=file:" + runtime.filePath("pulse.log")});
    if (!server.waitForFinished(10000) || server.exitCode() != 0) return false;
    for (int i = 0; i < 100; ++i) {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start("pactl", {"info"});
        if (info.waitForFinished(2000) && info.exitCode() == 0) return true;
        QThread::msleep(50);
    }
    return false;
}

void PrivateSoundServer::kill() {
    QFile pidFile(runtime.filePath("pulse/pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
}
