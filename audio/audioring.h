// A lock-free ring of stereo float frames between a player's decoder thread (the one producer)
// and its audio callback (the one consumer), so the callback only copies and never waits.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

class AudioRing {
public:
    static constexpr int channels = 2;

    explicit AudioRing(int capacityFrames)
        : capacity(capacityFrames), data(size_t(capacityFrames) * channels) {}

    int size() const { return capacity; }

    // Producer side.
    int64_t space() const {
        return capacity - (writeIndex.load(std::memory_order_relaxed) -
                           readIndex.load(std::memory_order_acquire));
    }
    void push(const float* frames, int count) {
        int64_t w = writeIndex.load(std::memory_order_relaxed);
        for (int done = 0; done < count;) {
            const int at = int(w % capacity);
            const int n = std::min(count - done, capacity - at);
            std::copy_n(frames + done * channels, n * channels, data.begin() + at * channels);
            done += n;
            w += n;
        }
        writeIndex.store(w, std::memory_order_release);
    }

    // Consumer side: copies up to `count` frames to `out` and returns how many.
    int pop(float* out, int count) {
        const int64_t r = readIndex.load(std::memory_order_relaxed);
        const int n = int(std::min<int64_t>(count, writeIndex.load(std::memory_order_acquire) - r));
        for (int done = 0; done < n;) {
            const int at = int((r + done) % capacity);
            const int chunk = std::min(n - done, capacity - at);
            std::copy_n(data.begin() + at * channels, chunk * channels, out + done * channels);
            done += chunk;
        }
        readIndex.store(r + n, std::memory_order_release);
        return n;
    }
    // Frames queued and not yet taken; exact on the consumer side.
    int64_t queued() const {
        return writeIndex.load(std::memory_order_acquire) -
               readIndex.load(std::memory_order_acquire);
    }

private:
    const int capacity;
    std::vector<float> data;
    std::atomic<int64_t> writeIndex{0};
    std::atomic<int64_t> readIndex{0};
};
