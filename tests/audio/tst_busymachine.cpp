// The output on a busy machine: the audio callback runs ahead of the machine's other work and
// never as the decoder thread's batch thread, its period grows after a callback that came too
// late and returns once the callbacks are on time again, and a play joins the mix with two
// periods decoded, so that its first period is never followed by a hole.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "support/audio_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
constexpr int rate = AudioOutput::rate;

AudioOutput::Listener quietListener() {
    AudioOutput::Listener listener;
    listener.ended = [](const std::shared_ptr<Voice>&, int, const QString&) {};
    listener.problem = [](const QString&) {};
    return listener;
}

// Sound of one level for as long as it is read, each read taking `readMs`: a decoder on a
// machine too busy to keep ahead of the sound. Counts the frames it gave before its play first
// sounded.
class SlowDecoder : public AudioDecoder {
public:
    SlowDecoder(int readMs, const std::atomic<Voice*>* play, std::atomic<int64_t>* beforeStart)
        : readMs(readMs), play(play), beforeStart(beforeStart) {}
    int lengthMs() const override { return 60000; }
    int read(float* out, int frames) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(readMs));
        std::fill(out, out + frames * outChannels, 0.25f);
        if (!play->load()->begun()) *beforeStart += frames;
        return frames;
    }
    QString error() const override { return {}; }
    bool finished() const override { return false; }
    bool rewind() override { return true; }

private:
    const int readMs;
    const std::atomic<Voice*>* play;
    std::atomic<int64_t>* beforeStart;
};

std::shared_ptr<Voice> voiceOf(const AudioOutput& output, std::unique_ptr<AudioDecoder> decoder,
                               const QString& path = {}) {
    return std::make_shared<Voice>(std::move(decoder), path, output.ringFrames(), 0.0, PlayInfo{},
                                   false, nullptr);
}

// A 44.1 kHz stereo WAV of `frames` frames of one level.
QString levelWav(int64_t frames) {
    const QString path = QDir(fixtureFolder()).filePath(QString("busy-%1.wav").arg(frames));
    if (!QFile::exists(path)) writeWav(path, std::vector<int16_t>(size_t(frames), 8192));
    return path;
}

// The scheduling policy of each SDL audio thread of this process, without the flag that keeps a
// child from inheriting it.
std::vector<int> sdlAudioPolicies() {
    std::vector<int> found;
    for (const QString& tid :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDLAudioP"))
            found.push_back(sched_getscheduler(tid.toInt()) & ~SCHED_RESET_ON_FORK);
    }
    return found;
}

// Whether this machine grants a thread of ours real time, asked on a thread of its own.
bool realtimeGranted() {
    bool granted = false;
    std::thread([&] {
        sched_param p{};
        p.sched_priority = 1;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    }).join();
    return granted;
}
} // namespace

class TestBusyMachine : public QObject {
    Q_OBJECT
private slots:
    void callbackRunsAheadOfTheMachinesWork();
    void periodGrowsAfterALateCallbackAndReturnsWhenCalm_data();
    void periodGrowsAfterALateCallbackAndReturnsWhenCalm();
    void playJoinsTheMixWithTwoPeriodsDecoded_data();
    void playJoinsTheMixWithTwoPeriodsDecoded();
};

void TestBusyMachine::callbackRunsAheadOfTheMachinesWork() {
    // The device is opened from the decoder thread, a batch thread whose policy SDL's thread
    // inherits; the callback's first period sets its own.
    MediaPlayer player;
    player.FileName = tone(440, 1500).path;
    player.Open();
    player.Play();
    std::vector<int> policies;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(policies = sdlAudioPolicies()).empty() && policies.front() != SCHED_BATCH, 3000);
    // Where real time is refused, an ordinary thread that asks for nice -15.
    const int expected = realtimeGranted() ? SCHED_FIFO : SCHED_OTHER;
    for (int policy : policies)
        QCOMPARE(policy, expected);
    player.Close();
}

void TestBusyMachine::periodGrowsAfterALateCallbackAndReturnsWhenCalm_data() {
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QList<int>>("grown"); // the openings' periods after late plays
    QTest::newRow("jingles' 512") << 512 << QList<int>{1024, 2048, 2048};
    QTest::newRow("lists' 4096") << 4096 << QList<int>{8192, 16384, 16384};
    QTest::newRow("at the largest")
        << AudioOutput::maxPeriodFrames << QList<int>{AudioOutput::maxPeriodFrames};
}

void TestBusyMachine::periodGrowsAfterALateCallbackAndReturnsWhenCalm() {
    QFETCH(int, wanted);
    QFETCH(QList<int>, grown);
    const auto output = AudioOutput::createOffline(quietListener());
    output->setPeriodFrames(wanted);
    const QString song = levelWav(rate * 2);
    std::vector<float> out(size_t(AudioOutput::maxPeriodFrames) * 2);
    // One play: its opening's period, after a stall of `late` periods in its middle.
    auto playOnce = [&](int late) {
        output->play(voiceOf(*output, nullptr, song));
        output->pass();
        const int period = output->pull(out.data());
        for (int i = 0; i < 10; ++i) {
            output->pass();
            output->pull(out.data());
        }
        output->stall(int64_t(late) * period);
        // To its end; the output then closes at once where the next opening takes another
        // period.
        for (int64_t pulled = 0; pulled < 3 * rate;) {
            output->pass();
            pulled += output->pull(out.data());
        }
        output->pass();
        return period;
    };
    QCOMPARE(playOnce(0), wanted);
    // Late by a period beyond the one due, in the middle of each play: the server ran dry.
    QCOMPARE(playOnce(2), wanted);
    for (int expected : grown)
        QCOMPARE(playOnce(2), expected);
    // On time: at the same period until the callbacks have been calm for a while.
    QCOMPARE(playOnce(0), grown.last());
    QCOMPARE(playOnce(1), grown.last()); // a little late, not yet dry
    // Calm: about 30 s of plays, then the wanted period again.
    int period = 0;
    for (int i = 0; i < 2 + AudioOutput::calmMs / 3000 && period != wanted; ++i)
        period = playOnce(0);
    QCOMPARE(period, wanted);
}

void TestBusyMachine::playJoinsTheMixWithTwoPeriodsDecoded_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("readMs");
    // A read takes longer than the device's first callback may wait, or, for the jingles'
    // short period, a first chunk holds two periods.
    QTest::newRow("lists' 4096") << 4096 << 50;
    QTest::newRow("jingles' 512") << 512 << 5;
}

void TestBusyMachine::playJoinsTheMixWithTwoPeriodsDecoded() {
    QFETCH(int, period);
    QFETCH(int, readMs);
    const auto output = AudioOutput::create(quietListener());
    output->setPeriodFrames(period);
    std::atomic<Voice*> play{nullptr};
    std::atomic<int64_t> beforeStart{0};
    const auto voice = voiceOf(*output, std::make_unique<SlowDecoder>(readMs, &play, &beforeStart));
    play = voice.get();
    output->play(voice);
    QTRY_VERIFY_WITH_TIMEOUT(voice->begun(), 5000);
    // What was decoded before its first callback: at least its first period and the next.
    QVERIFY2(beforeStart.load() >= 2 * int64_t(period),
             qPrintable(QString("%1 frames decoded before the first period of %2")
                            .arg(beforeStart.load())
                            .arg(period)));
    voice->stop(1);
    output->shutdown();
}

MUSIK_TEST_MAIN(TestBusyMachine)
#include "tst_busymachine.moc"
