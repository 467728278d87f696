// The shuffle of a list: pass i moves the entry at r mod (n - i) to position n - 1 - i, with a
// fresh draw r for every pass.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>

// The passes with the draws that `draw` gives, one per pass.
QStringList shuffleEntries(const QStringList& entries, const std::function<uint32_t()>& draw);
// The passes with a generator started once from the clock.
QStringList shuffleEntries(const QStringList& entries);
