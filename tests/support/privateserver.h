// A sound server of a suite's own, for tests that kill it mid-play: its death then disturbs
// no other suite; a suite that judges the list of devices has one too, to see only its own.
// While the object lives, the process's sound goes to it.
#pragma once

#include <QString>
#include <QTemporaryDir>

class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& sinkName);
    ~PrivateSoundServer();

    // Starts the server; true once it answers.
    bool start();
    // Kills it as a crash would, not with a polite shutdown.
    void kill();

private:
    QString sink;
    QTemporaryDir runtime;
};
