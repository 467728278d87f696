// The shuffle's passes in O(n log n): each pass takes the a-th of the entries not yet placed,
// in their original order, so a Fenwick tree of the unplaced positions finds it without
// moving the others one by one (which would take minutes for 100,000 entries).
#include "playlists/shuffle.h"

#include <chrono>
#include <random>
#include <vector>

namespace {
// Counts of unplaced positions, as a Fenwick tree over 1..n.
class Unplaced {
public:
    explicit Unplaced(int n) : tree(n + 1, 0) {
        for (int i = 1; i <= n; ++i) {
            tree[i] += 1;
            if (const int up = i + (i & -i); up <= n) tree[up] += tree[i];
        }
        while (top * 2 <= n)
            top *= 2;
    }
    // Removes and returns the position (0-based) of the k-th unplaced one (0-based).
    int take(int k) {
        int pos = 0;
        for (int step = top; step > 0; step /= 2) {
            if (pos + step < int(tree.size()) && tree[pos + step] <= k) {
                pos += step;
                k -= tree[pos];
            }
        }
        for (int i = pos + 1; i < int(tree.size()); i += i & -i)
            tree[i] -= 1;
        return pos;
    }

private:
    std::vector<int> tree;
    int top = 1;
};
} // namespace

QStringList shuffleEntries(const QStringList& entries, const std::function<uint32_t()>& draw) {
    const int n = int(entries.size());
    QStringList result(entries);
    Unplaced unplaced(n);
    for (int i = 0; i < n; ++i) {
        const int a = int(draw() % uint32_t(n - i));
        result[n - 1 - i] = entries[unplaced.take(a)];
    }
    return result;
}

QStringList shuffleEntries(const QStringList& entries) {
    // Started once per shuffle from a clock finer than a second, so two shuffles in one second
    // differ.
    std::mt19937 generator(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    return shuffleEntries(entries, [&generator] { return uint32_t(generator()); });
}
