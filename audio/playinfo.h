// One play as listeners above the players see it (ducking, the play log, the engine's plays).
#pragma once

#include <QDateTime>
#include <QString>

struct PlayInfo {
    QString source;      // the operator's file (SourceName, else FileName)
    QString caption;     // SourceCaption at the play's start
    QDateTime started;   // wall clock at Play
    int heardMs = 0;     // at its end: how much of it sounded
    bool failed = false; // at its end: it failed (undecodable data, output lost)
};

// Error() after a play that failed: the multimedia error codes the handlers test for.
namespace PlayError {
constexpr int outputLost = 262; // the sound output went away
constexpr int undecodable = 278;
} // namespace PlayError
