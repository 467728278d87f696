// Pulls the outputs in the order their periods begin, so two players with periods of their own
// stay in step with each other and with the events between them.
#include "audio/offlineclock.h"

#include <QCoreApplication>

std::shared_ptr<AudioOutput> OfflineClock::makeOutput(AudioOutput::Listener listener) {
    std::shared_ptr<AudioOutput> output = AudioOutput::createOffline(std::move(listener));
    Pulled pulled;
    pulled.output = output;
    pulled.at = clock;
    if (keep) pulled.sound.assign(size_t(clock) * AudioDecoder::outChannels, 0.0f);
    outputs.push_back(std::move(pulled));
    return output;
}

void OfflineClock::advance(int64_t frames) {
    const int64_t until = clock + frames;
    for (;;) {
        // By index: a handler may make another player, and with it another output.
        size_t next = outputs.size();
        for (size_t i = 0; i < outputs.size(); ++i)
            if (!outputs[i].output.expired() && outputs[i].at < until &&
                (next == outputs.size() || outputs[i].at < outputs[next].at))
                next = i;
        if (next == outputs.size()) break;
        clock = outputs[next].at;
        const std::shared_ptr<AudioOutput> output = outputs[next].output.lock();
        output->pass();
        QCoreApplication::sendPostedEvents();
        output->pass();
        std::vector<float>& sound = keep ? outputs[next].sound : scratch;
        if (!keep) sound.clear();
        const size_t from = sound.size();
        sound.resize(from + size_t(AudioOutput::maxPeriodFrames) * AudioDecoder::outChannels);
        const int pulled = output->pull(sound.data() + from);
        sound.resize(from + size_t(pulled) * AudioDecoder::outChannels);
        outputs[next].at += pulled;
    }
    clock = until;
    QCoreApplication::sendPostedEvents();
}
