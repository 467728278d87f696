// Back on air after a crash: the start-up with a journal to continue against the same start
// without one (two 10,000-entry lists each), and over 10 SIGKILLs at random moments, where
// "Weiter" plays from against where the sound stopped, less the 2 s step back.
#include "app/musik.h"
#include "app/resumebanner.h"
#include "audio/mediaplayer.h"
#include "measure.h"
#include "platform/application.h"
#include "resume/journal.h"
#include "resume/showjournal.h"
#include "startchild.h"
#include "support/audio_fixtures.h"
#include "support/recorder.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {
// Child: plays the background list until killed, saying when it sounds.
int runPlayChild(int argc, char** argv, const QString& folder) {
    Application app(argc, argv);
    Application::setExeName(folder + "/hufklang");
    TfrmMusik frm;
    frm.show();
    frm.btnMediaPlayer2Start->click();
    std::puts("playing");
    std::fflush(stdout);
    return QApplication::exec();
}

// Child: the start after the kill; prints where "Weiter" would play from, -1 for no offer.
int runOfferChild(int argc, char** argv, const QString& folder) {
    Application app(argc, argv);
    Application::setExeName(folder + "/hufklang");
    TfrmMusik frm;
    const auto& offer = frm.resumeBanner->offered();
    std::printf("%d\n", offer ? offer->positionMs : -1);
    return 0;
}

QString entry(int i) {
    return QStringLiteral("/musik/hintergrund/Titel %1 - Interpret.mp3").arg(i);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// One kill at a random moment; the error in ms, or nothing when it could not be measured.
std::optional<double> killAndMeasure(const QString& self, const QString& folder, Recorder& rec) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int64_t t0 = rec.now();
    child.start(self, {"--play", folder});
    if (!child.waitForStarted() || !child.waitForReadyRead(30000)) return {};
    QTest::qWait(QRandomGenerator::global()->bounded(2500, 14000));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    const int64_t until = rec.now() + Recorder::toFrames(500);
    if (!QTest::qWaitFor([&] { return rec.frames() > until; }, 5000)) return {};
    const Recording r = rec.recording();
    const int64_t on = r.onset(t0, 0.02);
    const int64_t off = r.lastSound(t0, r.size(), 0.02);
    if (on < 0 || off < on) return {};
    const double stoppedMs = Recorder::toMs(off - on);

    QProcess offer;
    offer.start(self, {"--offer", folder});
    if (!offer.waitForFinished(60000)) return {};
    const int from = offer.readAllStandardOutput().trimmed().toInt();
    if (from < 0) return {};
    return from + 2000 - stoppedMs;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--play")
        return runPlayChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--offer")
        return runOfferChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const char* name : {"hintergrund", "pausen"}) {
        QByteArray list;
        for (int i = 0; i < 10000; ++i)
            list += entry(i).toUtf8() + "\r\n";
        writeFile(folder + "/" + name + ".ls", list);
    }
    writeFile(folder + "/hufklang.INI",
              ("[Musik]\r\nHintergrundFileName=" + folder +
               "/hintergrund.ls\r\nPausenFileName=" + folder + "/pausen.ls\r\n")
                  .toUtf8());
    JournalEntry last;
    last.writtenAt = QDateTime::currentDateTime();
    last.list = 0;
    last.listFile = folder + "/hintergrund.ls";
    last.listCaption = "Hintergrund Musik";
    last.index = 7000;
    last.song = entry(7000);
    last.positionMs = 151000;
    last.volumeMusic = 800;
    const double plainMs = medianStartMs(folder);
    // Each start ends cleanly and so clears the journal.
    const QByteArray journal = encodeJournal(last);
    const double resumeMs =
        medianStartMs(folder, [&] { writeFile(folder + "/" + ShowJournal::fileName, journal); });
    std::printf("RESULT resume_start_ms_median %.1f ms process start to window shown with a "
                "journal to continue, two 10,000-entry lists (the same start without one: "
                "%.1f ms)\n",
                resumeMs, plainMs);

    // A long song in a list of its own; 10 kills at random moments while it plays.
    QTemporaryDir killDir;
    const QString kills = killDir.path();
    const ToneFile song = tone(440, 30000);
    writeFile(kills + "/hintergrund.ls", song.path.toUtf8() + "\r\n");
    writeFile(kills + "/hufklang.INI",
              ("[Musik]\r\nVolumen2=800\r\nHintergrundFileName=" + kills + "/hintergrund.ls\r\n")
                  .toUtf8());
    Recorder rec;
    if (!rec.start()) return 1;
    std::vector<double> errors;
    for (int i = 0; i < 10; ++i)
        if (const std::optional<double> e = killAndMeasure(self, kills, rec)) errors.push_back(*e);
    const double lo = errors.empty() ? -1e9 : *std::min_element(errors.begin(), errors.end());
    const double hi = errors.empty() ? 1e9 : maximum(errors);
    std::printf("RESULT resume_position_error_ms_min %.0f ms where \"Weiter\" plays from, less "
                "the 2 s step back, against where the sound stopped, over %zu SIGKILLs\n",
                lo, errors.size());
    std::printf("RESULT resume_position_error_ms_max %.0f ms the same, largest\n", hi);
    return resumeMs < 0 || plainMs < 0 || errors.size() < 10;
}
